// KRORecordFilter: the condition that selects the records a data source
// delivers. The source owns its filter and asks it once per record read
// (KRODataSourceInput::getNextRecord); the filter is made by the reader of
// the data-cursor description.
#ifndef KRO_DATAMODEL_KRORECORDFILTER_H
#define KRO_DATAMODEL_KRORECORDFILTER_H

class KRORecordFilter {
 public:
  virtual ~KRORecordFilter() {}
  // True when the current record, as held in the source's fields, passes.
  virtual int eval() { return 1; }
};

#endif  // KRO_DATAMODEL_KRORECORDFILTER_H
