// Measures scoring records against a clustering model: every record is
// scored against every segment and the best one kept, as the scoring entry
// point does. Two model sizes, 10 segments x 10 fields and 100 segments x
// 100 fields (a third each categorical, discrete numeric and continuous,
// information value weighting on every field), and two ways to read the
// record: the values taken once per record (the scoring path) and every
// field asked again by every segment. Reports records per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSRecordValues.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/KROTriangularMatrix.h"
#include "cluster/kroDemogrCluster.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"

namespace {

const int kCategories = 8;
const int kNumbers = 20;
// Inner buckets of a continuous field, each 10 wide from 0 to 100. The generated document adds one
// slot on either side of them.
const int kBuckets = 10;
const int kMembers = 60;   // records put into each segment
const int kRecords = 512;  // distinct records scored in turn

// A deterministic stream of small numbers.
struct Draw {
  // Carries the whole sequence: two streams with the same start give the same numbers, and one
  // extra call anywhere shifts everything drawn later.
  unsigned long state;
  int next(int n) {
    state = state * 6364136223846793005UL + 1442695040888963407UL;
    // Takes the upper bits, because the low bits of such a multiply-and-add sequence repeat after
    // short periods. The remainder gives 0 to n - 1, so n must be positive.
    return static_cast<int>((state >> 33) % static_cast<unsigned long>(n));
  }
};

// One value per active field, in the order of the model's field lists. The category pointers point
// into Model::texts, so a record must not outlive its Model.
struct Record {
  std::vector<const char*> categories;
  std::vector<double> numbers;
  std::vector<double> reals;
};

// Builds a weighted model directly through the cluster classes, without a document. The fields
// double as the input slots: set() writes a record into them, and both addMember and best() work
// from what they currently hold.
class Model {
 public:
  Model(int segmentCount, int fieldCount) : model(rc, KRO_USE_APPLICATION) {
    // The remainder of the division goes to the continuous fields: 10 fields split into 3, 3 and
    // 4, and 100 into 33, 33 and 34.
    const int cat = fieldCount / 3, disc = fieldCount / 3, cont = fieldCount - cat - disc;
    // All texts are in place before record() takes their c_str(). Adding one later could move the
    // strings and leave the stored pointers dangling.
    for (int v = 0; v < kCategories; ++v) texts.push_back("value" + std::to_string(v));
    model.activeCatFields = new KROArray<KROCategoricalField*>(nullptr, cat);
    model.activeDiscNumFields = new KROArray<KRONumericField*>(nullptr, disc);
    model.activeContFields = new KROArray<KRONumericField*>(nullptr, cont);
    model.contDistanceUnits = new KROArray<double>(0.0, cont);
    model.discDistanceUnits = new KROArray<double>(0.0, disc);
    model.distanceMatrices = new KROArray<KROTriangularMatrix*>(nullptr, disc);
    model.outlierTreatment = 1;
    model.firstScoreBucket = 1;
    // The values 0 to 19 in ascending order serve both as the range of every discrete numeric
    // field and as the input of its distance matrix.
    KROArray<double> numbers(0.0, kNumbers);
    for (int v = 0; v < kNumbers; ++v) numbers.addAsLast(v);
    for (int i = 0; i < cat; ++i) {
      auto* f =
          new KROCategoricalField(("c" + std::to_string(i)).c_str(), 10, KRO_FIELD_CATEGORICAL);
      f->allValuesValid = 0;
      // Goes through the categories in the order of texts, asking for the index after each value
      // is set. The returned index itself is not used.
      for (const std::string& t : texts) {
        f->setValue(t.c_str());
        f->getIndexValue();
      }
      // The unique_ptr owns the field, while the model's list gets the plain pointer to the same
      // object.
      cats.emplace_back(f);
      model.activeCatFields->addAsLast(f);
    }
    for (int i = 0; i < disc; ++i) {
      auto* f =
          new KRONumericField(("d" + std::to_string(i)).c_str(), 10, KRO_FIELD_DISCRETE_NUMERIC);
      f->allValuesValid = 0;
      f->setValueRange(&numbers);
      nums.emplace_back(f);
      model.activeDiscNumFields->addAsLast(f);
      // The same 2.0 goes into the distance matrix below and into the weights in buildWeights, so
      // a change has to be made in all three places.
      model.discDistanceUnits->addAsLast(2.0);
      model.distanceMatrices->addAsLast(
          new KROTriangularMatrix(numbers.array(), kNumbers, 0.0, 2.0));
    }
    for (int i = 0; i < cont; ++i) {
      auto* f = new KRONumericField(("r" + std::to_string(i)).c_str(), 10, KRO_FIELD_CONTINUOUS);
      f->allValuesValid = 0;
      // Ten buckets of width 10 cover 0 to 100. The values from record() end at 89 + 9.95 = 98.95,
      // so none falls outside these limits.
      f->continuousStatistics =
          new KROContinuousStatistics(kBuckets, 10.0, 0.0, 100.0, KRO_WIDTH_ABSOLUTE);
      nums.emplace_back(f);
      model.activeContFields->addAsLast(f);
      // This 8.0 appears again as the unit of the continuous weights in buildWeights. Keep the two
      // equal.
      model.contDistanceUnits->addAsLast(8.0);
    }
    // Runs after the loop, when every continuous field has its statistics and its distance unit in
    // the lists.
    model.calculateActiveContIntegralTables();

    // Every record of the data counted once over all segments gives the
    // statistics of the value weights.
    Draw draw{17};
    // The members are drawn up front and kept because they are used twice: once together for the
    // value weights and once segment by segment.
    std::vector<std::vector<Record>> members(segmentCount);
    for (int s = 0; s < segmentCount; ++s)
      for (int k = 0; k < kMembers; ++k) members[s].push_back(record(draw, s));
    // Comes before the segments are created, so the weights exist and weighting is switched on
    // when the first segment is constructed with this model.
    buildWeights(members);
    for (int s = 0; s < segmentCount; ++s) {
      short code = 0;
      auto* segment = new KROSSegment(code, *model.activeContFields, *model.activeDiscNumFields,
                                      *model.activeCatFields, *model.supplContFields,
                                      *model.supplDiscNumFields, *model.supplCatFields,
                                      model.contDistanceUnits, model.discDistanceUnits, &model);
      model.segments->addAsLast(segment);
      for (const Record& r : members[s]) {
        set(r);
        // addMember receives the field lists and no record, so set(r) must come directly before
        // it. Without that, the previous record would be counted again.
        segment->addMember(*model.activeContFields, *model.activeDiscNumFields,
                           *model.activeCatFields, *model.supplContFields,
                           *model.supplDiscNumFields, *model.supplCatFields);
      }
      // Called after the last addMember, when the segment is complete.
      segment->keepScoreSums();
    }
    // Continues the same stream, so the scored records are new draws rather than the members
    // themselves. Changing kMembers therefore changes these records too.
    for (int i = 0; i < kRecords; ++i) records.push_back(record(draw, draw.next(segmentCount)));
    // Sized once here for the three field counts, ahead of the take() calls that best() makes for
    // each record.
    model.currentRecord.reserve(cat, disc, cont);
  }

