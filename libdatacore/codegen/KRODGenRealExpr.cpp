/*
 * Hands the stored double to the program's stream operator, which formats it.
 */
#include "libdatacore/codegen/KRODGenRealExpr.h"

#include "libdatacore/codegen/KRODGenProgram.h"

void KRODGenRealExpr::writeTo(KRODGenProgram& program) const { program << value_; }
