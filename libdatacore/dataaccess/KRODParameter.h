// KRODParameter: one name/value pair of a field's parameter list in a
// generic-kernel parameter section (KRODFieldParameters). Record text: the
// name line, then the value line, both whole (blanks kept):
//   threshold
//     3.5
//
// Ownership: the record owns both texts.
#ifndef KRO_DATAACCESS_KRODPARAMETER_H
#define KRO_DATAACCESS_KRODPARAMETER_H

#include <istream>

class KRODParameter {
 public:
  // No name, no value.
  KRODParameter();
  // Reads the record. A line that cannot be read (warning 2006) ends the
  // reading and leaves the stream failed (that text empty, a later one null).
  explicit KRODParameter(std::istream& in);
  KRODParameter(const KRODParameter&) = delete;
  KRODParameter& operator=(const KRODParameter&) = delete;
  ~KRODParameter();

  // Lists the record on standard output:
  //            Name:  threshold
  //            Value:   3.5
  void show() const;

  char* name;   // owned; may be null
  char* value;  // owned; may be null
};

#endif  // KRO_DATAACCESS_KRODPARAMETER_H
