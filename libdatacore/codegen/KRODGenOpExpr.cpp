/*
 * Writes operand, operator, operand through the writer, which checks both operands' tags.
 */
#include "libdatacore/codegen/KRODGenOpExpr.h"

#include "libdatacore/codegen/KRODGenProgram.h"

void KRODGenOpExpr::writeTo(KRODGenProgram& program) const {
  program << left_ << op_ << right_;
}
