// KRODGenJavaProgram: the Java back end of the program writer, an early
// form: it writes no identifiers at all and marks static arrays with
// "java? ", so its text does not compile yet.
//   types       1 double, 2 String, 3 int, 4 void
//   marks       by reference "&", otherwise nothing
//   selectors   by value ".", by reference ".", by pointer nothing
//   constant    "public static final int =10;\n" (the identifier is not
//               written)
#ifndef KRO_CODEGEN_KRODGENJAVAPROGRAM_H
#define KRO_CODEGEN_KRODGENJAVAPROGRAM_H

#include "libdatacore/codegen/KRODGenProgram.h"
#include "libdatacore/codegen/KRODGenStaticArray.h"

class KRODGenJavaProgram : public KRODGenProgram {
 public:
  // The stream and the own scope are borrowed.
  explicit KRODGenJavaProgram(std::ostream& out, const char* ownScope = nullptr)
      : KRODGenProgram(out, ownScope) {}

  const char* typenam(KRO_TYP code) const override;
  void writeIdent(const char* scope, const char* name) override;
  void writeValRefPtr(KRO_ADDR_KIND kind) override;
  void writeSelector(KRO_ADDR_KIND kind) override;
  void writeDefConst(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                     const KRODGenExpr& value) override;

  // "java? double w[] = {  { 1, 2} ;\n"
  void writeStaticArray(const KRODGenStaticArray& array);
};

#endif  // KRO_CODEGEN_KRODGENJAVAPROGRAM_H
