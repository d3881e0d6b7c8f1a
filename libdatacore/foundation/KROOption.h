#ifndef KRO_FOUNDATION_KROOPTION_H
#define KRO_FOUNDATION_KROOPTION_H

// Process-wide table of named options read from an options file, one option
// per line: a name, blanks, and the value to the end of the line (trimmed;
// it may hold blanks and may be empty). Blank lines are skipped; a name
// given twice keeps the value of its last line. No comments, no quoting:
//   alpha  one two
//   beta
// gives alpha = "one two" and beta = "".
//
// Static members only, unguarded: init is meant to run once before any get.

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROHashTable.h"

class KROOption {
 public:
  KROOption() = delete;

  // Reads the file; 0, or -2 after error 2007 when it cannot be opened or
  // read.
  static short init(const char* fileName);
  // value = a new copy (delete[]) of the option's value, or null when there
  // is no such option; 0. Before a successful init: error 2008 and -2.
  static short get(const char* name, char*& value);
  // Writes "name: value" lines in the order of first appearance to standard
  // output; returns the number of options.
  static int show();

  static KROHashTable cvOptionsHashTable;  // option name -> id
  static KROArray<char*> cvOptionValues;   // value of each id; owns the texts
  static int cvIsInitialized;              // 1 once a file has been read
};

#endif  // KRO_FOUNDATION_KROOPTION_H
