/*
 * Builds, updates, scores, evaluates and merges one segment, which owns a distribution per field,
 * active and supplementary, for the categorical, discrete numeric and continuous kinds. The
 * constructors fill these arrays in field order, so an index means the same field in the
 * distributions, the field arrays, the weights and the Condorcet arrays. addMember and subMember
 * pass a record to active and supplementary distributions alike, while scoring and
 * calculateCondorcet read just the active ones. Both forms of scoreFor end in the template
 * scoreWith, so they share the same arithmetic. Construction, destruction and keepScoreSums raise
 * the model's scoreEpoch, by which scoring tables made earlier are known to be out of date.
 */
#include "cluster/KROSSegment.h"

#include <algorithm>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSRecordValues.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

// The record as the fields' current values.
struct FieldSource {
  // The arrays are borrowed by reference, so this source must not outlive the call that supplied
  // them; scoreFor makes it as a temporary for one scoreWith run.
  KROArray<KRONumericField*>& continuous;
  KROArray<KRONumericField*>& discreteNumeric;
  KROArray<KROCategoricalField*>& categorical;

  long categoricalCount() const { return categorical.numberOfElements(); }
  long discreteNumericCount() const { return discreteNumeric.numberOfElements(); }
  long continuousCount() const { return continuous.numberOfElements(); }
  short categoricalScore(KROSDiscreteNonNumericDistribution& d, long i, double& sim,
                         double& dis) const {
    KROCategoricalField* field = categorical.get(i);
    // A null field is passed on as not present (flag 0, index -2) instead of being skipped here,
    // so the distribution still decides through its return code whether the field counts. The
    // discrete numeric case below does the same.
    if (field == nullptr) return d.scoreIndex(0, -2, sim, dis, i);
    return d.score(*field, sim, dis, i);
  }
  short discreteNumericScore(KROSDiscreteNumericDistribution& d, long j, KROTriangularMatrix* m,
                             double& sim, double& dis) const {
    KRONumericField* field = discreteNumeric.get(j);
    if (field == nullptr) return d.scoreIndex(0, -2, sim, dis, m);
    return d.score(*field, sim, dis, m);
  }
  short continuousScore(KROSContinuousNumericDistribution& d, long c, double& sim,
                        double& dis) const {
    KRONumericField* field = continuous.get(c);
    // With the present flag at 0 the value 0.0 is a mere filler, not a reading of zero.
    if (field == nullptr) return d.scoreValue(0, 0.0, sim, dis, c);
    return d.score(*field, sim, dis, c);
  }
};

// The record as values taken once from the fields.
struct RecordSource {
  // Borrowed as well: the record has to stay alive and unchanged while a segment is scored from
  // it. As the fields are not read again, many segments can be scored from one reading.
  const KROSRecordValues& record;

  long categoricalCount() const { return static_cast<long>(record.categorical.size()); }
  long discreteNumericCount() const { return static_cast<long>(record.discreteNumeric.size()); }
  long continuousCount() const { return static_cast<long>(record.continuous.size()); }
  short categoricalScore(KROSDiscreteNonNumericDistribution& d, long i, double& sim,
                         double& dis) const {
    const KROSRecordValues::Index& v = record.categorical[static_cast<std::size_t>(i)];
    return d.scoreIndex(v.present, v.index, sim, dis, i);
  }
  short discreteNumericScore(KROSDiscreteNumericDistribution& d, long j, KROTriangularMatrix* m,
                             double& sim, double& dis) const {
    const KROSRecordValues::Index& v = record.discreteNumeric[static_cast<std::size_t>(j)];
    return d.scoreIndex(v.present, v.index, sim, dis, m);
  }
  short continuousScore(KROSContinuousNumericDistribution& d, long c, double& sim,
                        double& dis) const {
    const KROSRecordValues::Real& v = record.continuous[static_cast<std::size_t>(c)];
    // The record's own integrals entry for this field goes along by address, so integrals needs an
    // entry for each index of continuous. The field-based source has no such entry to hand over.
    return d.scoreValue(v.present, v.value, sim, dis, c,
                        &record.integrals[static_cast<std::size_t>(c)]);
  }
};

// Counts a null array as empty, so that loops and std::min bounds built on it simply do nothing
// for an array that does not exist.
template <class T>
long elements(const KROArray<T>* array) {
  return array != nullptr ? array->numberOfElements() : 0;
}

// The array owns its elements: they are deleted before the array that lists them. Null elements
// are harmless, since deleting a null pointer does nothing.
template <class T>
void releaseAll(KROArray<T*>* array) {
  if (array == nullptr) return;
  for (long i = 0; i < array->numberOfElements(); ++i) delete array->get(i);
  delete array;
}

