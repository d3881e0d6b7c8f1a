// KRORecordFilter: the condition that selects the records a data source
// delivers: a disjunctive normal form (KRODisjunctiveNF) over the source's
// fields and the constants the filter created for its literals. The source
// owns its filter and asks it once per record read
// (KRODataSourceInput::getNextRecord); the filter is made by the reader of
// the data-cursor description.
#ifndef KRO_DATAMODEL_KRORECORDFILTER_H
#define KRO_DATAMODEL_KRORECORDFILTER_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODataInput;
class KRODisjunctiveNF;
class KROField;

class KRORecordFilter {
 public:
  // No form and no constants: every record passes.
  KRORecordFilter();
  // Reads k conjunctions over the fields of input (KRODisjunctiveNF). When
  // rc is negative the filter holds nothing: what was read is freed and
  // the constants made so far are destroyed.
  KRORecordFilter(short& rc, long k, std::istream& in, KRODataInput* input);
  KRORecordFilter(const KRORecordFilter&) = delete;
  KRORecordFilter& operator=(const KRORecordFilter&) = delete;
  // Frees the form, every constant field and the array.
  virtual ~KRORecordFilter();

  // True when the current record, as held in the source's fields, passes:
  // the value of the form, 1 without one.
  virtual int eval();

  KROArray<KROField*>* constants;  // owned, with the fields; may be null
  KRODisjunctiveNF* dnf;           // owned; may be null

 private:
  void release();
};

#endif  // KRO_DATAMODEL_KRORECORDFILTER_H
