// KRODGenVariable: a typed variable of generated code, written as its
// identifier. Holds copies of its type and identifier.
#ifndef KRO_CODEGEN_KRODGENVARIABLE_H
#define KRO_CODEGEN_KRODGENVARIABLE_H

#include "libdatacore/codegen/KRODGenExpr.h"
#include "libdatacore/codegen/KRODGenIdent.h"
#include "libdatacore/codegen/KRODGenTypeIdent.h"

class KRODGenVariable : public KRODGenExpr {
 public:
  KRODGenVariable(const KRODGenTypeIdent& type, const KRODGenIdent& ident);
  // A copy of the other variable; the text is not used.
  KRODGenVariable(const KRODGenVariable& other, const char* unused);
  KRODGenVariable(const KRODGenVariable&) = default;
  KRODGenVariable& operator=(const KRODGenVariable&) = default;

  void writeTo(KRODGenProgram& program) const override;

  const KRODGenTypeIdent& type() const { return type_; }
  const KRODGenIdent& ident() const { return ident_; }

 protected:
  KRODGenTypeIdent type_;
  KRODGenIdent ident_;
};

#endif  // KRO_CODEGEN_KRODGENVARIABLE_H