  // A record leaning towards segment s.
  Record record(Draw& draw, int s) {
    Record r;
    // Two times in three the category is the segment's own, s % 8; otherwise a random offset is
    // added, which may be 0. The own category thus comes up with probability 2/3 + 1/24, about 71
    // percent. Segments 8 apart lean towards the same text.
    for (size_t i = 0; i < cats.size(); ++i)
      r.categories.push_back(
          texts[(s + (draw.next(3) == 0 ? draw.next(kCategories) : 0)) % kCategories].c_str());
    // Five neighbouring values starting at 3 * s, wrapped at 20. Segment 7 starts at 21 and so
    // draws from 1 to 5.
    for (long i = 0; i < model.activeDiscNumFields->numberOfElements(); ++i)
      r.numbers.push_back((s * 3 + draw.next(5)) % kNumbers);
    // A window just under 10 wide whose start depends on the segment: for s = 20 it is 140 % 90 =
    // 50, giving 50 to 59.95.
    for (long i = 0; i < model.activeContFields->numberOfElements(); ++i)
      r.reals.push_back((s * 7 % 90) + draw.next(200) * 0.05);
    return r;
  }

  // Overwrites the current value of every active field, so nothing of the previous record remains.
  // The record must come from the same Model, since values and fields are matched by position.
  void set(const Record& r) {
    for (size_t i = 0; i < cats.size(); ++i) cats[i]->setValue(r.categories[i]);
    for (size_t i = 0; i < r.numbers.size(); ++i) {
      KRONumericField* f = model.activeDiscNumFields->get(static_cast<long>(i));
      f->value = r.numbers[i];
      // The value is written straight into the member, so the valid flag has to be set along with
      // it; it may still describe an earlier value.
      f->valid = 1;
    }
    for (size_t i = 0; i < r.reals.size(); ++i) {
      KRONumericField* f = model.activeContFields->get(static_cast<long>(i));
      f->value = r.reals[i];
      f->valid = 1;
    }
  }

