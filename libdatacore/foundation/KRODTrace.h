#ifndef KRO_FOUNDATION_KRODTRACE_H
#define KRO_FOUNDATION_KRODTRACE_H

#include "libdatacore/foundation/KROMsg.h"

// Free-text trace entries: message 2099 at level 0, through the message
// facility, so they appear whenever tracing is on.
class KRODTrace {
 public:
  // Writes "<where>: <what>" as the single argument of message 2099; a null
  // where or what counts as empty.
  static void trace(KRO_Component component, const char* where, const char* what);
};

#endif  // KRO_FOUNDATION_KRODTRACE_H
