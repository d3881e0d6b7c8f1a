// KROLangContext: the language context that callers hand to the XML readers.
//
// The converter is held as an owned clone so that replacing or closing the
// process's default converter never leaves a context pointing at a closed
// one. A context without a converter of its own uses the default converter
// at each use (getConverter).
#ifndef KRO_FOUNDATION_KROLANGCONTEXT_H
#define KRO_FOUNDATION_KROLANGCONTEXT_H

#include <unicode/ucnv.h>

#include "libdatacore/foundation/KROString.h"

class KROLangContext {
 public:
  UConverter* converter;    // owned clone or null; set it with setConverter
  int forceUTF16BE;         // flag
  KROString encodingName;   // empty after construction

  KROLangContext();   // no converter (the default), flag 0, empty name
  KROLangContext(const KROLangContext& other);
  KROLangContext& operator=(const KROLangContext& other);
  ~KROLangContext();

  // Keeps a clone of conv (null: use the default converter). conv stays the
  // caller's.
  void setConverter(const UConverter* conv);
  // The context's converter, or the current default converter when it has
  // none of its own. Borrowed: valid while the context (or the default) stays.
  UConverter* getConverter() const;
};

#endif  // KRO_FOUNDATION_KROLANGCONTEXT_H