// Releases the distribution and Condorcet arrays of a segment and nulls them
// (the destructor, and a constructor that an exception leaves).
void releaseArrays(KROSSegment& s) {
  // Also works on a half-built segment: makeArrays nulls the nine pointers before its first
  // allocation, and both releaseAll and delete accept null for the arrays that were not reached.
  releaseAll(s.activeDiscreteNumeric);
  releaseAll(s.activeCategorical);
  releaseAll(s.activeContinuous);
  releaseAll(s.supplementaryDiscreteNumeric);
  releaseAll(s.supplementaryCategorical);
  releaseAll(s.supplementaryContinuous);
  delete s.categoricalCondorcet;
  delete s.discreteNumericCondorcet;
  delete s.continuousCondorcet;
  s.activeDiscreteNumeric = nullptr;
  s.activeCategorical = nullptr;
  s.activeContinuous = nullptr;
  s.supplementaryDiscreteNumeric = nullptr;
  s.supplementaryCategorical = nullptr;
  s.supplementaryContinuous = nullptr;
  s.categoricalCondorcet = nullptr;
  s.discreteNumericCondorcet = nullptr;
  s.continuousCondorcet = nullptr;
}

// Gives -1.0 when the model supplies no units, the same value the supplementary distributions are
// built with, so a distribution meets one single marker for "no unit given".
double unitAt(const KROArray<double>* units, long i) {
  return units != nullptr ? units->get(i) : -1.0;
}

// The weight object of entry i when value weighting is on.
template <class W>
W* weightAt(const KROArray<W*>* weights, long i) {
  // Null when value weighting is off, because the constructors then leave the weight arrays null.
  // The callers turn that null into the 0 of the distribution's last argument and a real object
  // into 1.
  return weights != nullptr ? weights->get(i) : nullptr;
}

// A new distribution of a continuous field shaped after its statistics.
KROSContinuousNumericDistribution* shapedAfter(short& rc, KROSSegmentationModel* model,
                                               const KROContinuousStatistics& s,
                                               KROSContinuousNumericWeight* weight, double unit) {
  const int uses = weight != nullptr ? 1 : 0;
  // Explicit limits win when there is at least one of them. An absent or empty limit array falls
  // through to buckets of equal width, described by a count, a width and the outer limits.
  if (s.bucketLimits != nullptr && s.bucketLimits->numberOfElements() >= 1)
    return new KROSContinuousNumericDistribution(rc, model, s.bucketLimits, s.widthUnit, s.minimum,
                                                 s.maximum, weight, unit, uses);
  // The width is taken from bucket 1 and stands for the whole histogram: limits of 10.0 and 15.0
  // give 5.0. Both start at 0.0 so that the difference is defined even if the call leaves them as
  // they are.
  double low = 0.0, high = 0.0;
  s.getBucketLimits(1, low, high);
  return new KROSContinuousNumericDistribution(rc, model, s.nbBuckets, high - low, s.lowestLimit,
                                               s.highestLimit, s.minimum, s.maximum, weight, unit,
                                               uses);
}

}  // namespace

// Nulls the pointers first and allocates afterwards. The order matters because a failed allocation
// sends the constructor to releaseArrays, which would otherwise delete uninitialised pointers. The
// model pointer must be set and not null before this runs, as the epoch is raised through it.
void KROSSegment::makeArrays(long cat, long disc, long cont, long supplCat, long supplDisc,
                             long supplCont) {
  activeCategorical = nullptr;
  activeDiscreteNumeric = nullptr;
  activeContinuous = nullptr;
  supplementaryCategorical = nullptr;
  supplementaryDiscreteNumeric = nullptr;
  supplementaryContinuous = nullptr;
  categoricalCondorcet = nullptr;
  discreteNumericCondorcet = nullptr;
  continuousCondorcet = nullptr;
  ++model->scoreEpoch;  // a new segment: scoring tables made before do not know it
  activeCategorical = new KROArray<KROSDiscreteNonNumericDistribution*>(nullptr, cat);
  activeDiscreteNumeric = new KROArray<KROSDiscreteNumericDistribution*>(nullptr, disc);
  activeContinuous = new KROArray<KROSContinuousNumericDistribution*>(nullptr, cont);
  supplementaryCategorical = new KROArray<KROSDiscreteNonNumericDistribution*>(nullptr, supplCat);
  supplementaryDiscreteNumeric = new KROArray<KROSDiscreteNumericDistribution*>(nullptr, supplDisc);
  supplementaryContinuous = new KROArray<KROSContinuousNumericDistribution*>(nullptr, supplCont);
  // The Condorcet arrays are made for the active fields alone, as supplementary fields take no
  // part in the segment's value.
  categoricalCondorcet = new KROArray<double>(0.0, cat);
  discreteNumericCondorcet = new KROArray<double>(0.0, disc);
  continuousCondorcet = new KROArray<double>(0.0, cont);
}

