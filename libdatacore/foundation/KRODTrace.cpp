#include "libdatacore/foundation/KRODTrace.h"

#include <string>

void KRODTrace::trace(KRO_Component component, const char* where, const char* what) {
  // Level-0 entries pass whenever tracing is on; skip the work otherwise.
  if (KROMsg::cvTraceLevel < 1) return;
  std::string text = where ? where : "";
  text += ": ";
  text += what ? what : "";
  KROMsg::getInstance()->itrace(component, 0, 2099, text.c_str());
}
