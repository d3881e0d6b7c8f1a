// KRODGenArrayInitializer: the braced initializer of an array,
//   " { 1, 2, 3} "
// ten items to a line; a continuation line is indented three blanks deeper
// than the items' level. Items may be initializers themselves (an array of
// two dimensions).
//
// Made from expressions, it borrows them (they must outlive it); made from
// reals, it owns the literals it makes. Not copyable.
#ifndef KRO_CODEGEN_KRODGENARRAYINITIALIZER_H
#define KRO_CODEGEN_KRODGENARRAYINITIALIZER_H

#include <memory>

#include "libdatacore/codegen/KRODGenExpr.h"

class KRODGenArrayInitializer : public KRODGenExpr {
 public:
  // Copies the array of count pointers; the expressions stay the caller's.
  KRODGenArrayInitializer(int count, KRODGenExpr** items);
  // One real literal per value, owned by the initializer.
  KRODGenArrayInitializer(int count, const double* values);
  KRODGenArrayInitializer(const KRODGenArrayInitializer&) = delete;
  KRODGenArrayInitializer& operator=(const KRODGenArrayInitializer&) = delete;
  ~KRODGenArrayInitializer() override;

  void writeTo(KRODGenProgram& program) const override;
  int isArray() const override { return 1; }
  // The first item's isArray(); 0 without items.
  int isArray2() const override;

  int count() const { return count_; }

 private:
  int count_;                                   // 0 for a negative count or a null array
  std::unique_ptr<const KRODGenExpr*[]> items_;
  int owns_;                                    // 1: items_ were made here
};

#endif  // KRO_CODEGEN_KRODGENARRAYINITIALIZER_H