// Makes a segment shaped after the fields, with memberCount at 0 and members still to come through
// addMember. rc becomes 0 once everything is built; a failure leaves by exception, after the
// arrays made so far are released, and rc is then not set here.
KROSSegment::KROSSegment(short& rc, KROArray<KRONumericField*>& cont,
                         KROArray<KRONumericField*>& disc, KROArray<KROCategoricalField*>& cat,
                         KROArray<KRONumericField*>& supplCont,
                         KROArray<KRONumericField*>& supplDisc,
                         KROArray<KROCategoricalField*>& supplCat, KROArray<double>* contUnits,
                         KROArray<double>* discUnits, KROSSegmentationModel* model_)
    : memberCount(0),
      previousMemberCount(0),
      scoreA(0.0),
      scoreB(0.0),
      condorcetSimilarity(0.0),
      condorcetTotal(0.0),
      condorcetValue(0.0),
      model(model_) {
  try {
    makeArrays(cat.numberOfElements(), disc.numberOfElements(), cont.numberOfElements(),
               supplCat.numberOfElements(), supplDisc.numberOfElements(),
               supplCont.numberOfElements());
    KROArray<KROSContinuousNumericWeight*>* contWeights = nullptr;
    KROArray<KROSDiscreteNumericWeight*>* discWeights = nullptr;
    KROArray<KROSDiscreteNonNumericWeight*>* catWeights = nullptr;
    // Without value weighting the three pointers stay null, and weightAt then yields a null weight
    // for each field below.
    if (model->valueWeighting == 1) model->getValueWeightings(contWeights, discWeights, catWeights);
    short code = 0;
    KRONumericField unnamed;  // stands in for a missing field: no cycle

    for (long i = 0; i < cat.numberOfElements(); ++i) {
      KROSDiscreteNonNumericWeight* w = weightAt(catWeights, i);
      // Distributions are appended strictly in field order, one for each index even where the
      // field itself is null. Later code depends on this: scoreWith and calculateCondorcet
      // dereference the active entries without a null check.
      activeCategorical->addAsLast(new KROSDiscreteNonNumericDistribution(code, model, w, w ? 1 : 0));
    }
    for (long i = 0; i < disc.numberOfElements(); ++i) {
      KROSDiscreteNumericWeight* w = weightAt(discWeights, i);
      KRONumericField* field = disc.get(i);
      activeDiscreteNumeric->addAsLast(new KROSDiscreteNumericDistribution(
          code, model, w, field ? *field : unnamed, unitAt(discUnits, i), w ? 1 : 0));
    }
    // A continuous field that is null or has no statistics takes the shape of this default object,
    // so its index is still filled and the later fields keep their positions.
    const KROContinuousStatistics noStatistics;
    for (long i = 0; i < cont.numberOfElements(); ++i) {
      const KRONumericField* field = cont.get(i);
      const KROContinuousStatistics* s = field ? field->continuousStatistics : nullptr;
      activeContinuous->addAsLast(shapedAfter(code, model, s ? *s : noStatistics,
                                              weightAt(contWeights, i), unitAt(contUnits, i)));
    }
    // Supplementary distributions get no weight object and no unit: they follow the members but do
    // not enter scores or Condorcet values.
    for (long i = 0; i < supplCat.numberOfElements(); ++i)
      supplementaryCategorical->addAsLast(
          new KROSDiscreteNonNumericDistribution(code, model, nullptr, 0));
    for (long i = 0; i < supplDisc.numberOfElements(); ++i) {
      KRONumericField* field = supplDisc.get(i);
      supplementaryDiscreteNumeric->addAsLast(new KROSDiscreteNumericDistribution(
          code, model, nullptr, field ? *field : unnamed, -1.0, 0));
    }
    for (long i = 0; i < supplCont.numberOfElements(); ++i) {
      const KRONumericField* field = supplCont.get(i);
      const KROContinuousStatistics* s = field ? field->continuousStatistics : nullptr;
      supplementaryContinuous->addAsLast(
          shapedAfter(code, model, s ? *s : noStatistics, nullptr, -1.0));
    }
  } catch (...) {
    releaseArrays(*this);  // the destructor does not run for a constructor that throws
    throw;
  }
  rc = 0;
}