  // Counts the members of all segments into one temporary segment and derives each field's weight
  // from that segment's distribution. It uses the fields as scratch space, leaving the last
  // member's values in them.
  void buildWeights(const std::vector<std::vector<Record>>& members) {
    short code = 0;
    KROSSegment all(code, *model.activeContFields, *model.activeDiscNumFields,
                    *model.activeCatFields, *model.supplContFields, *model.supplDiscNumFields,
                    *model.supplCatFields, model.contDistanceUnits, model.discDistanceUnits,
                    &model);
    for (const auto& segment : members)
      for (const Record& r : segment) {
        set(r);
        all.addMember(*model.activeContFields, *model.activeDiscNumFields, *model.activeCatFields,
                      *model.supplContFields, *model.supplDiscNumFields, *model.supplCatFields);
      }
    const long cat = model.activeCatFields->numberOfElements();
    const long disc = model.activeDiscNumFields->numberOfElements();
    const long cont = model.activeContFields->numberOfElements();
    model.catValueWeights = new KROArray<KROSDiscreteNonNumericWeight*>(nullptr, cat);
    model.discNumValueWeights = new KROArray<KROSDiscreteNumericWeight*>(nullptr, disc);
    model.contValueWeights = new KROArray<KROSContinuousNumericWeight*>(nullptr, cont);
    // The weights are appended in field order, so position i in each weight list belongs to field
    // i of the matching field list.
    for (long i = 0; i < cat; ++i)
      model.catValueWeights->addAsLast(new KROSDiscreteNonNumericWeight(
          &model, *all.activeCategorical->get(i), KRO_WEIGHTING_INFO, i));
    for (long i = 0; i < disc; ++i)
      model.discNumValueWeights->addAsLast(new KROSDiscreteNumericWeight(
          &model, 2.0, *all.activeDiscreteNumeric->get(i), *model.activeDiscNumFields->get(i),
          KRO_WEIGHTING_INFO, model.distanceMatrices->get(i)));
    for (long i = 0; i < cont; ++i)
      model.contValueWeights->addAsLast(new KROSContinuousNumericWeight(
          &model, 8.0, *all.activeContinuous->get(i), KRO_WEIGHTING_INFO, i, 1, 0));
    // Switched on last, when the three weight lists are filled. The counting above runs before
    // this assignment.
    model.valueWeighting = 1;
  }

  // The index of the best segment of the current record.
  long best(bool takeOnce) {
    // take() reads the fields, so it must follow set(). With the flag off, currentRecord is left
    // alone and each segment is handed the field lists instead.
    if (takeOnce)
      model.currentRecord.take(model.activeContFields, model.activeDiscNumFields,
                               model.activeCatFields);
    long id = -1;
    double bestA = 0.0;
    for (long k = 0; k < model.segments->numberOfElements(); ++k) {
      double a, b;
      int valid;
      KROSSegment* s = model.segments->get(k);
      if (takeOnce)
        s->scoreFor(model.currentRecord, a, b, valid);
      else
        s->scoreFor(*model.activeContFields, *model.activeDiscNumFields, *model.activeCatFields, a,
                    b, valid);
      // The id < 0 test accepts the first segment whatever its score. With >=, a tie goes to the
      // later segment: scores 3, 5, 5 give index 2. Without segments the result stays -1.
      if (id < 0 || a >= bestA) {
        id = k;
        bestA = a;
      }
    }
    return id;
  }

