/*
 * Converts UTF-16 document text to the local code page through a temporary KROString.
 */
#include "libdatacore/foundation/DOMString.h"

#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/kroStringUtil.h"

char* DOMString::transcode() const {
  if (units_.empty()) return kroNewStr("");
  KROString local(KROUTF16ptr(units_.c_str()), static_cast<unsigned int>(units_.size()),
                  *KROString::getDefaultConverter());
  // local is destroyed on return, so the caller gets a separate copy.
  return kroNewStr(local.c_str());
}