// Makes a segment from statistics already gathered, so its distributions start from those instead
// of being shaped after fields. memberCount still starts at 0 and is not derived from the
// statistics. Failure is handled as in the other constructor.
KROSSegment::KROSSegment(short& rc, KROArray<KROContinuousStatistics*>& contStats,
                         KROArray<KRODiscreteStatistics*>& discStats,
                         KROArray<KRODiscreteStatistics*>& catStats,
                         KROArray<KROContinuousStatistics*>& supplContStats,
                         KROArray<KRODiscreteStatistics*>& supplDiscStats,
                         KROArray<KRODiscreteStatistics*>& supplCatStats,
                         KROArray<KRONumericField*>& discFields,
                         KROArray<KRONumericField*>& supplDiscFields, KROArray<double>* contUnits,
                         KROArray<double>* discUnits, KROSSegmentationModel* model_)
    : memberCount(0),
      previousMemberCount(0),
      scoreA(0.0),
      scoreB(0.0),
      condorcetSimilarity(0.0),
      condorcetTotal(0.0),
      condorcetValue(0.0),
      model(model_) {
  try {
    makeArrays(catStats.numberOfElements(), discStats.numberOfElements(),
               contStats.numberOfElements(), supplCatStats.numberOfElements(),
               supplDiscStats.numberOfElements(), supplContStats.numberOfElements());
    KROArray<KROSContinuousNumericWeight*>* contWeights = nullptr;
    KROArray<KROSDiscreteNumericWeight*>* discWeights = nullptr;
    KROArray<KROSDiscreteNonNumericWeight*>* catWeights = nullptr;
    if (model->valueWeighting == 1) model->getValueWeightings(contWeights, discWeights, catWeights);
    short code = 0;
    KRONumericField unnamed;
    KRODiscreteStatistics noCounts;
    KROContinuousStatistics noHistogram;

    for (long i = 0; i < catStats.numberOfElements(); ++i) {
      KROSDiscreteNonNumericWeight* w = weightAt(catWeights, i);
      KRODiscreteStatistics* s = catStats.get(i);
      activeCategorical->addAsLast(
          new KROSDiscreteNonNumericDistribution(code, model, w, s ? *s : noCounts, w ? 1 : 0));
    }
    for (long i = 0; i < discStats.numberOfElements(); ++i) {
      KROSDiscreteNumericWeight* w = weightAt(discWeights, i);
      KRODiscreteStatistics* s = discStats.get(i);
      // The loop is bounded by the statistics, so discFields has to line up with discStats index
      // for index; supplDiscFields and supplDiscStats are paired in the same way further down.
      KRONumericField* field = discFields.get(i);
      activeDiscreteNumeric->addAsLast(new KROSDiscreteNumericDistribution(
          code, model, w, s ? *s : noCounts, field ? *field : unnamed, unitAt(discUnits, i),
          w ? 1 : 0));
    }
    for (long i = 0; i < contStats.numberOfElements(); ++i) {
      KROSContinuousNumericWeight* w = weightAt(contWeights, i);
      KROContinuousStatistics* s = contStats.get(i);
      activeContinuous->addAsLast(new KROSContinuousNumericDistribution(
          code, model, w, s ? *s : noHistogram, unitAt(contUnits, i), w ? 1 : 0));
    }
    for (long i = 0; i < supplCatStats.numberOfElements(); ++i) {
      KRODiscreteStatistics* s = supplCatStats.get(i);
      supplementaryCategorical->addAsLast(
          new KROSDiscreteNonNumericDistribution(code, model, nullptr, s ? *s : noCounts, 0));
    }
    for (long i = 0; i < supplDiscStats.numberOfElements(); ++i) {
      KRODiscreteStatistics* s = supplDiscStats.get(i);
      KRONumericField* field = supplDiscFields.get(i);
      supplementaryDiscreteNumeric->addAsLast(new KROSDiscreteNumericDistribution(
          code, model, nullptr, s ? *s : noCounts, field ? *field : unnamed, -1.0, 0));
    }
    for (long i = 0; i < supplContStats.numberOfElements(); ++i) {
      KROContinuousStatistics* s = supplContStats.get(i);
      supplementaryContinuous->addAsLast(
          new KROSContinuousNumericDistribution(code, model, nullptr, s ? *s : noHistogram, -1.0, 0));
    }
  } catch (...) {
    releaseArrays(*this);  // the destructor does not run for a constructor that throws
    throw;
  }
  rc = 0;
}

// The epoch is raised because scoring tables keep the addresses of segments and distributions: a
// later object could be given the same address and look unchanged. The model is written to here,
// so it must outlive its segments.
KROSSegment::~KROSSegment() {
  ++model->scoreEpoch;
  releaseArrays(*this);
}

namespace {

// Runs op(distribution, field) for the pairs of a distribution array and a
// field array of one kind (null fields skipped); code is the last result.
template <class D, class F, class Op>
void eachPair(KROArray<D*>* distributions, KROArray<F*>& fields, short& code, Op op) {
  // Stops at the shorter side: 3 distributions and 2 fields run indexes 0 and 1. If no pair
  // qualifies, code keeps the value the caller gave it, which is how a segment without fields
  // reports 0.
  const long n = std::min(elements(distributions), fields.numberOfElements());
  for (long i = 0; i < n; ++i) {
    D* d = distributions->get(i);
    F* f = fields.get(i);
    if (d != nullptr && f != nullptr) code = op(*d, *f);
  }
}

}  // namespace

