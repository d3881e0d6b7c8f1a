/*
 * Keeps a generated type as three plain values and an owned name. Constructors and copy()
 * duplicate the name, so every object can delete its own array; assignment goes through copy().
 */
#include "libdatacore/codegen/KRODGenTypeIdent.h"

#include "libdatacore/codegen/KRODUStdString.h"

// Code 0 is no enumerator, hence the cast.
KRODGenTypeIdent::KRODGenTypeIdent()
    : structFlag_(0), code_(static_cast<KRO_TYP>(0)), addrKind_(KRO_BY_VALUE), name_(nullptr) {}

KRODGenTypeIdent::KRODGenTypeIdent(const char* name, KRO_ADDR_KIND kind, int structFlag)
    : structFlag_(structFlag),
      code_(KRO_TYP_NAMED),
      addrKind_(kind),
      name_(name != nullptr ? KRODUStdString::newstr(name) : nullptr) {}

KRODGenTypeIdent::KRODGenTypeIdent(KRO_TYP code, KRO_ADDR_KIND kind, int structFlag)
    : structFlag_(structFlag), code_(code), addrKind_(kind), name_(nullptr) {}

KRODGenTypeIdent::KRODGenTypeIdent(const KRODGenTypeIdent& other)
    : structFlag_(other.structFlag_),
      code_(other.code_),
      addrKind_(other.addrKind_),
      name_(other.name_ != nullptr ? KRODUStdString::newstr(other.name_) : nullptr) {}

KRODGenTypeIdent& KRODGenTypeIdent::operator=(const KRODGenTypeIdent& other) {
  copy(other);
  return *this;
}

KRODGenTypeIdent::~KRODGenTypeIdent() { delete[] name_; }

void KRODGenTypeIdent::copy(const KRODGenTypeIdent& other) {
  // Spares a needless allocation on self-assignment.
  if (this == &other) return;
  // The new name is made before the old one is deleted: if the allocation throws, this type is
  // still unchanged.
  char* name = other.name_ != nullptr ? KRODUStdString::newstr(other.name_) : nullptr;
  delete[] name_;
  name_ = name;
  structFlag_ = other.structFlag_;
  code_ = other.code_;
  addrKind_ = other.addrKind_;
}
