// KRODFieldUsage: a named group of fields of a generic-kernel parameter
// section (KROGenericParameters). Record text, every line whole (blanks
// around names kept):
//   inputs          the usage name
//   2               the number of field names; the rest of its line skipped
//   AGE
//   INCOME
//
// Ownership: the record owns its name and the array with its names.
#ifndef KRO_DATAACCESS_KRODFIELDUSAGE_H
#define KRO_DATAACCESS_KRODFIELDUSAGE_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODFieldUsage {
 public:
  // No name, no field names.
  KRODFieldUsage();
  // Reads the record. A line that cannot be read (warning 2006) or a count
  // that is no number (error 2002) ends the reading and leaves the stream
  // failed; what was read so far stays. A negative count reads no names.
  explicit KRODFieldUsage(std::istream& in);
  KRODFieldUsage(const KRODFieldUsage&) = delete;
  KRODFieldUsage& operator=(const KRODFieldUsage&) = delete;
  // Frees the name, the field names and their array.
  ~KRODFieldUsage();

  // Lists the record on standard output:
  //       Usage: inputs
  //       Field names:
  //            AGE
  void show() const;

  char* usageName;              // owned; may be null
  KROArray<char*>* fieldNames;  // owned with its texts; may be null
};

#endif  // KRO_DATAACCESS_KRODFIELDUSAGE_H
