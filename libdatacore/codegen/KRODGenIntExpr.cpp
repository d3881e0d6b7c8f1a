/*
 * Writes the literal through the writer's int output, pending blanks first.
 */
#include "libdatacore/codegen/KRODGenIntExpr.h"

#include "libdatacore/codegen/KRODGenProgram.h"

void KRODGenIntExpr::writeTo(KRODGenProgram& program) const { program << value_; }