short KROSSegment::addMember(KROArray<KRONumericField*>& cont, KROArray<KRONumericField*>& disc,
                             KROArray<KROCategoricalField*>& cat,
                             KROArray<KRONumericField*>& supplCont,
                             KROArray<KRONumericField*>& supplDisc,
                             KROArray<KROCategoricalField*>& supplCat) {
  // One call counts one member, however many of its fields are null or missing. The fields are
  // read at their current values, so they must hold the record to be added.
  ++memberCount;
  short code = 0;
  auto addCat = [](KROSDiscreteNonNumericDistribution& d, KROCategoricalField& f) {
    return d.addMember(f);
  };
  auto addDisc = [](KROSDiscreteNumericDistribution& d, KRONumericField& f) {
    return d.addMember(f);
  };
  auto addCont = [](KROSContinuousNumericDistribution& d, KRONumericField& f) {
    return d.addMember(f);
  };
  eachPair(activeCategorical, cat, code, addCat);
  eachPair(activeDiscreteNumeric, disc, code, addDisc);
  eachPair(activeContinuous, cont, code, addCont);
  eachPair(supplementaryCategorical, supplCat, code, addCat);
  eachPair(supplementaryDiscreteNumeric, supplDisc, code, addDisc);
  eachPair(supplementaryContinuous, supplCont, code, addCont);
  return code;
}

short KROSSegment::subMember(KROArray<KRONumericField*>& cont, KROArray<KRONumericField*>& disc,
                             KROArray<KROCategoricalField*>& cat,
                             KROArray<KRONumericField*>& supplCont,
                             KROArray<KRONumericField*>& supplDisc,
                             KROArray<KROCategoricalField*>& supplCat) {
  // The mirror of addMember: the fields must hold the values with which the record was added, or
  // the frequencies will no longer match the members. The count goes down before any distribution
  // is asked.
  --memberCount;
  // Shared by reference among the three lambdas. eachPair has no early exit, so each lambda tests
  // this itself and passes the remaining pairs by once it is negative. Removals made before that
  // point are not undone.
  short failed = 0;
  // A negative code of a discrete distribution ends the removal.
  auto subCat = [&failed](KROSDiscreteNonNumericDistribution& d, KROCategoricalField& f) {
    if (failed >= 0) {
      const short c = d.subMember(f);
      if (c < 0) failed = c;
    }
    return failed;
  };
  auto subDisc = [&failed](KROSDiscreteNumericDistribution& d, KRONumericField& f) {
    if (failed >= 0) {
      const short c = d.subMember(f);
      if (c < 0) failed = c;
    }
    return failed;
  };
  auto subCont = [&failed](KROSContinuousNumericDistribution& d, KRONumericField& f) {
    // The result of a continuous distribution is not looked at, so it cannot end the removal; it
    // is merely skipped after a discrete one has failed.
    if (failed >= 0) d.subMember(f);
    return failed;
  };
  // Present because eachPair needs somewhere to put its last result. The method answers with
  // failed, which is 0 or the first negative code; positive codes are not reported.
  short code = 0;
  eachPair(activeCategorical, cat, code, subCat);
  eachPair(activeDiscreteNumeric, disc, code, subDisc);
  eachPair(activeContinuous, cont, code, subCont);
  eachPair(supplementaryCategorical, supplCat, code, subCat);
  eachPair(supplementaryDiscreteNumeric, supplDisc, code, subDisc);
  eachPair(supplementaryContinuous, supplCont, code, subCont);
  return failed;
}

