// The clustering model written back as a clustering result: one cluster per
// segment that has members, with the model's similarities, weights and
// Condorcet values, for the result's PMML writer.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSimilarityMatrix.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroOwned.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODNormalizedField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMatrix.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODCluster.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/results/kroWriteFileAtomically.h"
#include "libdatacore/foundation/KROUXMLostream.h"

namespace {

// A null list counts as empty, so loops over optional lists can use this as their bound without a
// null test of their own.
template <class T>
long elements(const KROArray<T>* array) {
  return array != nullptr ? array->numberOfElements() : 0;
}

// Frees the pointees before the list that holds them. It also serves as the deleter of the owning
// pointers in copySegmentsInResult and calculateCenterFields, so an early return there frees lists
// and elements together.
template <class T>
void releaseWithElements(KROArray<T*>* array) {
  if (array == nullptr) return;
  for (long i = 0; i < array->numberOfElements(); ++i) delete array->get(i);
  delete array;
}

// Deleter for a list of texts. Each text is a character array and needs delete[], which
// releaseWithElements would not use. There is no null test because unique_ptr does not call its
// deleter for a null pointer.
struct ReleaseTexts {
  void operator()(KROArray<char*>* texts) const {
    for (long i = 0; i < texts->numberOfElements(); ++i) delete[] texts->get(i);
    delete texts;
  }
};

// Appends every element of from (none for null) to to.
template <class T, class F>
void appendAll(KROArray<T>& to, const KROArray<F>* from) {
  for (long i = 0; i < elements(from); ++i) to.addAsLast(from->get(i));
}

// The two halves of a list of per-field values of the discrete fields
// (discrete numeric first, categorical after), one entry per active field.
template <class T>
std::unique_ptr<KROArray<T>> discreteList(const KROArray<T>* discreteNumeric, long nDisc,
                                          const KROArray<T>* categorical, long nCat, T none) {
  auto list = std::make_unique<KROArray<T>>(none, nDisc + nCat);
  // A missing half is still filled with none, so the categorical entries start at nDisc in either
  // case. With nDisc 2, nCat 3 and no discrete numeric list, the result is none, none, c0, c1, c2.
  for (long i = 0; i < nDisc; ++i)
    list->addAsLast(discreteNumeric ? discreteNumeric->get(i) : none);
  for (long i = 0; i < nCat; ++i) list->addAsLast(categorical ? categorical->get(i) : none);
  return list;
}

}  // namespace

// The three steps depend on their order: initResult makes an empty result with its fields,
// copySegmentsInResult adds the clusters, and copyRestInResult adds the model-wide values and
// writes the file. A negative rc stops the sequence; other codes are combined and returned at the
// end.
short KROSSegmentationModel::saveModelXML(const char* outputFile) {
  kroReplaceText(outputFileName, kroNewStr(outputFile ? outputFile : ""));
  short rc = initResult();
  if (rc < 0) return rc;
  rc = KROMsg::combineRc(rc, copySegmentsInResult(KRO_CLUSTER_APPLICATION_ONLY));
  if (rc < 0) return rc;
  // A clustering document without a cluster is refused by the document
  // reader, so nothing could score with it: a model whose segments are all
  // left out (or that has none) writes no document.
  if (elements(exportResult->getClusters(KRO_CLUSTER_APPLICATION_ONLY)) == 0)
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_KERNEL, 3152, outputFileName);
  return KROMsg::combineRc(rc, copyRestInResult());
}

