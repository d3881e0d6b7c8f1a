// A library without the entry local_main.
extern "C" int other_entry() { return 0; }
