/*
 * Keeps each pair in two parallel arrays, where index i of both belongs to one entry, so they
 * always grow and move together. Growth and copying fill new arrays first and move them in
 * afterwards, so an exception on the way leaves the old list intact.
 */
#include "libdatacore/codegen/KRODGenArgList.h"

#include <climits>
#include <new>

KRODGenArgList::KRODGenArgList() : count_(0), capacity_(0) {}

KRODGenArgList::KRODGenArgList(const KRODGenArgList& other) : count_(0), capacity_(0) {
  copy(other);
}

KRODGenArgList& KRODGenArgList::operator=(const KRODGenArgList& other) {
  copy(other);
  return *this;
}

void KRODGenArgList::add(const KRODGenTypeIdent& type, const KRODGenIdent& ident) {
  if (count_ + 1 >= capacity_) {
    // Keeps 2 * (count_ + 1) within int.
    if (count_ >= INT_MAX / 2 - 1) throw std::bad_alloc();
    int capacity = 2 * (count_ + 1);
    std::unique_ptr<KRODGenTypeIdent[]> types(new KRODGenTypeIdent[capacity]);
    std::unique_ptr<KRODGenIdent[]> idents(new KRODGenIdent[capacity]);
    for (int i = 0; i < count_; ++i) {
      types[i] = types_[i];
      idents[i] = idents_[i];
    }
    // Before the old arrays go: the pair may be one of their entries.
    types[count_] = type;
    idents[count_] = ident;
    types_ = std::move(types);
    idents_ = std::move(idents);
    capacity_ = capacity;
  } else {
    types_[count_] = type;
    idents_[count_] = ident;
  }
  // Raised last, so a throwing assignment adds no entry.
  ++count_;
}

void KRODGenArgList::add(const KRODGenVariable& variable) { add(variable.type(), variable.ident()); }

void KRODGenArgList::copy(const KRODGenArgList& other) {
  if (this == &other) return;
  std::unique_ptr<KRODGenTypeIdent[]> types;
  std::unique_ptr<KRODGenIdent[]> idents;
  int n = other.count_ > 0 ? other.count_ : 0;
  if (n > 0) {
    types.reset(new KRODGenTypeIdent[n]);
    idents.reset(new KRODGenIdent[n]);
    for (int i = 0; i < n; ++i) {
      types[i] = other.types_[i];
      idents[i] = other.idents_[i];
    }
  }
  types_ = std::move(types);
  idents_ = std::move(idents);
  count_ = n;
  // No spare room is left: after copying 3 entries the next add finds 4 >= 3 and grows to 8.
  capacity_ = n;
}
