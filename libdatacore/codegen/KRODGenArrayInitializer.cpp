#include "libdatacore/codegen/KRODGenArrayInitializer.h"

#include "libdatacore/codegen/KRODGenProgram.h"
#include "libdatacore/codegen/KRODGenRealExpr.h"

KRODGenArrayInitializer::KRODGenArrayInitializer(int count, KRODGenExpr** items)
    : count_(count > 0 && items != nullptr ? count : 0), owns_(0) {
  items_.reset(new const KRODGenExpr*[count_ > 0 ? count_ : 1]);
  for (int i = 0; i < count_; ++i) items_[i] = items[i];
}

KRODGenArrayInitializer::KRODGenArrayInitializer(int count, const double* values)
    : count_(count > 0 && values != nullptr ? count : 0), owns_(1) {
  items_.reset(new const KRODGenExpr*[count_ > 0 ? count_ : 1]);
  int made = 0;
  try {
    for (; made < count_; ++made) items_[made] = new KRODGenRealExpr(values[made]);
  } catch (...) {
    for (int i = 0; i < made; ++i) delete items_[i];
    throw;
  }
}

KRODGenArrayInitializer::~KRODGenArrayInitializer() {
  if (owns_)
    for (int i = 0; i < count_; ++i) delete items_[i];
}

int KRODGenArrayInitializer::isArray2() const {
  return count_ > 0 && items_[0] != nullptr ? items_[0]->isArray() : 0;
}

// The opening brace raises the writer's level for the items and the closing
// one lowers it again, so "\n   " starts a continuation line at the items'
// level plus three blanks.
void KRODGenArrayInitializer::writeTo(KRODGenProgram& program) const {
  program << " { ";
  for (int i = 0; i < count_; ++i) {
    if (i > 0) {
      program << ", ";
      if (i % 10 == 0) program << "\n   ";
    }
    if (items_[i] != nullptr) program << *items_[i];
  }
  program << "} ";
}
