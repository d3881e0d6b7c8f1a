/*
 * Holds the common half of a record sink: its owned texts, the state check around opening and
 * closing, and the storing of the clustering field names. open and close read state and pass the
 * call on to open2 and close2; a derived class supplies these and has to move state itself, since
 * nothing here changes it after construction. initClusteringRecord stores its names before it
 * calls initRecord, so a derived initRecord can already read them.
 */
#include "libdatacore/dataaccess/KROOutputCursor.h"

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

// slot = a copy of text (null stays null); the old copy is freed after the
// new one is made.
void replaceCopy(char*& slot, const char* text) {
  char* fresh = text != nullptr ? kroNewStr(text) : nullptr;
  // Freed this late, the old text may itself be the source of the copy: passing the cursor's own
  // clusterFieldName back in still works.
  delete[] slot;
  slot = fresh;
}

}  // namespace

KROOutputCursor::KROOutputCursor(const char* outputName, const char* parameterFile)
    : name(outputName != nullptr ? kroNewStr(outputName) : nullptr),
      outputParameterFile(parameterFile != nullptr ? kroNewStr(parameterFile) : nullptr),
      fields(nullptr),
      fieldVector(nullptr),
      fieldCount(0),
      state(KRO_OUTPUT_CLOSED),
      clusterFieldName(nullptr),
      scoreFieldName(nullptr),
      secondClusterFieldName(nullptr),
      secondScoreFieldName(nullptr),
      confidenceFieldName(nullptr) {}

KROOutputCursor::~KROOutputCursor() {
  delete[] name;
  delete[] outputParameterFile;
  delete fields;
  for (char** text : {&clusterFieldName, &scoreFieldName, &secondClusterFieldName,
                      &secondScoreFieldName, &confidenceFieldName}) {
    delete[] *text;
    *text = nullptr;
  }
  name = nullptr;
  outputParameterFile = nullptr;
  fields = nullptr;
  fieldVector = nullptr;
  fieldCount = 0;
}

short KROOutputCursor::open(long expectedRecords) {
  // An error state does not pass this guard either: after a failure the cursor has to be closed
  // before it can be opened again.
  if (state == KRO_OUTPUT_CLOSED) return open2(expectedRecords);
  return KROMsg::getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2105, shown(name));
}

short KROOutputCursor::close() {
  if (state != KRO_OUTPUT_CLOSED) return close2();
  return KROMsg::getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2106, shown(name));
}

short KROOutputCursor::initClusteringRecord(KROArray<KROField*>* fieldList, const char* clusterName,
                                            const char* scoreName, const char* secondClusterName,
                                            const char* secondScoreName,
                                            const char* confidenceName) {
  replaceCopy(clusterFieldName, clusterName);
  replaceCopy(scoreFieldName, scoreName);
  replaceCopy(secondClusterFieldName, secondClusterName);
  replaceCopy(secondScoreFieldName, secondScoreName);
  replaceCopy(confidenceFieldName, confidenceName);
  return initRecord(fieldList);
}
