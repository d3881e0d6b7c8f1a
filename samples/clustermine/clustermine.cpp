// clustermine: a sample mining kernel over the demographic clustering
// model. It reads the parameter file named on its command line, sets the
// model up from it, runs the clustering passes over the record source
// until the model is accurate enough (at most the parameters' number of
// passes) and writes the model as a PMML document.
//
//   clustermine PARAMETER-FILE DOCUMENT
//
// Exit code 0 when every step gave 0 or 1, else 2.
#include <cstdio>

#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRODemoClusteringParameters.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

short run(int argc, char** argv, const char* document) {
  short rc = KRODemoClusteringParameters::readParameterFile(argc, argv, "");
  if (rc < 0) return rc;
  short worst = rc;
  KROSSegmentationModel model(rc);
  worst = KROMsg::combineRc(worst, rc);
  if (rc < 0) return worst;
  model.nextSegments = model.segments;
  long passes = 0;
  for (long k = 1; k <= model.maxNumberOfPasses; ++k) {
    passes = k;
    model.passNumber = k;
    rc = model.dataInput->rewind();
    worst = KROMsg::combineRc(worst, rc);
    if (rc < 0) return worst;
    int created = 0;
    while (model.dataInput->getNextRecord()) {
      rc = model.processOneRecord(model.segments, 1, created);
      worst = KROMsg::combineRc(worst, rc);
      if (rc < 0) return worst;
    }
    std::printf("pass %ld: members", k);
    for (long i = 0; i < model.segments->numberOfElements(); ++i)
      std::printf(" %ld", model.segments->get(i)->memberCount);
    std::printf("\n");
    double numerator = 0.0, denominator = 0.0, condorcet = 0.0;
    model.calculateCondorcetOfModel(numerator, denominator, condorcet);
    std::printf("pass %ld: Condorcet value %.6f\n", k, condorcet);
    if (model.isAccurateEnough() == 1) break;
  }
  model.dataInput->close();
  model.passNumber = passes + 1;
  model.calculateSegmentSimilarityMatrix();
  worst = KROMsg::combineRc(worst, model.saveModelXML(document));
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: clustermine PARAMETER-FILE DOCUMENT\n");
    return 2;
  }
  const short rc = run(argc, argv, argv[2]);
  // Frees the settings, the record source and the result (the model is
  // gone by now).
  KRODemoClusteringParameters::reinitStaticVars();
  return KROMsg::rcToExitCode(rc);
}
