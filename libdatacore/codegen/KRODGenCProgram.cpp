/*
 * Supplies the C spelling of types, names, marks and selectors for the general program writer. A
 * reference writes neither mark nor selector, since C has none.
 */
#include "libdatacore/codegen/KRODGenCProgram.h"

const char* KRODGenCProgram::typenam(KRO_TYP code) const {
  switch (code) {
    case KRO_TYP_REAL: return "KROREAL";
    case KRO_TYP_STRING: return "KROCHAR*";
    case KRO_TYP_INT: return "int";
    case KRO_TYP_VOID: return "void";
    default: return nullptr;
  }
}

void KRODGenCProgram::writeIdent(const char* scope, const char* name) {
  // The own scope is recognised by its address, not its text: an equal string stored elsewhere is
  // still written.
  if (scope != nullptr && scope != ownScope_) direct(scope);
  direct(name);
}

void KRODGenCProgram::writeValRefPtr(KRO_ADDR_KIND kind) {
  if (kind == KRO_BY_POINTER) direct("*");
}

void KRODGenCProgram::writeSelector(KRO_ADDR_KIND kind) {
  if (kind == KRO_BY_VALUE)
    direct(".");
  else if (kind == KRO_BY_POINTER)
    direct("->");
}

void KRODGenCProgram::writeDefConst(const KRODGenTypeIdent&, const KRODGenIdent& ident,
                                    const KRODGenExpr& value) {
  writeDefConstC(ident, value);
}
