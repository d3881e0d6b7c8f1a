// statpass: a sample mining kernel over the basic statistics model. It
// reads the parameter file named on its command line, sets up the model,
// reads the record source in as many passes as the statistics need and
// saves the result file the parameters name.
//
//   statpass PARAMETER-FILE
//
// Exit code 0 when every step gave 0 or 1, else 2.
#include <cstdio>

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRODescQuantSampleParameters.h"
#include "libdatacore/foundation/KROMsg.h"
#include "statistic/KROBStatisticModel.h"

namespace {

short run(int argc, char** argv) {
  using M = KROBStatisticModel;
  short rc = KRODescQuantSampleParameters::readParameterFile(argc, argv, "");
  if (rc < 0) return rc;
  short worst = rc;
  rc = M::initialize();
  worst = KROMsg::combineRc(worst, rc);
  if (rc < 0) return worst;
  KRODataInput* input = M::pivDataInput;
  rc = input->open();
  worst = KROMsg::combineRc(worst, rc);
  if (rc < 0) return worst;
  M::ivTotalNumRecords = M::pivDataSourceInput->getInputSize();
  if (M::ivStat == 0) {
    worst = KROMsg::combineRc(worst, M::doPassWithoutStats());
  } else {
    // Each pass that does not complete the statistics is followed by a
    // rewind here; the completing pass rewinds itself. The statistics are
    // complete after a few passes at most.
    for (int pass = 0; pass < 8; ++pass) {
      rc = M::doPrepass();
      worst = KROMsg::combineRc(worst, rc);
      if (rc < 0 || M::ivLastStatPass == 1) break;
      rc = input->rewind();
      worst = KROMsg::combineRc(worst, rc);
      if (rc < 0) break;
    }
  }
  input->close();
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: statpass PARAMETER-FILE\n");
    return 2;
  }
  const short rc = run(argc, argv);
  // Frees the settings, the record source and the result.
  KRODescQuantSampleParameters::reinitStaticVars();
  return KROMsg::rcToExitCode(rc);
}
