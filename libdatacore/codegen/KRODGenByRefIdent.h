// KRODGenByRefIdent: the address of an identifier, "&name". Holds a copy of
// the identifier.
#ifndef KRO_CODEGEN_KRODGENBYREFIDENT_H
#define KRO_CODEGEN_KRODGENBYREFIDENT_H

#include "libdatacore/codegen/KRODGenIdent.h"

class KRODGenByRefIdent : public KRODGenExpr {
 public:
  explicit KRODGenByRefIdent(const KRODGenIdent& ident) : ident_(ident) {}

  void writeTo(KRODGenProgram& program) const override;

  const KRODGenIdent& ident() const { return ident_; }

 private:
  KRODGenIdent ident_;
};

#endif  // KRO_CODEGEN_KRODGENBYREFIDENT_H