short KROSSegmentationModel::initResult() {
  // The parameters' result of a mining run is theirs: it is only let go.
  if (ownsExportResult) delete exportResult;
  exportResult = nullptr;
  // Ownership is set before the new result is made. If its constructor or a later step fails, the
  // object stays in exportResult and the next call deletes it.
  ownsExportResult = 1;
  short rc = 0;
  exportResult = new KRODClusteringResult(rc, resultName, outputFileName);
  if (rc < 0) return rc;
  exportResult->resultType = resultType;

  // Active fields go first and supplementary ones after, with an indicator at the same position
  // for each. Two active fields and one supplementary field give active, active, supplementary.
  const long nCont = elements(activeContFields), nSupplCont = elements(supplContFields);
  KROArray<KRONumericField*> numeric(nullptr, nCont + nSupplCont);
  KROArray<long> numericIndicators(0, nCont + nSupplCont);
  appendAll(numeric, activeContFields);
  appendAll(numeric, supplContFields);
  for (long i = 0; i < nCont + nSupplCont; ++i)
    numericIndicators.addAsLast(i < nCont ? KRODBasicDescrStatsResult::cvActive
                                          : KRODBasicDescrStatsResult::cvSupplementary);

  // One list mixes both kinds of discrete field, hence the base type KROField. The active fields
  // lead, discrete numeric before categorical, which is the order discreteList uses. Entry i of a
  // per-field list therefore belongs to discrete field i here; changing the order of the add calls
  // would assign values to the wrong fields.
  KROArray<KROField*> discrete(nullptr, 2);
  KROArray<long> discreteIndicators(0, 2);
  auto add = [&](const auto* fields, long indicator) {
    for (long i = 0; i < elements(fields); ++i) {
      discrete.addAsLast(fields->get(i));
      discreteIndicators.addAsLast(indicator);
    }
  };
  add(activeDiscNumFields, KRODBasicDescrStatsResult::cvActive);
  add(activeCatFields, KRODBasicDescrStatsResult::cvActive);
  add(supplDiscNumFields, KRODBasicDescrStatsResult::cvSupplementary);
  add(supplCatFields, KRODBasicDescrStatsResult::cvSupplementary);
  rc = exportResult->initialize(&numeric, &discrete, &numericIndicators, &discreteIndicators);
  if (rc < 0) return rc;
  exportResult->outlierTreatment = outlierTreatment;
  return exportResult->setAndManageCenterFields(calculateCenterFields());
}

