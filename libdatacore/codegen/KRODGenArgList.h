// KRODGenArgList: a list of (type, identifier) pairs: the parameters of a
// function or the input fields of a model. The list owns copies of what is
// added. Copies of a list are deep.
//
// Growth: when count + 1 reaches the capacity, the capacity becomes
// 2 * (count + 1); from empty it is 2, 4, 8, 16, ... at the 1st, 2nd, 4th,
// 8th, ... addition.
#ifndef KRO_CODEGEN_KRODGENARGLIST_H
#define KRO_CODEGEN_KRODGENARGLIST_H

#include <memory>

#include "libdatacore/codegen/KRODGenIdent.h"
#include "libdatacore/codegen/KRODGenTypeIdent.h"
#include "libdatacore/codegen/KRODGenVariable.h"

class KRODGenArgList {
 public:
  KRODGenArgList();
  KRODGenArgList(const KRODGenArgList& other);
  KRODGenArgList& operator=(const KRODGenArgList& other);

  void add(const KRODGenTypeIdent& type, const KRODGenIdent& ident);
  void add(const KRODGenVariable& variable);
  // The other list's entries copied; the capacity becomes the count (no
  // arrays at all for an empty list).
  void copy(const KRODGenArgList& other);

  int count() const { return count_; }
  int capacity() const { return capacity_; }
  // Entry i, 0 <= i < count().
  const KRODGenTypeIdent& type(int i) const { return types_[i]; }
  const KRODGenIdent& ident(int i) const { return idents_[i]; }

 private:
  int count_;
  int capacity_;
  std::unique_ptr<KRODGenTypeIdent[]> types_;
  std::unique_ptr<KRODGenIdent[]> idents_;
};

#endif  // KRO_CODEGEN_KRODGENARGLIST_H
