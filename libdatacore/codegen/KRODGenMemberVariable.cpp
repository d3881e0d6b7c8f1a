/*
 * Writes owner, selector and member in turn through the same writer.
 */
#include "libdatacore/codegen/KRODGenMemberVariable.h"

#include "libdatacore/codegen/KRODGenProgram.h"

KRODGenMemberVariable::KRODGenMemberVariable(const KRODGenVariable& owner,
                                             const KRODGenTypeIdent& type,
                                             const KRODGenIdent& ident)
    : KRODGenVariable(type, ident), owner_(owner) {}

void KRODGenMemberVariable::writeTo(KRODGenProgram& program) const {
  if (owner_.ident().hasId()) {
    // owner_ is a plain KRODGenVariable, so an owner that is itself a member is written without
    // its own owner.
    owner_.KRODGenVariable::writeTo(program);
    program.writeSelector(owner_.type().addrKind());
  }
  KRODGenVariable::writeTo(program);
}