// Works in two passes. The first makes a cluster for each segment that is kept; the second fills
// in Condorcet values and centers, pairing kept segments and clusters by position.
short KROSSegmentationModel::copySegmentsInResult(KRO_ClusterUseMode mode) {
  // Reset on each call and read later by copyRestInResult, which passes on the similarity matrix
  // only while this is still 0.
  segmentOmitted = 0;
  short rc = 0;
  std::vector<KROSSegment*> kept;
  for (long k = 0; k < elements(segments); ++k) {
    KROSSegment* segment = segments->get(k);
    if (segment == nullptr) continue;
    // In scoring mode 1 a segment counts as having members only if its count has changed: 40
    // before and 40 now is left out, 40 before and 45 now is kept. In other modes only a count of
    // 0 leaves it out.
    const bool leftOut = scoringMode == 1 ? segment->memberCount == segment->previousMemberCount
                                          : segment->memberCount == 0;
    if (leftOut) {
      segmentOmitted = 1;
      continue;
    }
    KROArray<KROContinuousStatistics*>* cont = nullptr;
    KROArray<KRODiscreteStatistics*>* disc = nullptr;
    // Fills both pointers with lists that this method must free. The two owners below do so at the
    // end of the iteration, and also on the failure return.
    segment->printDistributions(cont, disc);
    std::unique_ptr<KROArray<KROContinuousStatistics*>, void (*)(KROArray<KROContinuousStatistics*>*)>
        contOwner(cont, releaseWithElements<KROContinuousStatistics>);
    std::unique_ptr<KROArray<KRODiscreteStatistics*>, void (*)(KROArray<KRODiscreteStatistics*>*)>
        discOwner(disc, releaseWithElements<KRODiscreteStatistics>);
    // The name is the segment's index in the model, not the cluster's position in the result. If
    // segment 1 of three is left out, the clusters are named 0 and 2.
    const std::string name = std::to_string(static_cast<int>(k));
    // The cluster joins the result's lists, which release it; one that
    // could not be made has not joined them.
    auto* cluster = new KRODCluster(rc, name.c_str(), exportResult, cont, disc, mode);
    if (rc < 0) {
      exportResult->releaseFailedCluster(cluster);
      return rc;
    }
    // Added only once the cluster has been made, so kept[j] stays the source of cluster j.
    kept.push_back(segment);
  }

  const long nCat = elements(activeCatFields);
  const long nDisc = elements(activeDiscNumFields);
  const long nCont = elements(activeContFields);
  // Per-field Condorcet values: discrete numeric fields, then categorical.
  auto condorcetLists = [&](const KROSSegment* s) {
    // A null segment, or one without a Condorcet list, yields zeros of full length, so the global
    // values can be set even when there is no global segment.
    auto disc = discreteList<double>(s ? s->discreteNumericCondorcet : nullptr, nDisc,
                                     s ? s->categoricalCondorcet : nullptr, nCat, 0.0);
    auto cont = std::make_unique<KROArray<double>>(0.0, nCont);
    for (long i = 0; i < nCont; ++i)
      cont->addAsLast(s && s->continuousCondorcet ? s->continuousCondorcet->get(i) : 0.0);
    return std::make_pair(std::move(disc), std::move(cont));
  };
  {
    auto lists = condorcetLists(globalSegment);
    exportResult->setContFieldCondorcetValues(lists.second.get());
    exportResult->setDiscrFieldCondorcetValues(lists.first.get());
  }
  KROArray<KRODCluster*>* clusters = exportResult->getClusters(mode);
  // Pairing by position relies on the result having held no clusters before the first pass, which
  // initResult ensures by making a new one.
  for (std::size_t j = 0; j < kept.size(); ++j) {
    KRODCluster* cluster = clusters ? clusters->get(static_cast<long>(j)) : nullptr;
    if (cluster == nullptr) break;
    auto lists = condorcetLists(kept[j]);
    cluster->clusterValue = kept[j]->condorcetValue;
    cluster->setDiscrFieldCondorcetValues(lists.first.get());
    cluster->setContFieldCondorcetValues(lists.second.get());
    // The vector is owned here and freed after the setter returns. Its entries must follow the
    // order of the fields from calculateCenterFields.
    std::unique_ptr<KROArray<double>> center(calculateCenterVector(kept[j]));
    cluster->setCenterVector(center.get());
  }
  return rc;
}

