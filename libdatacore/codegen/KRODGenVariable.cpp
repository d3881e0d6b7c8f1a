/*
 * Pairs a type with an identifier, both held by value. Writing passes on the identifier's scope
 * and id; the type is left to callers such as an array definition.
 */
#include "libdatacore/codegen/KRODGenVariable.h"

#include "libdatacore/codegen/KRODGenProgram.h"

KRODGenVariable::KRODGenVariable(const KRODGenTypeIdent& type, const KRODGenIdent& ident)
    : type_(type), ident_(ident) {}

KRODGenVariable::KRODGenVariable(const KRODGenVariable& other, const char*)
    : KRODGenExpr(other), type_(other.type_), ident_(other.ident_) {}

void KRODGenVariable::writeTo(KRODGenProgram& program) const {
  program.writeIdent(ident_.scope(), ident_.id());
}
