// KRODOutputFieldParameter: a parameter naming an output field in a
// generic-kernel parameter section (KROGenericParameters). Record text:
// the parameter name line, then the output field name line, both whole
// (blanks kept):
//   score-field
//   SCORE
//
// Ownership: the record owns both texts.
#ifndef KRO_DATAACCESS_KRODOUTPUTFIELDPARAMETER_H
#define KRO_DATAACCESS_KRODOUTPUTFIELDPARAMETER_H

#include <istream>

class KRODOutputFieldParameter {
 public:
  // No name, no output field name.
  KRODOutputFieldParameter();
  // Reads the record. A line that cannot be read (warning 2006) ends the
  // reading and leaves the stream failed (that text empty, a later one null).
  explicit KRODOutputFieldParameter(std::istream& in);
  KRODOutputFieldParameter(const KRODOutputFieldParameter&) = delete;
  KRODOutputFieldParameter& operator=(const KRODOutputFieldParameter&) = delete;
  ~KRODOutputFieldParameter();

  // Lists the record on standard output:
  //        Name:              score-field
  //        Output field name: SCORE
  void show() const;

  char* name;             // owned; may be null
  char* outputFieldName;  // owned; may be null
};

#endif  // KRO_DATAACCESS_KRODOUTPUTFIELDPARAMETER_H
