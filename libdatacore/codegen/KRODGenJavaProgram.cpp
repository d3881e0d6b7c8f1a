/*
 * Supplies the Java spellings for the base class's statement writers and adds a static array
 * declaration. Text sent with direct() leaves the level and the pending blanks alone, while text
 * sent with << pays the blanks and moves the level at braces.
 */
#include "libdatacore/codegen/KRODGenJavaProgram.h"

const char* KRODGenJavaProgram::typenam(KRO_TYP code) const {
  switch (code) {
    case KRO_TYP_REAL: return "double";
    case KRO_TYP_STRING: return "String";
    case KRO_TYP_INT: return "int";
    case KRO_TYP_VOID: return "void";
    default: return nullptr;
  }
}

void KRODGenJavaProgram::writeIdent(const char*, const char*) {}

void KRODGenJavaProgram::writeValRefPtr(KRO_ADDR_KIND kind) {
  if (kind == KRO_BY_REFERENCE) direct("&");
}

void KRODGenJavaProgram::writeSelector(KRO_ADDR_KIND kind) {
  if (kind == KRO_BY_VALUE || kind == KRO_BY_REFERENCE) direct(".");
}

void KRODGenJavaProgram::writeDefConst(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                                       const KRODGenExpr& value) {
  indent();
  *this << "public static final " << type << " " << ident << "=" << value;
  // Direct output owes no blanks after this line end, so the next statement has to indent itself.
  direct(";\n");
}

void KRODGenJavaProgram::writeStaticArray(const KRODGenStaticArray& array) {
  direct("java? ");
  direct(typenam2(array.type()));
  direct(" ");
  direct(array.name());
  direct("[] = { ");
  *this << array.initializer();
  direct(";\n");
}
