/*
 * Supplies the C++ spellings that the base class's statement writers ask for through virtual
 * calls. Identifiers, marks and selectors go out through direct(), so the caller must have written
 * any pending blanks first.
 */
#include "libdatacore/codegen/KRODGenCppProgram.h"

const char* KRODGenCppProgram::typenam(KRO_TYP code) const {
  switch (code) {
    case KRO_TYP_REAL: return "KROREAL";
    case KRO_TYP_STRING: return "const KROCHAR*";
    case KRO_TYP_INT: return "int";
    case KRO_TYP_VOID: return "void";
    default: return nullptr;
  }
}

void KRODGenCppProgram::writeIdent(const char* scope, const char* name) {
  // Addresses are compared, not text: an equal scope string stored elsewhere is still written with
  // its "::".
  if (scope != nullptr && scope != ownScope_) {
    direct(scope);
    direct("::");
  }
  direct(name);
}

void KRODGenCppProgram::writeValRefPtr(KRO_ADDR_KIND kind) {
  if (kind == KRO_BY_REFERENCE)
    direct("&");
  else if (kind == KRO_BY_POINTER)
    direct("*");
}

void KRODGenCppProgram::writeSelector(KRO_ADDR_KIND kind) {
  if (kind == KRO_BY_VALUE || kind == KRO_BY_REFERENCE)
    direct(".");
  else if (kind == KRO_BY_POINTER)
    direct("->");
}

void KRODGenCppProgram::writeDefConst(const KRODGenTypeIdent&, const KRODGenIdent& ident,
                                      const KRODGenExpr& value) {
  writeDefConstC(ident, value);
}
