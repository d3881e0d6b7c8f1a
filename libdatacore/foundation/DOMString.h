// DOMString: a text of a parsed document (a node name or value, an attribute
// text) as the DOM holds it, in UTF-16. The handle keeps its own copy of the
// units, so it stays valid after the document is gone; copies are cheap
// enough for the short texts of element names and values. A default-made
// handle, or one made from a null pointer, is null.
#ifndef KRO_FOUNDATION_DOMSTRING_H
#define KRO_FOUNDATION_DOMSTRING_H

#include <string>

#include <xercesc/util/XercesDefs.hpp>

class DOMString {
 public:
  DOMString() : null_(true) {}
  // Copies the units up to the first 0 unit; null gives a null handle.
  explicit DOMString(const XMLCh* text) : null_(text == nullptr) {
    if (text != nullptr) units_ = text;
  }

  bool isNull() const { return null_; }
  // Number of UTF-16 units.
  unsigned long length() const { return static_cast<unsigned long>(units_.size()); }
  // The units, 0-terminated; "" for a null handle. Valid while the handle
  // lives unchanged.
  const XMLCh* rawBuffer() const { return units_.c_str(); }

  // A new copy in the local code page (the process's default converter);
  // "" for a null handle. The caller frees it with delete[].
  char* transcode() const;

 private:
  bool null_;
  std::u16string units_;
};

#endif  // KRO_FOUNDATION_DOMSTRING_H