// Adds up the active fields' contributions in a fixed order: categorical, discrete numeric,
// continuous. Floating point sums depend on order and grouping, and KROSScoreTables promises the
// same doubles, so a change to the order or to the expressions in take has to be made there too.
// Returns 0 when at least one field could be scored and 1 when none could, in which case a and b
// are 0.0.
template <class Source>
short KROSSegment::scoreWith(const Source& source, double& aOut, double& bOut, int& validOut) {
  // The sums are kept in locals (not behind the references, which the
  // compiler would have to store and reload after every call).
  double a = 0.0, b = 0.0;
  int anyValid = 0;
  const double t = model->similarityThreshold;
  KROArray<double>* contWeights = nullptr;
  KROArray<double>* discWeights = nullptr;
  KROArray<double>* catWeights = nullptr;
  const bool weighting = model->fieldWeighting == 1;
  if (weighting) model->getFieldWeightings(contWeights, discWeights, catWeights);
  auto take = [&](short code, double sim, double dis, const KROArray<double>* weights, long i) {
    // A field with a non-zero code adds nothing and does not make the record valid; its sim and
    // dis are not used.
    if (code != 0) return;
    anyValid = 1;
    // A weight of 1.0 covers both weighting switched off and a kind of field without a weight
    // array.
    const double w = (weighting && weights != nullptr) ? weights->get(i) : 1.0;
    b = b + w * sim;
    // With w = 2, sim = 3, dis = 1 and t = 0.5, b grows by 2 x 3 = 6 and a by 2 x (3 - 0.5 x 4) =
    // 2. A field thus raises a when its similarity exceeds the share t of sim + dis, and lowers it
    // when it falls below.
    a = a + w * (sim - t * (sim + dis));
  };
  double sim, dis;
  // Bounded by both sides, so surplus fields or surplus distributions are left out of the score.
  const long nCat = std::min(source.categoricalCount(), elements(activeCategorical));
  for (long i = 0; i < nCat; ++i) {
    const short code = source.categoricalScore(*activeCategorical->get(i), i, sim, dis);
    take(code, sim, dis, catWeights, i);
  }
  const long nDisc = std::min(source.discreteNumericCount(), elements(activeDiscreteNumeric));
  for (long j = 0; j < nDisc; ++j) {
    // The matrix is optional for the whole model; without the array a null matrix is passed to the
    // distribution.
    KROTriangularMatrix* m = model->distanceMatrices ? model->distanceMatrices->get(j) : nullptr;
    const short code = source.discreteNumericScore(*activeDiscreteNumeric->get(j), j, m, sim, dis);
    take(code, sim, dis, discWeights, j);
  }
  const long nCont = std::min(source.continuousCount(), elements(activeContinuous));
  for (long c = 0; c < nCont; ++c) {
    const short code = source.continuousScore(*activeContinuous->get(c), c, sim, dis);
    take(code, sim, dis, contWeights, c);
  }
  // Doubled once, after the last field, and b is left as it is: the single field of the example in
  // take ends with a = 4 and b = 6. The segment keeps the doubled value in scoreA, equal to what
  // the caller receives.
  a = a * 2.0;
  scoreA = a;
  scoreB = b;
  aOut = a;
  bOut = b;
  validOut = anyValid;
  return anyValid ? 0 : 1;
}

// Reads the fields' current values anew on each call, so scoring several segments this way repeats
// the reading for each of them.
short KROSSegment::scoreFor(KROArray<KRONumericField*>& cont, KROArray<KRONumericField*>& disc,
                            KROArray<KROCategoricalField*>& cat, double& a, double& b,
                            int& anyValid) {
  return scoreWith(FieldSource{cont, disc, cat}, a, b, anyValid);
}

// For scoring one record against several segments: the values were taken from the fields
// beforehand. The result goes through the same sums as the field-based form.
short KROSSegment::scoreFor(const KROSRecordValues& record, double& a, double& b, int& anyValid) {
  return scoreWith(RecordSource{record}, a, b, anyValid);
}

// Has the active distributions store their per-value sums ahead of scoring. Each discrete numeric
// one is given the very matrix that scoreWith and calculateCondorcet pass later, since sums kept
// for another matrix would not fit. The epoch goes up because the distributions change.
void KROSSegment::keepScoreSums() {
  ++model->scoreEpoch;
  for (long i = 0; i < elements(activeCategorical); ++i)
    activeCategorical->get(i)->keepScoreSums(i);
  for (long j = 0; j < elements(activeDiscreteNumeric); ++j)
    activeDiscreteNumeric->get(j)->keepScoreSums(
        model->distanceMatrices ? model->distanceMatrices->get(j) : nullptr);
  for (long c = 0; c < elements(activeContinuous); ++c) activeContinuous->get(c)->keepScoreSums();
}

