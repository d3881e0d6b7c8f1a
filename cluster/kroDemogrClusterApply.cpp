// The scoring functions of kroDemogrCluster.h: open a handle on a PMML
// clustering model held in memory, score XML rows one at a time, close.
#include <memory>
#include <new>

#include "cluster/KROClusterApplyHandle.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/kroDemogrCluster.h"
#include "cluster/kroEntryPoint.h"
#include "libdatacore/dataaccess/KRODSingleRecordFeeder.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/results/KRODClusteringResult.h"

namespace {

// The pieces of a handle while open builds them. Released in the order of
// close when open fails: the model, the feeder, then the result, which owns
// the fields the other two point to.
struct OpenParts {
  std::unique_ptr<KRODClusteringResult> result;
  std::unique_ptr<KRODSingleRecordFeeder> feeder;
  std::unique_ptr<KROSSegmentationModel> model;
};

template <class Field>
void appendFields(KROArray<KROField*>& to, const KROArray<Field*>* from) {
  if (from == nullptr) return;
  const long n = from->numberOfElements();
  for (long i = 0; i < n; ++i) to.addAsLast(from->get(i));
}

short open(const KRODMemData& document, const KROLangContext* langContext, OpenParts& parts,
           KROClusterApplyHandle*& handle) {
  short rc = 0;
  parts.model.reset(new KROSSegmentationModel(rc, KRO_USE_APPLICATION));
  if (rc < 0) return rc;
  // The loader hands the result over before it builds the model from it;
  // an exception while it builds must not lose it.
  struct Adopt {
    KRODClusteringResult* read = nullptr;
    std::unique_ptr<KRODClusteringResult>& into;
    ~Adopt() {
      if (read != nullptr) into.reset(read);
    }
  };
  {
    Adopt adopt{nullptr, parts.result};
    rc = KROMsg::combineRc(rc, parts.model->loadModelXML(document, langContext, adopt.read, 0));
  }
  if (rc < 0) return rc;
  // Only the handle's fetches touch the model from now on, and they change
  // nothing its score tables are made for; the assignment is made from the
  // tables' sums, not from the segments.
  parts.model->scoreTables.holdSettings(true);
  parts.model->scoreTables.setSegmentScores(false);

  // The feeder reads the active fields: categorical, discrete numeric, then
  // continuous, each group in the model's order.
  parts.feeder.reset(new KRODSingleRecordFeeder());
  KROSSegmentationModel& model = *parts.model;
  const long nbFields = (model.activeCatFields ? model.activeCatFields->numberOfElements() : 0) +
                        (model.activeDiscNumFields ? model.activeDiscNumFields->numberOfElements() : 0) +
                        (model.activeContFields ? model.activeContFields->numberOfElements() : 0);
  KROArray<KROField*> fields(nullptr, nbFields);
  appendFields(fields, model.activeCatFields);
  appendFields(fields, model.activeDiscNumFields);
  appendFields(fields, model.activeContFields);
  rc = KROMsg::combineRc(rc, parts.feeder->setFields(&fields));
  parts.feeder->allValuesAreValid(0);
  if (rc < 0) return rc;

  // Made before the parts are handed over, so that its allocation failing
  // loses nothing.
  handle = new KROClusterApplyHandle{nullptr, nullptr, nullptr, nullptr};
  handle->model = parts.model.release();
  handle->feeder = parts.feeder.release();
  handle->result = parts.result.release();
  return rc;
}

// Releases what the handle holds, in the order the model and the feeder
// need (the result owns the fields they refer to), and the handle.
void release(KROClusterApplyHandle* handle) {
  delete handle->assignment;
  handle->assignment = nullptr;
  delete handle->model;
  handle->model = nullptr;
  delete handle->feeder;  // virtual destructors
  handle->feeder = nullptr;
  delete handle->result;
  handle->result = nullptr;
  delete handle;
}

}  // namespace

extern "C" short kroDemogrClusterApply_openL(const KRODMemData* modelDocument, long /*reserved*/,
                                             const KROLangContext* langContext,
                                             KROClusterApplyHandle** handle) {
  if (handle == nullptr) return -2;
  OpenParts parts;
  try {
    KROMsg::setNewHandler();
    if (modelDocument == nullptr ||
        (modelDocument->data == nullptr && modelDocument->length != 0)) {
      return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 3112);
    }
    KROClusterApplyHandle* made = nullptr;
    const short rc = open(*modelDocument, langContext, parts, made);
    if (rc >= 0) *handle = made;
    return rc;
  } catch (...) {
    // What was built goes with parts; the handle was not written.
    return kroReportEntryException("kroDemogrClusterApply_openL");
  }
}

extern "C" short kroDemogrClusterApply_fetch(KROClusterApplyHandle* handle, const char* xmlRow,
                                             KROModelAssignedCluster** assignment) {
  if (handle == nullptr || assignment == nullptr) return -2;
  *assignment = nullptr;
  try {
    // The handle's one record, made by the first fetch, is refilled by every
    // later one; a fetch that fails hands out nothing.
    if (handle->assignment == nullptr) handle->assignment = new KROModelAssignedCluster;
    const short rc = handle->feeder->setRecordValues(xmlRow);
    if (rc < 0) return rc;
    const short rc2 = handle->model->scoreCurrentRecordInto(*handle->assignment);
    *assignment = handle->assignment;
    return KROMsg::combineRc(rc, rc2);
  } catch (...) {
    return kroReportEntryException("kroDemogrClusterApply_fetch");
  }
}

extern "C" short kroDemogrClusterApply_close(KROClusterApplyHandle* handle) {
  if (handle == nullptr) return -2;
  try {
    release(handle);
    return 0;
  } catch (...) {
    return kroReportEntryException("kroDemogrClusterApply_close");
  }
}
