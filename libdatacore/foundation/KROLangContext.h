// KROLangContext: the language context that callers hand to the XML readers.
//
// Two ways to give it a converter:
// - fill the public field `converter` with a converter of your own (for
//   example KROString::getDefaultConverter()). It stays yours: the context
//   never closes it, and it must outlive the context and every copy of it
//   (documents and error reporters keep copies).
// - call setConverter, which keeps a clone of the converter in the context
//   and points the field at it. That clone, and only that, is the context's
//   own: it is closed with the context, and a copy of the context makes its
//   own clone. Replacing or closing the process's default converter then
//   leaves the context untouched.
// A null field means the current default converter, looked up at each use
// (getConverter).
#ifndef KRO_FOUNDATION_KROLANGCONTEXT_H
#define KRO_FOUNDATION_KROLANGCONTEXT_H

#include <unicode/ucnv.h>

#include "libdatacore/foundation/KROString.h"

class KROLangContext {
 public:
  UConverter* converter;    // borrowed, or the context's own clone; null: the default
  int forceUTF16BE;         // flag
  KROString encodingName;   // empty after construction

  KROLangContext();   // null converter (the default), flag 0, empty name
  // A context whose field points at its own clone gives a copy with a new
  // clone; a borrowed converter is copied as a pointer.
  KROLangContext(const KROLangContext& other);
  KROLangContext& operator=(const KROLangContext& other);
  ~KROLangContext();  // closes the own clone only

  // Keeps a clone of conv (null: the default converter) and points the
  // field at it. conv stays the caller's.
  void setConverter(const UConverter* conv);
  // The field's converter, or the current default converter when it is
  // null. Borrowed: valid while the context (or the default) stays.
  UConverter* getConverter() const;

 private:
  // Clone made by setConverter (or by copying a context that had one);
  // null when the context has none.
  UConverter* ownConverter_;
};

#endif  // KRO_FOUNDATION_KROLANGCONTEXT_H
