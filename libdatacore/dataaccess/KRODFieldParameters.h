// KRODFieldParameters: the parameter list of one field in a generic-kernel
// parameter section (KROGenericParameters). Record text, every line whole:
//   AGE             the field name
//   1               the number of parameters; the rest of its line skipped
//   threshold       then that many KRODParameter records
//     3.5
//
// Ownership: the record owns its field name and the parameters with their
// array.
#ifndef KRO_DATAACCESS_KRODFIELDPARAMETERS_H
#define KRO_DATAACCESS_KRODFIELDPARAMETERS_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODParameter;

class KRODFieldParameters {
 public:
  // No field name, no parameters.
  KRODFieldParameters();
  // Reads the record. A line that cannot be read (warning 2006) or a count
  // that is no number (error 2002) ends the reading and leaves the stream
  // failed; the parameters read whole so far stay. A negative count reads
  // no parameters.
  explicit KRODFieldParameters(std::istream& in);
  KRODFieldParameters(const KRODFieldParameters&) = delete;
  KRODFieldParameters& operator=(const KRODFieldParameters&) = delete;
  // Frees the field name and deletes the parameters with their array.
  ~KRODFieldParameters();

  // Lists the record on standard output, each parameter by its own listing:
  //        Field name: AGE
  //        Parameters:
  void show() const;

  char* fieldName;                       // owned; may be null
  KROArray<KRODParameter*>* parameters;  // owned with its records; may be null
};

#endif  // KRO_DATAACCESS_KRODFIELDPARAMETERS_H
