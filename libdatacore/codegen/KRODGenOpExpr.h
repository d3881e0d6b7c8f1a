// KRODGenOpExpr: two operands and an operator text between them, written
// as they are: no blanks, no parentheses ("rc!=0").
//
// Both operands and the operator text are borrowed: they must outlive the
// expression.
#ifndef KRO_CODEGEN_KRODGENOPEXPR_H
#define KRO_CODEGEN_KRODGENOPEXPR_H

#include "libdatacore/codegen/KRODGenExpr.h"

class KRODGenOpExpr : public KRODGenExpr {
 public:
  KRODGenOpExpr(const KRODGenExpr& left, const char* op, const KRODGenExpr& right)
      : left_(left), op_(op), right_(right) {}
  KRODGenOpExpr(const KRODGenOpExpr&) = default;
  KRODGenOpExpr& operator=(const KRODGenOpExpr&) = delete;

  void writeTo(KRODGenProgram& program) const override;

 private:
  const KRODGenExpr& left_;
  const char* op_;
  const KRODGenExpr& right_;
};

#endif  // KRO_CODEGEN_KRODGENOPEXPR_H