short KROSSegmentationModel::copyRestInResult() {
  short rc = exportResult->setMiningSettings(miningSettings);
  if (rc < 0) return rc;
  // completeModel stores the loaded number of passes plus one. A stored count of 5 becomes
  // passNumber 6 there, and 5 is written again here.
  passNumber = passNumber - 1;
  rc = exportResult->setNbOfPasses(passNumber);
  if (rc < 0) return rc;
  // The matrix is handed over whole. With a segment left out, it would still have a row for a
  // segment that has no cluster, so it is then skipped.
  if (segmentOmitted == 0 && segmentSimilarityMatrix != nullptr) {
    std::unique_ptr<KROMatrix<double>> full(segmentSimilarityMatrix->convertToFullMatrix());
    if (full) {
      rc = exportResult->setClusterSimilarities(*full);
      if (rc < 0) return rc;
    }
  }
  exportResult->setContFieldDistanceUnits(contDistanceUnits);
  rc = exportResult->setDiscrFieldDistanceUnits(discDistanceUnits);

  const long nCat = elements(activeCatFields);
  const long nDisc = elements(activeDiscNumFields);
  // The discrete weights are merged into one list only when field weighting is on; otherwise null
  // is passed rather than a list of zeros, which would read as weights of 0.
  if (fieldWeighting == 1) {
    auto weights = discreteList<double>(discNumFieldWeights, nDisc, catFieldWeights, nCat, 0.0);
    exportResult->setDiscrFieldWeights(weights.get());
  } else {
    exportResult->setDiscrFieldWeights(nullptr);
  }
  exportResult->setContFieldWeights(contFieldWeights);
  // The same merge for the weighting types, where a missing half is filled with
  // KRO_WEIGHTING_NONE.
  if (valueWeighting == 1) {
    auto types = discreteList<KRO_WeightingType>(discNumWeightingTypes, nDisc, catWeightingTypes,
                                                 nCat, KRO_WEIGHTING_NONE);
    exportResult->setDiscrValueWeightingTypes(types.get());
  } else {
    exportResult->setDiscrValueWeightingTypes(nullptr);
  }
  exportResult->setContValueWeightingTypes(contWeightingTypes);
  exportResult->modelCondorcetValue = modelCondorcet;

  // The similarity matrices of the model file, lent to the result: one
  // entry per active discrete field, null where a field has none.
  if (catSimilarityMatrices != nullptr || discNumSimilarityMatrices != nullptr) {
    auto* tables = new KROArray<KRODSymmMatrix<double>*>(nullptr, nDisc + nCat);
    for (long i = 0; i < nDisc; ++i)
      tables->addAsLast(discNumSimilarityMatrices ? discNumSimilarityMatrices->get(i) : nullptr);
    for (long i = 0; i < nCat; ++i)
      tables->addAsLast(catSimilarityMatrices ? catSimilarityMatrices->get(i) : nullptr);
    exportResult->setSimilarityTables(tables, 0);
  }
  if (rc < 0) return rc;

  // The document replaces the file only when it is whole; a failure leaves
  // the file as it was.
  short written = 0;
  const short replaced = kroWriteFileAtomically(outputFileName, [&](std::ostream& out) {
    KROUXMLostream xml(out);
    written = exportResult->saveResultsXML(xml);
    return written >= 0;
  });
  // Tested before replaced because the callback returns false when writing the XML fails. The
  // writer's own code is returned in that case, and 2023 is kept for failures of the file itself.
  if (written < 0) return written;
  if (replaced != 0)
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, outputFileName);
  return KROMsg::combineRc(rc, written);
}

// Describes the axes of the center vectors: one entry per continuous field, one per discrete
// numeric field, then one per value of each categorical field. Two continuous fields, one discrete
// numeric field and a categorical field with 3 values give 6 entries. calculateCenterVector must
// produce its numbers in the same order.
KROArray<KRODNormalizedField*>* KROSSegmentationModel::calculateCenterFields() {
  const long nCont = elements(activeContFields);
  std::unique_ptr<KROArray<KRODNormalizedField*>, void (*)(KROArray<KRODNormalizedField*>*)>
      fields(new KROArray<KRODNormalizedField*>(nullptr, 2), releaseWithElements<KRODNormalizedField>);
  for (long i = 0; i < nCont; ++i) {
    const KROSContinuousNumericDistribution* d =
        globalSegment ? globalSegment->activeContinuous->get(i) : nullptr;
    auto f = std::make_unique<KRODNormalizedField>();
    f->setField(activeContFields->get(i));
    // Two points define the mapping, taken from the range over the whole model and not from one
    // cluster. A range of 20 to 60 gives 20 to 0.0 and 60 to 1.0.
    f->setNumMap(d ? d->minimum : 0.0, 0.0);
    f->setNumMap(d ? d->maximum : 0.0, 1.0);
    kroAppend(*fields, std::move(f));
  }
  for (long i = 0; i < elements(activeDiscNumFields); ++i) {
    const KRONumericField* field = activeDiscNumFields->get(i);
    std::unique_ptr<KROArray<double>> values(field ? field->getAllRealValues() : nullptr);
    double low = 0.0, high = 0.0;
    for (long v = 0; v < elements(values.get()); ++v) {
      const double x = values->get(v);
      // The first value sets both bounds, so the starting 0.0 does not count as a value. For -5
      // and -2 the range is -5 to -2, not -5 to 0. A field without values keeps 0.0 for both.
      if (v == 0 || x < low) low = x;
      if (v == 0 || x > high) high = x;
    }
    auto f = std::make_unique<KRODNormalizedField>();
    f->setField(field);
    f->setNumMap(low, 0.0);
    f->setNumMap(high, 1.0);
    kroAppend(*fields, std::move(f));
  }
  for (long i = 0; i < elements(activeCatFields); ++i) {
    const KROCategoricalField* field = activeCatFields->get(i);
    std::unique_ptr<KROArray<char*>, ReleaseTexts> values(field ? field->getAllStringValues()
                                                                : nullptr);
    // Each category gets an entry of its own, linked to that value; a categorical field without
    // values adds none.
    for (long v = 0; v < elements(values.get()); ++v) {
      auto f = std::make_unique<KRODNormalizedField>();
      f->setField(field);
      f->linkToCategory(values->get(v));
      kroAppend(*fields, std::move(f));
    }
  }
  // The caller takes over the list and its elements; until here the owner would have freed both.
  return fields.release();
}

