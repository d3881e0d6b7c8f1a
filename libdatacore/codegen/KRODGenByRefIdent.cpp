/*
 * Puts an ampersand before whatever text the stored identifier writes.
 */
#include "libdatacore/codegen/KRODGenByRefIdent.h"

#include "libdatacore/codegen/KRODGenProgram.h"

void KRODGenByRefIdent::writeTo(KRODGenProgram& program) const { program << "&" << ident_; }
