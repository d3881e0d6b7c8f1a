// KROOutputCursor: the record sink of a mining run. The kernel hands it the
// list of output fields once (initRecord), opens it, asks it to write a
// record each time it has set the fields' values, and closes it.
//
// States: 3 closed (after construction), 0 open, 2 error. open is allowed
// only when closed, close only when not closed; the guards warn otherwise.
//
// The cursor owns its texts (name, parameter file, the names of the
// clustering output fields) and its copy of the field array, never the
// fields, which stay the caller's and must outlive the cursor's use. It is
// deleted through this class as a whole.
#ifndef KRO_DATAACCESS_KROOUTPUTCURSOR_H
#define KRO_DATAACCESS_KROOUTPUTCURSOR_H

#include "libdatacore/foundation/KROArray.h"

class KROField;

// States returned by getState.
enum {
  KRO_OUTPUT_OPEN = 0,
  KRO_OUTPUT_ERROR = 2,
  KRO_OUTPUT_CLOSED = 3
};

class KROOutputCursor {
 public:
  // Copies of both texts (null stays null): the output's name, and the
  // path of the output parameter file (null: none is written).
  KROOutputCursor(const char* outputName, const char* outputParameterFile);
  KROOutputCursor(const KROOutputCursor&) = delete;
  KROOutputCursor& operator=(const KROOutputCursor&) = delete;

  // ---- Virtual interface, in this order ----------------------------------

  virtual short open2(long expectedRecords) = 0;
  virtual short putRecord2() = 0;
  virtual short close2() = 0;
  virtual short initRecord(KROArray<KROField*>* fieldList) = 0;
  virtual int getState() = 0;
  // Frees the two texts and the field array (never the fields).
  virtual ~KROOutputCursor();

  // ---- Guards -------------------------------------------------------------

  // When closed: open2(expectedRecords). Otherwise warning 2105 with the
  // name and 1; nothing changes.
  short open(long expectedRecords);
  // When not closed: close2(). Otherwise warning 2106 with the name and 1.
  short close();

  // Copies of the names of the cluster, score, second-cluster, second-score
  // and confidence output fields (null stays null; the previous copies are
  // freed), then initRecord(fieldList) and its code.
  short initClusteringRecord(KROArray<KROField*>* fieldList, const char* clusterName,
                             const char* scoreName, const char* secondClusterName,
                             const char* secondScoreName, const char* confidenceName);

  char* name;                   // owned; may be null
  char* outputParameterFile;    // owned; may be null
  KROArray<KROField*>* fields;  // owned array, borrowed fields; may be null
  KROField** fieldVector;       // the elements of fields
  long fieldCount;
  int state;
  // The clustering output field names of initClusteringRecord; owned, null
  // until it is called.
  char* clusterFieldName;
  char* scoreFieldName;
  char* secondClusterFieldName;
  char* secondScoreFieldName;
  char* confidenceFieldName;
};

#endif  // KRO_DATAACCESS_KROOUTPUTCURSOR_H