// Returns a new list that the caller must free. Numeric entries are in the field's own units; the
// mapping to 0 through 1 is left to the center fields.
KROArray<double>* KROSSegmentationModel::calculateCenterVector(KROSSegment* segment) {
  auto center = std::make_unique<KROArray<double>>(0.0, 2);
  for (long i = 0; i < elements(activeContFields); ++i) {
    const KROSContinuousNumericDistribution* d =
        segment ? segment->activeContinuous->get(i) : nullptr;
    center->addAsLast(d ? d->getMean() : 0.0);
  }
  for (long i = 0; i < elements(activeDiscNumFields); ++i) {
    const KRONumericField* field = activeDiscNumFields->get(i);
    const KROSDiscreteNumericDistribution* d =
        segment ? segment->activeDiscreteNumeric->get(i) : nullptr;
    std::unique_ptr<KROArray<double>> values(field ? field->getAllRealValues() : nullptr);
    double weighted = 0.0, counts = 0.0;
    for (long v = 0; v < elements(values.get()); ++v) {
      // Frequencies are read by value index, so they must be in the same order as getAllRealValues
      // returns the values.
      const double c = d && d->frequencies ? static_cast<double>(d->frequencies->get(v)) : 0.0;
      weighted += c * values->get(v);
      counts += c;
    }
    // The mean weighted by frequency: values 1, 2, 3 with counts 2, 1, 1 give 7 / 4 = 1.75. With
    // no counts the entry is 0.0, which avoids dividing by zero and keeps the position filled.
    center->addAsLast(counts > 0.0 ? weighted / counts : 0.0);
  }
  for (long i = 0; i < elements(activeCatFields); ++i) {
    const KROCategoricalField* field = activeCatFields->get(i);
    const KROSDiscreteNonNumericDistribution* d =
        segment ? segment->activeCategorical->get(i) : nullptr;
    // This count must equal the number of texts from getAllStringValues, from which
    // calculateCenterFields makes its entries; otherwise later entries would shift against their
    // fields.
    const long n = field ? field->numberOfValues() : 0;
    const double total = d ? static_cast<double>(d->totalFrequency) : 0.0;
    for (long v = 0; v < n; ++v) {
      const double c = d && d->frequencies ? static_cast<double>(d->frequencies->get(v)) : 0.0;
      // The value's share of the segment, such as 3 of 12 giving 0.25. The divisor is
      // totalFrequency and not the sum of the counts read here, so the shares add up to 1 only
      // when the two agree.
      center->addAsLast(total > 0.0 ? c / total : 0.0);
    }
  }
  return center.release();
}
