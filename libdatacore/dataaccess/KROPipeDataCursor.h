// KROPipeDataCursor: a record source over the standard output of a shell
// command. Its part of a data-cursor description, read after "datatype
// PIPE":
//   command
//   zcat /data/d1.txt.gz
//   recllen 16 ...      the record part (KROFilePipeDataCursor)
//
// The command line is handed to popen (run by "sh -c") exactly as written:
// whoever writes a description, or an output parameter file that one names,
// runs commands as the user of the process. Every open and rewind starts
// the command afresh. When its output ends, its exit status decides: 0 is
// the end of the data, anything else an error (2000). Closing before the
// end ignores the status.
//
// Numbers in the records are read in the user's numeric locale, which the
// cursor sets for the whole process when it opens and puts back to "C"
// when it closes, fails to open, or is destroyed open.
#ifndef KRO_DATAACCESS_KROPIPEDATACURSOR_H
#define KRO_DATAACCESS_KROPIPEDATACURSOR_H

#include <istream>

#include "libdatacore/dataaccess/KROFilePipeDataCursor.h"

class KROPipeDataCursor : public KROFilePipeDataCursor {
 public:
  // Reads the command part and the record part of a description; rc is 0
  // or the code of the first failure reported. name is copied.
  KROPipeDataCursor(short& rc, std::istream& description, const char* name, KRO_CursorType type);

  // Starts the command; 0, or error 2000 with state 2 when it cannot be
  // started.
  short open2() override;
  // Closes the command's stream and starts it again.
  short rewind2() override;
};

#endif  // KRO_DATAACCESS_KROPIPEDATACURSOR_H
