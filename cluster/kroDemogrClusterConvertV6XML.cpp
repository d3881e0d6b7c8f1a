#include <sys/stat.h>

#include <memory>

#include "cluster/KROSSegmentationModel.h"
#include "cluster/kroDemogrCluster.h"
#include "cluster/kroEntryPoint.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/results/KRODClusteringResult.h"

namespace {

// True when both names lead to the same file (also through a link).
bool sameFile(const char* a, const char* b) {
  struct stat sa, sb;
  if (a == nullptr || b == nullptr || stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

short convert(const char* inputFile, const char* outputFile,
              std::unique_ptr<KROSSegmentationModel>& model,
              std::unique_ptr<KRODClusteringResult>& result) {
  // Writing the document over its own model file would lose the model.
  if (sameFile(inputFile, outputFile))
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, outputFile);
  short rc = 0;
  model.reset(new KROSSegmentationModel(rc, KRO_USE_APPLICATION));
  if (rc < 0) return rc;
  // The loader hands the result over before it builds the model from it;
  // an exception while it builds must not lose it.
  struct Adopt {
    KRODClusteringResult* read = nullptr;
    std::unique_ptr<KRODClusteringResult>& into;
    ~Adopt() {
      if (read != nullptr) into.reset(read);
    }
  } adopt{nullptr, result};
  rc = KROMsg::combineRc(rc, model->loadModelV6(inputFile, adopt.read, 1));
  if (rc < 0) return rc;
  return KROMsg::combineRc(rc, model->saveModelXML(outputFile));
}

}  // namespace

// No exception leaves the exported function: its callers may be C code.
extern "C" short kroDemogrClusterConvertV6XML(const char* inputFile, const char* outputFile) {
  std::unique_ptr<KROSSegmentationModel> model;
  std::unique_ptr<KRODClusteringResult> result;  // the model's fields point into it
  short rc;
  try {
    rc = convert(inputFile, outputFile, model, result);
  } catch (...) {
    rc = kroReportEntryException("kroDemogrClusterConvertV6XML");
  }
  // The result goes first, then the model, which refers to its fields.
  // Releasing allocates nothing.
  result.reset();
  model.reset();
  return rc;
}
