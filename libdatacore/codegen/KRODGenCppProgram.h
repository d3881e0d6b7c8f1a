// KRODGenCppProgram: the C++ back end of the program writer.
//   types       1 KROREAL, 2 const KROCHAR*, 3 int, 4 void
//   marks       by value nothing, by reference "&", by pointer "*"
//   selectors   by value ".", by reference ".", by pointer "->"
//   identifier  "scope::name" (no scope when it is the own scope)
//   constant    as in C: "#define X 10\n"
#ifndef KRO_CODEGEN_KRODGENCPPPROGRAM_H
#define KRO_CODEGEN_KRODGENCPPPROGRAM_H

#include "libdatacore/codegen/KRODGenProgram.h"

class KRODGenCppProgram : public KRODGenProgram {
 public:
  // The stream and the own scope are borrowed.
  explicit KRODGenCppProgram(std::ostream& out, const char* ownScope = nullptr)
      : KRODGenProgram(out, ownScope) {}

  const char* typenam(KRO_TYP code) const override;
  void writeIdent(const char* scope, const char* name) override;
  void writeValRefPtr(KRO_ADDR_KIND kind) override;
  void writeSelector(KRO_ADDR_KIND kind) override;
  void writeDefConst(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                     const KRODGenExpr& value) override;
};

#endif  // KRO_CODEGEN_KRODGENCPPPROGRAM_H