  // Declared before model because members are initialised in this order and the model's
  // constructor is given rc. As the last member, model is also destroyed first, while the fields
  // its lists point to still exist.
  short rc = 0;
  std::vector<std::string> texts;
  std::vector<std::unique_ptr<KROCategoricalField>> cats;
  std::vector<std::unique_ptr<KRONumericField>> nums;
  std::vector<Record> records;
  KROSSegmentationModel model;
};

// Builds the model outside the timed loop. Each iteration then covers set() and best() for one
// record, so the cost of writing the fields is part of the result for both reading methods.
void scoreRecords(benchmark::State& state, bool takeOnce) {
  Model m(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  size_t i = 0;
  for (auto _ : state) {
    m.set(m.records[i]);
    // Makes the winning index count as used, so that the compiler cannot drop the scoring.
    benchmark::DoNotOptimize(m.best(takeOnce));
    // Wraps after the last of the 512 records, so any number of iterations can run on the prepared
    // set.
    i = (i + 1) % m.records.size();
  }
  state.SetItemsProcessed(state.iterations());
  // kIsRate makes the library divide the iteration count by the measured time.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A ClusteringModel document of segmentCount clusters over fieldCount
// fields (a third each categorical, discrete numeric and continuous, with
// information value weighting), each cluster leaning towards its own
// values, as a model converted from a mining run would be: every cluster
// holds about kMembers members per field, and ModelStats holds their sums.
std::string modelDocument(int segmentCount, int fieldCount) {
  const int cat = fieldCount / 3, disc = fieldCount / 3;
  // The ten buckets plus one slot for values below 0 and one for values from 100 up, 12 in all.
  const int slots = kBuckets + 2;
  Draw draw{29};
  auto name = [](char kind, int i) { return std::string(1, kind) + std::to_string(i); };
  // Gives every slot 0 to total / n members and the leaning slot total / 2 more. For n = 8 and
  // total = 60 that is 0 to 7 each, and 30 to 37 for the leaning one. The sum is near 60 but not
  // fixed, and never below 30, so no distribution is empty.
  auto draws = [&](int n, int lean, int total) {
    std::vector<long> c;
    for (int v = 0; v < n; ++v)
      c.push_back((v == lean % n ? total / 2 : 0) + draw.next(total / n + 1));
    return c;
  };
  auto ints = [](const std::vector<long>& values) {
    std::string a = "<Array n=\"" + std::to_string(values.size()) + "\" type=\"int\">";
    for (long v : values) a += " " + std::to_string(v);
    return a + "</Array>";
  };
  auto reals = [](const std::vector<double>& values) {
    std::string a = "<Array n=\"" + std::to_string(values.size()) + "\" type=\"real\">";
    // std::to_string writes six decimals. The sums passed in are whole numbers, so nothing is lost
    // here.
    for (double v : values) a += " " + std::to_string(v);
    return a + "</Array>";
  };
  auto total = [](const std::vector<long>& c) {
    long t = 0;
    for (long v : c) t += v;
    return t;
  };
  // Slot frequencies, value sums and square sums, every member at its
  // slot's middle (5 below and above the outer limits for the outer slots).
  auto contArrays = [&](const std::vector<long>& c) {
    std::vector<double> sums, squares;
    for (int b = 0; b < slots; ++b) {
      // Slot 0 gives -5, slot 1 gives 5 and slot 11 gives 105. Three members in slot 2 have the
      // middle 15, hence a sum of 45 and a square sum of 675.
      const double mid = b * 10.0 - 5.0;
      sums.push_back(static_cast<double>(c[b]) * mid);
      squares.push_back(static_cast<double>(c[b]) * mid * mid);
    }
    return ints(c) + reals(sums) + reals(squares);
  };
  // Meaningful for discrete fields. A continuous index would get kNumbers as well, so callers
  // check i < cat + disc first.
  auto valueCount = [&](int i) { return i >= cat ? kNumbers : kCategories; };

  // counts[s][i]: cluster s, field i (discrete fields first, then continuous).
  std::vector<std::vector<std::vector<long>>> counts(segmentCount);
  // The totals per field start at zero with the same length as the cluster counts, so that both
  // can be added slot by slot.
  std::vector<std::vector<long>> all(static_cast<std::size_t>(fieldCount));
  for (int i = 0; i < fieldCount; ++i)
    all[i].assign(static_cast<std::size_t>(i < cat + disc ? valueCount(i) : slots), 0);
  for (int s = 0; s < segmentCount; ++s)
    for (int i = 0; i < fieldCount; ++i) {
      // The discrete lean wraps at the field's value count: cluster 13 leans to category 5 and
      // number 13. The continuous lean starts at slot 1 and stays within the ten inner buckets, so
      // cluster 0 leans to [0, 10) and cluster 9 to [90, 100).
      counts[s].push_back(i < cat + disc ? draws(valueCount(i), s, kMembers)
                                         : draws(slots, 1 + s % kBuckets, kMembers));
      // Adding up while drawing keeps the model statistics equal to the sum of the clusters, field
      // by field and slot by slot.
      for (std::size_t v = 0; v < all[i].size(); ++v) all[i][v] += counts[s][i][v];
    }

  // Each string collects one part of the document. The loops below append to them in the same
  // field order, and the return statement joins them.
  std::string dict, schema, stats, fields, clusters;
  auto fieldName = [&](int i) {
    // Numbering restarts for each kind: with 10 fields, index 4 is d1 and index 6 is r0.
    return i < cat ? name('c', i) : i < cat + disc ? name('d', i - cat) : name('r', i - cat - disc);
  };
  for (int i = 0; i < cat + disc; ++i) {
    const bool numeric = i >= cat;
    const std::string f = fieldName(i);
    dict += "<DataField name=\"" + f + "\" optype=\"categorical\"" +
            (numeric ? " x-isNumeric=\"1\">" : ">");
    // The values are listed in the order in which the counts were drawn, so entry v of each count
    // array belongs to the v-th value. The category texts must stay the same as those the scoring
    // rows use.
    for (int v = 0; v < valueCount(i); ++v)
      dict += "<Value value=\"" + (numeric ? std::to_string(v) : "value" + std::to_string(v)) + "\"/>";
    dict += "</DataField>";
    schema += "<MiningField name=\"" + f + "\"/>";
    stats += "<UnivariateStats field=\"" + f + "\"><Counts totalFreq=\"" +
             std::to_string(total(all[i])) + "\"/><DiscrStats>" + ints(all[i]) +
             "</DiscrStats></UnivariateStats>";
    fields += "<ClusteringField field=\"" + f + "\"" + (numeric ? " similarityScale=\"2\"" : "") +
              " x-weightingType=\"info\"/>";
  }
  // The intervals must match the slots in number and order: one open below 0, ten of width 10
  // closed on the left, and one from 100 up. A value of exactly 10 belongs to [10, 20).
  std::string intervals = "<Interval closure=\"openOpen\" rightMargin=\"0\"/>";
  for (int b = 0; b < kBuckets; ++b)
    intervals += "<Interval closure=\"closedOpen\" leftMargin=\"" + std::to_string(b * 10) +
                 "\" rightMargin=\"" + std::to_string(b * 10 + 10) + "\"/>";
  intervals += "<Interval closure=\"closedOpen\" leftMargin=\"100\"/>";
  for (int i = cat + disc; i < fieldCount; ++i) {
    const std::string f = fieldName(i);
    dict += "<DataField name=\"" + f + "\" optype=\"continuous\"/>";
    schema += "<MiningField name=\"" + f + "\" outliers=\"asExtremeValues\"/>";
    // The limits -10 and 110 make the outer slots 10 wide as well, which fits their assumed
    // middles of -5 and 105.
    stats += "<UnivariateStats field=\"" + f + "\"><Counts totalFreq=\"" +
             std::to_string(total(all[i])) +
             "\"/><NumericInfo minimum=\"-10\" maximum=\"110\"/><ContStats>" + intervals +
             contArrays(all[i]) + "</ContStats></UnivariateStats>";
    fields += "<ClusteringField field=\"" + f + "\" similarityScale=\"8\" x-weightingType=\"info\"/>";
  }
  for (int s = 0; s < segmentCount; ++s) {
    std::string part;
    long size = 0;
    for (int i = 0; i < fieldCount; ++i) {
      const std::vector<long>& c = counts[s][i];
      // The counts of each field are drawn separately, so their totals differ within a cluster.
      // The largest is taken as its size, so no field has more members than the cluster: totals
      // 58, 61 and 55 give 61.
      size = std::max(size, total(c));
      part += "<PartitionFieldStats field=\"" + fieldName(i) + "\"><Counts totalFreq=\"" +
              std::to_string(total(c)) + "\"/>" + (i < cat + disc ? ints(c) : contArrays(c)) +
              "</PartitionFieldStats>";
    }
    clusters += "<Cluster name=\"s" + std::to_string(s) + "\"><Partition name=\"s" +
                std::to_string(s) + "\" size=\"" + std::to_string(size) + "\">" + part +
                "</Partition></Cluster>";
  }
  return "<?xml version=\"1.0\"?><PMML version=\"1.1\"><Header copyright=\"bench\"/>"
         "<DataDictionary numberOfFields=\"" + std::to_string(fieldCount) + "\">" + dict +
         "</DataDictionary><ClusteringModel modelName=\"bench\" modelClass=\"distributionBased\" "
         "numberOfClusters=\"" + std::to_string(segmentCount) + "\"><MiningSchema>" + schema +
         "</MiningSchema><ModelStats>" + stats +
         "</ModelStats><ComparisonMeasure kind=\"similarity\"><cityBlock/></ComparisonMeasure>" +
         fields + clusters + "</ClusteringModel></PMML>";
}

// Scoring records (values set on the fields) against a model loaded from a
// document, through the model's scoring step with its assignment record,
// the model's score tables set and the record refilled as a scoring handle
// does it (the settings held, the segments' scores left alone). Beside the
// records per second, what setting a row's values costs alone and what
// scoring the record costs beyond it (score_ns).
void BM_ScoreLoadedDocument(benchmark::State& state) {
  const std::string text =
      modelDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  short rc = 0;
  KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
  KRODClusteringResult* result = nullptr;
  // Points into text without copying, so text must stay alive and unchanged while the document is
  // loaded.
  KRODMemData doc{reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<unsigned int>(text.size()), "bench"};
  rc = model.loadModelXML(doc, nullptr, result, 0);
  // Takes ownership before the outcome is checked, so a result object is freed on the early
  // returns too.
  std::unique_ptr<KRODClusteringResult> owned(result);
  // Only a negative rc counts as failure. The segment count is compared as well, so that a partly
  // loaded model is not measured under the wrong size.
  if (rc < 0 || model.segments->numberOfElements() != state.range(0)) {
    state.SkipWithError("the model document does not load");
    return;
  }
  // Every field of every segment holds members (an empty distribution
  // would score nothing and measure nothing).
  for (long k = 0; k < model.segments->numberOfElements(); ++k) {
    const KROSSegment* s = model.segments->get(k);
    // One empty distribution in any of the three field kinds is enough to clear the flag and skip
    // the benchmark.
    bool members = true;
    for (long i = 0; i < s->activeCategorical->numberOfElements(); ++i)
      members = members && s->activeCategorical->get(i)->sumOfCounts() > 0;
    for (long i = 0; i < s->activeDiscreteNumeric->numberOfElements(); ++i)
      members = members && s->activeDiscreteNumeric->get(i)->sumOfCounts() > 0;
    for (long i = 0; i < s->activeContinuous->numberOfElements(); ++i)
      members = members && s->activeContinuous->get(i)->getSumOfFrequencies(0) > 0;
    if (!members) {
      state.SkipWithError("a segment of the model document has no members");
      return;
    }
  }
  // Both settings are made before the first row is scored, so the rounds and the benchmark loop
  // run under the same conditions.
  model.scoreTables.holdSettings(true);
  model.scoreTables.setSegmentScores(false);
  Draw draw{41};
  struct Row {
    std::vector<double> numbers, reals;
    std::vector<std::string> texts;
  };
  std::vector<Row> rows(kRecords);
  for (Row& r : rows) {
    // Each row picks a random cluster and leans towards it in all its fields, following the
    // leanings that modelDocument gave the cluster with that number.
    const int s = draw.next(static_cast<int>(state.range(0)));
    for (long i = 0; i < model.activeCatFields->numberOfElements(); ++i)
      r.texts.push_back("value" + std::to_string((s + (draw.next(3) == 0 ? draw.next(kCategories) : 0)) % kCategories));
    // The cluster's own number or one of the next two, wrapped at 20: cluster 19 gives 19, 0 or 1.
    for (long i = 0; i < model.activeDiscNumFields->numberOfElements(); ++i)
      r.numbers.push_back((s + draw.next(3)) % kNumbers);
    // Falls into the bucket the cluster leans to: cluster 13 gives 30 to 39.95, and its document
    // counts lean to slot 4, which is [30, 40).
    for (long i = 0; i < model.activeContFields->numberOfElements(); ++i)
      r.reals.push_back(((s % kBuckets) * 10) + draw.next(200) * 0.05);
  }
  // Hands out pointers into the row's own strings. The rows are not changed once they are filled,
  // so these pointers stay valid while the function runs.
  auto setRow = [&](const Row& r) {
    for (size_t k = 0; k < r.texts.size(); ++k)
      model.activeCatFields->get(static_cast<long>(k))->setValue(r.texts[k].c_str());
    for (size_t k = 0; k < r.numbers.size(); ++k) {
      KRONumericField* f = model.activeDiscNumFields->get(static_cast<long>(k));
      f->value = r.numbers[k];
      f->valid = 1;
    }
    for (size_t k = 0; k < r.reals.size(); ++k) {
      KRONumericField* f = model.activeContFields->get(static_cast<long>(k));
      f->value = r.reals[k];
      f->valid = 1;
    }
  };
  // One record refilled for every row, as a scoring handle refills its own.
  KROModelAssignedCluster assignment{};
  // The step timed both in the rounds and in the benchmark loop. It includes setRow, which is why
  // the rounds measure that part separately.
  auto scoreRow = [&](const Row& r) {
    setRow(r);
    model.scoreCurrentRecordInto(assignment);
    benchmark::DoNotOptimize(assignment.clusterId);
  };

  // Setting a row's values on the fields is not scoring it: rounds of
  // setting the rows alone and of setting and scoring them, in turns; the
  // medians of the rounds give what scoring a record costs beside it.
  const int roundRows = state.range(0) >= 100 ? 2000 : 20000;
  // Averages over a whole round, so the two clock reads are spread over thousands of rows. The
  // index wraps because a round is longer than the 512 rows.
  auto nsPerRow = [&](auto&& step) {
    const auto t = std::chrono::steady_clock::now();
    for (int n = 0; n < roundRows; ++n) step(rows[static_cast<size_t>(n) % rows.size()]);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t).count() /
           roundRows;
  };
  std::vector<double> setOnly, scored;
  // Alternating the two kinds of round lets a slow change in machine speed affect both alike. The
  // odd number of rounds gives each median a true middle element.
  for (int round = 0; round < 9; ++round) {
    setOnly.push_back(nsPerRow([&](const Row& r) {
      setRow(r);
      // Makes the compiler treat the field writes as observed; otherwise it could drop some of
      // them, as nothing in this round reads the values.
      benchmark::ClobberMemory();
    }));
    scored.push_back(nsPerRow(scoreRow));
  }
  // Takes its argument by value, so the sorting leaves the caller's measurements in their order.
  // The vector must not be empty.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };

  // The library may call this function several times while it looks for an iteration count, and
  // loading and rounds are then repeated. They stay outside the timed loop.
  size_t i = 0;
  for (auto _ : state) {
    scoreRow(rows[i]);
    i = (i + 1) % rows.size();
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["setValues_ns"] = median(setOnly);
  // A difference of two medians: 900 ns for setting and scoring and 200 ns for setting alone give
  // 700. The time per iteration that the library reports still contains both parts.
  state.counters["score_ns"] = median(scored) - median(setOnly);
}

// The two benchmarks differ in this flag alone, so the gap between their results is the cost of
// each segment asking the fields again.
void BM_ScoreRecord(benchmark::State& state) { scoreRecords(state, true); }
void BM_ScoreRecordAskingFields(benchmark::State& state) { scoreRecords(state, false); }

// The first argument arrives as range(0), the segment count, and the second as range(1), the field
// count. The names given label them in the output.
BENCHMARK(BM_ScoreRecord)->Args({10, 10})->Args({100, 100})->ArgNames({"segments", "fields"});
BENCHMARK(BM_ScoreLoadedDocument)->Args({10, 10})->Args({100, 100})->ArgNames({"segments", "fields"});
BENCHMARK(BM_ScoreRecordAskingFields)
    ->Args({10, 10})
    ->Args({100, 100})
    ->ArgNames({"segments", "fields"});

}  // namespace

// Expands to main(), so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
