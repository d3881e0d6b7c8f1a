#ifndef KRO_FOUNDATION_KROUERROR_H
#define KRO_FOUNDATION_KROUERROR_H

// The last error of a low-level file utility: a message number and up to four
// text arguments. The utilities only record it; their callers decide whether
// it matters and report it through the message facility.
//
// Process-wide and unguarded. The argument texts are copies owned by the class;
// a record stays until the next one replaces it.
class KROUError {
 public:
  static long cvErrorId;
  static char* cvErrorArg1;
  static char* cvErrorArg2;
  static char* cvErrorArg3;
  static char* cvErrorArg4;

  // Records number and arguments (a null text clears its slot) and returns
  // rc unchanged. Prints nothing.
  static short error(short rc, long number, const char* a1 = nullptr, const char* a2 = nullptr,
                     const char* a3 = nullptr, const char* a4 = nullptr);

  // Reports the recorded error through the message facility with the given
  // severity and component (its number and arguments); returns severity.
  static short report(short severity, int component);

  // Frees the text in *slot and stores a copy of text there (null for null).
  static void updateArg(char** slot, const char* text);
};

#endif