// Scores the segment against its own members without needing the records: each value a field holds
// is scored once and multiplied by its frequency. If one value occurs twice with sim 3 and dis 1,
// and another once with sim 2 and dis 2, the field's similarity is 2 x 3 + 2 = 8, its total 2 x 4
// + 4 = 12, and its value 8 / 12, about 0.67.
double KROSSegment::calculateCondorcet(double& similarity, double& total) {
  KROArray<double>* contWeights = nullptr;
  KROArray<double>* discWeights = nullptr;
  KROArray<double>* catWeights = nullptr;
  const bool weighting = model->fieldWeighting == 1;
  if (weighting) model->getFieldWeightings(contWeights, discWeights, catWeights);
  // Weighs a field's two sums, stores its value and adds them to the pass.
  auto finish = [&](double fieldSim, double fieldTotal, const KROArray<double>* weights, long i,
                    KROArray<double>* values, double& passSim, double& passTotal) {
    // The weight multiplies both sums, so a positive weight leaves the field's own ratio as it
    // was, apart from rounding, and acts on the segment's totals. A weight of 0 makes the total 0,
    // and the field's value then becomes 1.0.
    if (weighting) {
      const double w = weights != nullptr ? weights->get(i) : 1.0;
      fieldSim *= w;
      fieldTotal *= w;
    }
    // A field whose total is not positive has nothing to compare and gets 1.0. It adds no positive
    // amount to the pass total either.
    values->replaceAtPosition(i, fieldTotal > 0.0 ? fieldSim / fieldTotal : 1.0);
    passSim += fieldSim;
    passTotal += fieldTotal;
  };

  double catSim = 0.0, catTotal = 0.0;
  // The field count comes from the model's active fields, as no record is handed in.
  const long nCat = std::min(elements(model->activeCatFields), elements(activeCategorical));
  for (long i = 0; i < nCat; ++i) {
    KROSDiscreteNonNumericDistribution* d = activeCategorical->get(i);
    const long n = d->numberOfValueSlots();
    if (n == 0) break;  // this field and the later ones keep their values
    // A value of count 0 adds exactly 0.0; scoreIndex reads the per-value
    // sums the distribution keeps (the same doubles as calcScoreValue over
    // its n slots).
    double fieldSim = 0.0, fieldTotal = 0.0;
    for (long v = 0; v < n; ++v) {
      const long count = d->frequencies->get(v);
      if (count == 0) continue;
      const double c = static_cast<double>(count);
      // Both start at 0.0, so a call that leaves them untouched adds nothing to the field's sums.
      double s = 0.0, dis = 0.0;
      d->scoreIndex(1, v, s, dis, i);
      fieldSim += c * s;
      fieldTotal += c * (s + dis);
    }
    finish(fieldSim, fieldTotal, catWeights, i, categoricalCondorcet, catSim, catTotal);
  }

  double discSim = 0.0, discTotal = 0.0;
  const long nDisc =
      std::min(elements(model->activeDiscNumFields), elements(activeDiscreteNumeric));
  for (long j = 0; j < nDisc; ++j) {
    KROSDiscreteNumericDistribution* d = activeDiscreteNumeric->get(j);
    const long n = d->numberOfValueSlots();
    // As in the categorical pass, a field without value slots ends this kind's pass; the
    // continuous pass still runs.
    if (n == 0) break;
    const KROTriangularMatrix* m =
        model->distanceMatrices ? model->distanceMatrices->get(j) : nullptr;
    double fieldSim = 0.0, fieldTotal = 0.0;
    for (long v = 0; v < n; ++v) {
      const long count = d->frequencies->get(v);
      if (count == 0) continue;
      const double c = static_cast<double>(count);
      double s = 0.0, dis = 0.0;
      d->scoreIndex(1, v, s, dis, m);
      fieldSim += c * s;
      fieldTotal += c * (s + dis);
    }
    finish(fieldSim, fieldTotal, discWeights, j, discreteNumericCondorcet, discSim, discTotal);
  }

  double contSim = 0.0, contTotal = 0.0;
  const long nCont = std::min(elements(model->activeContFields), elements(activeContinuous));
  for (long c = 0; c < nCont; ++c) {
    KROSContinuousNumericDistribution* d = activeContinuous->get(c);
    double fieldSim = 0.0, fieldTotal = 0.0;
    // The upper bound is inclusive and the model shifts both ends: with 10 buckets, a first bucket
    // of 0 and 1 extra, indexes 0 to 11 are visited; with a first bucket of 1 and no extra, 1 to
    // 10.
    const long last = model->extraScoreBuckets + d->nbBuckets;
    for (long b = model->firstScoreBucket; b <= last; ++b) {
      const long f = d->getFrequency(b);
      // Skipping empty buckets also keeps the division below from dividing by zero.
      if (f <= 0) continue;
      const double frequency = static_cast<double>(f);
      double s = 0.0, dis = 0.0;
      // Single values are not kept in a histogram, so the bucket's mean stands for its members: 4
      // members with a sum of 50 are scored once at 12.5, and the result counts four times.
      d->calcScoreValue(d->getValuesSum(b) / frequency, s, dis, c);
      fieldSim += frequency * s;
      fieldTotal += frequency * (s + dis);
    }
    finish(fieldSim, fieldTotal, contWeights, c, continuousCondorcet, contSim, contTotal);
  }

  // The sums are added before dividing, so the segment's value is not the average of the field
  // values: fields with a larger total weigh more.
  condorcetSimilarity = catSim + discSim + contSim;
  condorcetTotal = catTotal + discTotal + contTotal;
  // Unlike a single field, a segment with a total of 0 gets 0.0, not 1.0.
  condorcetValue = condorcetTotal != 0.0 ? condorcetSimilarity / condorcetTotal : 0.0;
  similarity = condorcetSimilarity;
  total = condorcetTotal;
  return condorcetValue;
}

