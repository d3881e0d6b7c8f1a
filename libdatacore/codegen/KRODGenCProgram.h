// KRODGenCProgram: the C back end of the program writer.
//   types       1 KROREAL, 2 KROCHAR*, 3 int, 4 void
//   marks       by value nothing, by reference nothing, by pointer "*"
//   selectors   by value ".", by reference nothing, by pointer "->"
//   identifier  the scope glued to the name: scope "kroModel" and name
//               "Classify" give "kroModelClassify"
//   constant    "#define X 10\n"
#ifndef KRO_CODEGEN_KRODGENCPROGRAM_H
#define KRO_CODEGEN_KRODGENCPROGRAM_H

#include "libdatacore/codegen/KRODGenProgram.h"

class KRODGenCProgram : public KRODGenProgram {
 public:
  // The stream and the own scope are borrowed.
  explicit KRODGenCProgram(std::ostream& out, const char* ownScope = nullptr)
      : KRODGenProgram(out, ownScope) {}

  const char* typenam(KRO_TYP code) const override;
  void writeIdent(const char* scope, const char* name) override;
  void writeValRefPtr(KRO_ADDR_KIND kind) override;
  void writeSelector(KRO_ADDR_KIND kind) override;
  void writeDefConst(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                     const KRODGenExpr& value) override;
};

#endif  // KRO_CODEGEN_KRODGENCPROGRAM_H
