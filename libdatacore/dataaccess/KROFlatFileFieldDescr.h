// KROFlatFileFieldDescr: where a field of a flat-file or pipe record lies.
// A field is one or more pieces of the record, each a run of columns; its
// value is the pieces one after the other, and its width (the inherited
// width) the sum of their lengths. A description gives a piece as its first
// and last column, counted from 1, both included:
//   2 1 3 10 12     two pieces: columns 1 to 3, then 10 to 12 (width 6)
// The descriptor owns its arrays and its value buffer; the field that holds
// it deletes it.
#ifndef KRO_DATAACCESS_KROFLATFILEFIELDDESCR_H
#define KRO_DATAACCESS_KROFLATFILEFIELDDESCR_H

#include "libdatacore/datamodel/KROFieldDescr.h"
#include "libdatacore/foundation/KROArray.h"

class KROFlatFileFieldDescr : public KROFieldDescr {
 public:
  // No pieces, width 0, an empty value.
  KROFlatFileFieldDescr();
  ~KROFlatFileFieldDescr() override;
  KROFlatFileFieldDescr(const KROFlatFileFieldDescr&) = delete;
  KROFlatFileFieldDescr& operator=(const KROFlatFileFieldDescr&) = delete;

  // Appends the piece of columns from..to (1-based, both included; the
  // caller has checked 1 <= from <= to). False, with nothing changed, when
  // the width would overflow.
  bool addPiece(long from, long to);
  // Makes the value buffer for the width, once the pieces are known; false
  // when memory runs out.
  bool allocateValue();

  // Copies each piece of record into the value buffer at its offset and
  // returns the buffer (width + 1 bytes, NUL-terminated). A NUL in the
  // record ends its piece: the rest of that piece becomes NUL bytes. The
  // record must hold every column of every piece.
  char* readValue(const char* record);

  KROArray<long>* startColumns;  // owned; 0-based start of each piece
  KROArray<long>* lengths;       // owned; length of each piece
  KROArray<long>* offsets;       // owned; 0, then the running sum of the lengths
  long nbPieces;
  char* valueBuffer;             // owned; width + 1 bytes
};

#endif  // KRO_DATAACCESS_KROFLATFILEFIELDDESCR_H