// Remembers the present member count as the previous one and clears the scores and Condorcet sums.
// memberCount, the distributions and the per-field Condorcet arrays stay as they are, so the
// scoring tables remain usable and the epoch is not raised.
short KROSSegment::resetCounts() {
  previousMemberCount = memberCount;
  scoreA = scoreB = 0.0;
  condorcetSimilarity = condorcetTotal = condorcetValue = 0.0;
  return 0;
}

// Hands out the segment's own arrays, not copies. They remain the segment's property and become
// invalid with it, so the caller must not delete them.
short KROSSegment::getDistributions(KROArray<KROSContinuousNumericDistribution*>*& cont,
                                    KROArray<KROSDiscreteNumericDistribution*>*& disc,
                                    KROArray<KROSDiscreteNonNumericDistribution*>*& cat,
                                    KROArray<KROSContinuousNumericDistribution*>*& supplCont,
                                    KROArray<KROSDiscreteNumericDistribution*>*& supplDisc,
                                    KROArray<KROSDiscreteNonNumericDistribution*>*& supplCat) {
  cont = activeContinuous;
  disc = activeDiscreteNumeric;
  cat = activeCategorical;
  supplCont = supplementaryContinuous;
  supplDisc = supplementaryDiscreteNumeric;
  supplCat = supplementaryCategorical;
  return 0;
}

namespace {

template <class S, class D>
void copyStatistics(const KROArray<D*>* from, KROArray<S*>& to) {
  for (long i = 0; i < elements(from); ++i) {
    const D* d = from->get(i);
    // Builds a separate statistics object from the distribution. A null distribution is carried
    // over as null, so positions in the result still match the source.
    to.addAsLast(d != nullptr ? new S(*d) : nullptr);
  }
}

}  // namespace

// Despite its name it returns copies and prints nothing. The two arrays and the objects in them
// are new and are not kept by the segment, so releasing them falls to the caller.
short KROSSegment::printDistributions(KROArray<KROContinuousStatistics*>*& continuous,
                                      KROArray<KRODiscreteStatistics*>*& discrete) {
  continuous = new KROArray<KROContinuousStatistics*>(
      nullptr, elements(activeContinuous) + elements(supplementaryContinuous));
  copyStatistics(activeContinuous, *continuous);
  copyStatistics(supplementaryContinuous, *continuous);
  discrete = new KROArray<KRODiscreteStatistics*>(
      nullptr, elements(activeDiscreteNumeric) + elements(activeCategorical) +
                   elements(supplementaryDiscreteNumeric) + elements(supplementaryCategorical));
  // The order of these calls is the layout a reader has to rely on, as nothing in the result marks
  // where a group starts. With 2 active discrete numeric and 3 active categorical fields, the
  // supplementary discrete numeric ones begin at index 5.
  copyStatistics(activeDiscreteNumeric, *discrete);
  copyStatistics(activeCategorical, *discrete);
  copyStatistics(supplementaryDiscreteNumeric, *discrete);
  copyStatistics(supplementaryCategorical, *discrete);
  return 0;
}

namespace {

// Merges by index, so both arrays must list the same fields in the same order. Surplus entries of
// the longer array and pairs with a null side are passed over.
template <class D>
void mergePairs(KROArray<D*>* into, const KROArray<D*>* from) {
  const long n = std::min(elements(into), elements(from));
  for (long i = 0; i < n; ++i) {
    D* d = into->get(i);
    const D* o = from->get(i);
    if (d != nullptr && o != nullptr) d->mergeWith(*o);
  }
}

}  // namespace

void KROSSegment::mergeSegments(KROSSegment* other) {
  // Merging a segment with itself would count its members twice, so that case and a null segment
  // change nothing.
  if (other == nullptr || other == this) return;
  // other is read, not emptied or deleted; its owner still has to dispose of it. The scores and
  // Condorcet values of this segment are not worked out again here, so they describe the state
  // before the merge until the next calculation.
  memberCount += other->memberCount;
  previousMemberCount += other->previousMemberCount;
  mergePairs(activeCategorical, other->activeCategorical);
  mergePairs(supplementaryCategorical, other->supplementaryCategorical);
  mergePairs(activeDiscreteNumeric, other->activeDiscreteNumeric);
  mergePairs(supplementaryDiscreteNumeric, other->supplementaryDiscreteNumeric);
  mergePairs(activeContinuous, other->activeContinuous);
  mergePairs(supplementaryContinuous, other->supplementaryContinuous);
}
