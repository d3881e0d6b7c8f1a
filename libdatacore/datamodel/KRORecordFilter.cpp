/*
 * Answers the per-record question through the normal form it owns, and frees that form together
 * with the constants created while reading it.
 */
#include "libdatacore/datamodel/KRORecordFilter.h"

#include "libdatacore/datamodel/KRODisjunctiveNF.h"
#include "libdatacore/datamodel/KROField.h"

KRORecordFilter::KRORecordFilter() : constants(nullptr), dnf(nullptr) {}

KRORecordFilter::KRORecordFilter(short& rc, long k, std::istream& in, KRODataInput* input)
    : KRORecordFilter() {
  dnf = new KRODisjunctiveNF(rc, k, in, input, constants);
  // After a failed read eval would pass every record, so the caller must check rc.
  if (rc < 0) release();
}

KRORecordFilter::~KRORecordFilter() { release(); }

void KRORecordFilter::release() {
  delete dnf;
  dnf = nullptr;
  if (constants != nullptr) {
    for (long i = 0; i < constants->numberOfElements(); ++i) delete constants->get(i);
    delete constants;
    constants = nullptr;
  }
}

int KRORecordFilter::eval() { return dnf != nullptr ? dnf->eval() : 1; }
