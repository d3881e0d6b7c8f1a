#include "libdatacore/dataaccess/KROOutputCursor.h"

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

KROOutputCursor::KROOutputCursor(const char* outputName, const char* parameterFile)
    : name(outputName != nullptr ? kroNewStr(outputName) : nullptr),
      outputParameterFile(parameterFile != nullptr ? kroNewStr(parameterFile) : nullptr),
      fields(nullptr),
      fieldVector(nullptr),
      fieldCount(0),
      state(KRO_OUTPUT_CLOSED) {}

KROOutputCursor::~KROOutputCursor() {
  delete[] name;
  delete[] outputParameterFile;
  delete fields;
  name = nullptr;
  outputParameterFile = nullptr;
  fields = nullptr;
  fieldVector = nullptr;
  fieldCount = 0;
}

short KROOutputCursor::open(long expectedRecords) {
  if (state == KRO_OUTPUT_CLOSED) return open2(expectedRecords);
  return KROMsg::getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2105, shown(name));
}

short KROOutputCursor::close() {
  if (state != KRO_OUTPUT_CLOSED) return close2();
  return KROMsg::getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2106, shown(name));
}
