// What every fuzz target shares: the message facility set up once with the
// catalog of the build tree and a message file that keeps nothing, so that
// each report is formatted from the input's texts but costs no disk, and a
// check that stops the run (libFuzzer then keeps the input as a reproducer)
// when a reader breaks its contract without crashing.
#ifndef KRO_FUZZ_FUZZSUPPORT_H
#define KRO_FUZZ_FUZZSUPPORT_H

#include <cstdio>
#include <cstdlib>

#include "libdatacore/foundation/KROMsg.h"

inline void kroFuzzInit() {
  static const bool done = [] {
    if (KROMsg::init(KRO_FUZZ_CATALOG, "/dev/null") != 0) {
      std::fprintf(stderr, "fuzz: the message catalog %s cannot be opened\n", KRO_FUZZ_CATALOG);
      std::abort();
    }
    return true;
  }();
  (void)done;
}

// Targets that parse XML define KRO_FUZZ_PARSES_XML before including this.
#ifdef KRO_FUZZ_PARSES_XML
// The XML library leaks the content-model nodes it has built when an element
// declaration of a document's internal DTD subset is malformed (e.g.
// <!ELEMENT a (b%c+)>): it leaves its DTD scanner by an exception past them.
// That happens inside the library, after the parse has already failed, and
// the documents the system reads may carry an internal subset, so it cannot
// be avoided; this one suppression names the scanner function. Allocation
// stacks are taken by the slow unwinder because the library has no frame
// pointers (the fast one stops inside it and would never reach that name).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:xercesc_3_2::DTDScanner::scanChildren\n";
}
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0:malloc_context_size=8";
}
#endif

#define KRO_FUZZ_CHECK(cond)                                                                 \
  do {                                                                                       \
    if (!(cond)) {                                                                           \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

#endif  // KRO_FUZZ_FUZZSUPPORT_H
