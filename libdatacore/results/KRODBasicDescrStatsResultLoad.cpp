// Loading a legacy result file into the result class of its type.
#include <fstream>

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODClassificationResult.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/results/KRODDescrStatsQuantResult.h"
#include "libdatacore/results/KRODPredictionResult.h"

// Picks the result class from the type number that getResultType reads at the start of the file,
// then lets that class's constructor load the file by name. A type of 12 gives a
// KRODClusteringResult, and 29 a KRODDescrStatsQuantResult. A type in none of the ranges, such as
// 21, leaves result null with code 0, so a caller has to test the pointer as well as the code.
// When the file can't be opened, type keeps the caller's value.
short KRODBasicDescrStatsResult::load(const char* fileName, KRODBasicDescrStatsResult*& result,
                                      KRO_ResultType& type) {
  KROMsg* msg = KROMsg::getInstance();
  result = nullptr;
  if (fileName == nullptr || *fileName == '\0') {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
  }
  std::ifstream in;
  // A directory opens but reads nothing.
  if (!KROUFile::isDirectory(fileName)) in.open(fileName, std::ios::in | std::ios::binary);
  if (!in.is_open()) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, fileName);
  type = getResultType(in);
  in.close();

  // Each class opens and reads the file itself.
  short rc = 0;
  if (type >= 10 && type <= 15) {
    result = new KRODClusteringResult(rc, fileName);
  } else if (type == 20 || type == 29) {
    result = new KRODDescrStatsQuantResult(rc, fileName);
  } else if (type >= 4 && type <= 9) {
    result = new KRODClassificationResult(rc, fileName);
  } else if (type >= 16 && type <= 19) {
    result = new KRODPredictionResult(rc, fileName);
  }
  return rc;
}
