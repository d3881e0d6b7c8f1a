// KRODGenRealExpr: a real literal, written with the writer's stream
// format (17 significant digits unless the caller changed it).
#ifndef KRO_CODEGEN_KRODGENREALEXPR_H
#define KRO_CODEGEN_KRODGENREALEXPR_H

#include "libdatacore/codegen/KRODGenExpr.h"

class KRODGenRealExpr : public KRODGenExpr {
 public:
  explicit KRODGenRealExpr(double value) : value_(value) {}

  void writeTo(KRODGenProgram& program) const override;

  double value() const { return value_; }

 private:
  double value_;
};

#endif  // KRO_CODEGEN_KRODGENREALEXPR_H
