// KRODGenIntExpr: an int literal.
#ifndef KRO_CODEGEN_KRODGENINTEXPR_H
#define KRO_CODEGEN_KRODGENINTEXPR_H

#include "libdatacore/codegen/KRODGenExpr.h"

// The value is held by copy, so the literal borrows nothing and can outlive whatever supplied the
// number.
class KRODGenIntExpr : public KRODGenExpr {
 public:
  explicit KRODGenIntExpr(int value) : value_(value) {}

  void writeTo(KRODGenProgram& program) const override;

  int value() const { return value_; }

 private:
  int value_;
};

#endif  // KRO_CODEGEN_KRODGENINTEXPR_H
