// KROFlatFileDataCursor: a record source over one or more flat data files,
// read in turn as one stream of records. Its part of a data-cursor
// description, read after "datatype ZUVFILE":
//   file-offset 30      optional: lines skipped at the start of every file
//   max-nb-records 3    optional: at most this many records are delivered
//   datafiles 2         then one file path per line
//   /data/d1.txt
//   /data/d2.txt
//   recllen 16 ...      the record part (KROFilePipeDataCursor)
//
// Numbers in the records are read in the user's numeric locale (the "C"
// locale for cursor type 2), which the cursor sets for the whole process
// when it opens or rewinds and puts back to "C" when it closes, fails to
// open, or is destroyed open.
//
// A named pipe among the data files is copied, at the first open of a
// consumer that reads more than once, to a temporary file (0600, in the
// working directory of the mining parameters, else the temporary
// directory) that every later pass reads; the copy is removed when the
// cursor goes, or at the latest when the process ends.
#ifndef KRO_DATAACCESS_KROFLATFILEDATACURSOR_H
#define KRO_DATAACCESS_KROFLATFILEDATACURSOR_H

#include <istream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROFilePipeDataCursor.h"

class KROFlatFileDataCursor : public KROFilePipeDataCursor {
 public:
  // Reads the flat-file part and the record part of a description; rc is
  // 0 or the code of the first failure reported. name is copied. With
  // fileNameOverride every data file is that file (the records stand in
  // it, for instance after a description embedded there), and extraOffset
  // is added to a "file-offset" that is given.
  KROFlatFileDataCursor(short& rc, std::istream& description, const char* name,
                        KRO_CursorType type, const char* fileNameOverride, long extraOffset);
  // Closes what is open and removes the copies of named pipes.
  ~KROFlatFileDataCursor() override;

  // Whether the consumer will read more than one pass (1, the default).
  void needMultiplePasses(int flag) override;
  // Opens every data file; the input size of cursor type 0 is computed
  // from the file sizes (capped at the record limit). 0 or the error's
  // code, with state 2 and nothing left open.
  short open2() override;
  // Every file back to its first record; 0, or -2 with state 2.
  short rewind2() override;

 private:
  short readFlatFileParameters(std::istream& description, const char* fileNameOverride,
                               long extraOffset);
  // Copies named pipe i to a temporary file, which then takes its place.
  short copyNamedPipe(long i);
  // State 2, nothing open, the numeric locale back to "C"; returns rc.
  short failOpen(short rc);
  // Sets the numeric locale for reading the records.
  void setReadingLocale() const;

  std::vector<std::string> copies_;  // every copy made, removed with the cursor
};

#endif  // KRO_DATAACCESS_KROFLATFILEDATACURSOR_H
