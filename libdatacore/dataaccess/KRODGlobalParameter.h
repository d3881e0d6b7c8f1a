// KRODGlobalParameter: a parameter of the whole run in a generic-kernel
// parameter section (KROGenericParameters). Record text: the name line,
// then the value line, both whole (blanks kept):
//   passes
//   3
//
// Ownership: the record owns both texts.
#ifndef KRO_DATAACCESS_KRODGLOBALPARAMETER_H
#define KRO_DATAACCESS_KRODGLOBALPARAMETER_H

#include <istream>

class KRODGlobalParameter {
 public:
  // No name, no value.
  KRODGlobalParameter();
  // Reads the record. A line that cannot be read (warning 2006) ends the
  // reading and leaves the stream failed (that text empty, a later one null).
  explicit KRODGlobalParameter(std::istream& in);
  KRODGlobalParameter(const KRODGlobalParameter&) = delete;
  KRODGlobalParameter& operator=(const KRODGlobalParameter&) = delete;
  ~KRODGlobalParameter();

  // Lists the record on standard output:
  //       Name:  passes
  //       Value: 3
  void show() const;

  char* name;   // owned; may be null
  char* value;  // owned; may be null
};

#endif  // KRO_DATAACCESS_KRODGLOBALPARAMETER_H
