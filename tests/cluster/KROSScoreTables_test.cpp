// The score tables give every segment the doubles its own scoring gives:
// a, b and the validity of each segment agree bit for bit with
// KROSSegment::scoreFor over records with values inside and outside the
// limits, missing values, values without an index, under every outlier
// treatment and weighting, and after the segments change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSRecordValues.h"
#include "cluster/KROSScoreTables.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "cluster/kroGaussSimilarity.h"
#include "libdatacore/foundation/KROHashTable.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "tests/support/KROTestClusterModel.h"
#include "tests/support/KROTestFiles.h"

namespace {

bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Loads a model document (its text) for application; the result read is
// kept in owned. false when the document does not load.
bool loadDocument(const std::string& text, const char* name, KROSSegmentationModel& model,
                  std::unique_ptr<KRODClusteringResult>& owned) {
  KRODMemData doc{reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<unsigned int>(text.size()), name};
  KRODClusteringResult* result = nullptr;
  const short rc = model.loadModelXML(doc, nullptr, result, 0);
  owned.reset(result);
  return rc >= 0;
}

// Sets record r on a document model's fields: categorical values of the
// model, unknown and missing; discrete numeric values of the model (and
// with unknown, one it does not know every fifth record); continuous
// values inside and outside the limits; every field sometimes missing.
void setDocumentRecord(KROSSegmentationModel& model, int r, bool unknown) {
  for (long i = 0; i < model.activeCatFields->numberOfElements(); ++i) {
    KROCategoricalField* f = model.activeCatFields->get(i);
    const long values = f->valueTable != nullptr ? f->valueTable->numberOfKeys() : 0;
    f->setValue(r % 7 == 3 ? "unknown" : r % 11 == 5 || values == 0 ? nullptr
                                          : f->valueTable->original((r + i) % values));
  }
  for (KROArray<KRONumericField*>* fields : {model.activeDiscNumFields, model.activeContFields})
    for (long i = 0; fields != nullptr && i < fields->numberOfElements(); ++i) {
      KRONumericField* f = fields->get(i);
      const bool disc = fields == model.activeDiscNumFields;
      f->value = disc ? (unknown && r % 5 == 1 ? 99.5 : 1.0 + (r + i) % 6)
                      : (r * 7 + i * 3) % 60 - 5.0 + 0.37;
      f->valid = r % 13 == 2 ? 0 : 1;
    }
}

// Whether the tables' last scores are, bit for bit, what each segment
// gives itself for the record.
::testing::AssertionResult scoresAsTheSegments(KROSSegmentationModel& model,
                                               const KROSRecordValues& record) {
  for (long k = 0; k < model.segments->numberOfElements(); ++k) {
    double a = 0.0, b = 0.0;
    int valid = 0;
    model.segments->get(k)->scoreFor(record, a, b, valid);
    const std::size_t s = static_cast<std::size_t>(k);
    if (model.scoreTables.valid()[s] != valid || !sameBits(model.scoreTables.a()[s], a) ||
        !sameBits(model.scoreTables.b()[s], b))
      return ::testing::AssertionFailure()
             << "segment " << k << ": valid " << model.scoreTables.valid()[s] << " a "
             << model.scoreTables.a()[s] << " b " << model.scoreTables.b()[s] << ", itself "
             << valid << " " << a << " " << b;
  }
  return ::testing::AssertionSuccess();
}

// The same for a document of tests/data/cluster.
bool loadDocument(const char* name, KROSSegmentationModel& model,
                  std::unique_ptr<KRODClusteringResult>& owned) {
  return loadDocument(readFile(std::string(KRO_TEST_DATA_DIR "/cluster/") + name), name, model,
                      owned);
}

struct Model {
  KROTestClusterModel m;
  KROCategoricalField& colour = m.categorical("colour");
  KRONumericField& rooms = m.discreteNumeric("rooms", {1, 2, 3, 4, 5, 6}, 1.5);
  KRONumericField& age = m.continuous("age", 10, 0.0, 100.0, 8.0);
  KRONumericField& size = m.continuous("size", 4, 0.0, 8.0, 1.5);
  const char* colours[5] = {"red", "blue", "green", "grey", "pink"};

  // unweighted: the segments made before the value weights stay (their
  // distributions score without weights); else only weighted segments.
  explicit Model(bool unweighted = true) {
    m.tables();
    m.model.firstScoreBucket = 0;
    m.model.extraScoreBuckets = 1;
    // A value mapping on the categorical field.
    m.model.valueMappingFlags = new KROArray<int>(0, 2);
    m.model.valueMappingFlags->addAsLast(1);
    auto* alike = new KROTriangularMatrix(4);
    for (long i = 0; i < 4; ++i) alike->setElement(i, i, 1.0);
    alike->setElement(3, 1, 0.5);
    m.model.valueMappings = new KROArray<KROTriangularMatrix*>(nullptr, 2);
    m.model.valueMappings->addAsLast(alike);
    for (const char* c : {"red", "blue", "green", "grey"}) {
      colour.setValue(c);
      colour.getIndexValue();
    }
    for (int k = 0; k < 3; ++k) {
      KROSSegment& s = m.segment();
      for (int i = 0; i < 30; ++i) {
        record(i * (k + 1) + k);
        m.add(s);
      }
    }
    // Value weights of every kind, from the first segment's counts.
    KROSSegment& all = *m.model.segments->get(0);
    m.model.catValueWeights = new KROArray<KROSDiscreteNonNumericWeight*>(nullptr, 2);
    m.model.catValueWeights->addAsLast(new KROSDiscreteNonNumericWeight(
        &m.model, *all.activeCategorical->get(0), KRO_WEIGHTING_INFO, 0));
    m.model.discNumValueWeights = new KROArray<KROSDiscreteNumericWeight*>(nullptr, 2);
    m.model.discNumValueWeights->addAsLast(
        new KROSDiscreteNumericWeight(&m.model, 1.5, *all.activeDiscreteNumeric->get(0), rooms,
                                      KRO_WEIGHTING_PROB, m.model.distanceMatrices->get(0)));
    m.model.contValueWeights = new KROArray<KROSContinuousNumericWeight*>(nullptr, 2);
    m.model.contValueWeights->addAsLast(new KROSContinuousNumericWeight(
        &m.model, 8.0, *all.activeContinuous->get(0), KRO_WEIGHTING_INFO, 0, 0, 1));
    m.model.contValueWeights->addAsLast(new KROSContinuousNumericWeight(
        &m.model, 1.5, *all.activeContinuous->get(1), KRO_WEIGHTING_PROB, 1, 0, 1));
    m.model.valueWeighting = 1;
    // Segments that use the weights; one stays empty.
    for (int k = 0; k < 3; ++k) {
      KROSSegment& s = m.segment();
      for (int i = 0; i < 20 * k; ++i) {
        record(i * 7 + k);
        m.add(s);
      }
    }
    if (!unweighted)
      for (int k = 0; k < 3; ++k) delete m.model.segments->removeAtPosition(0);
    m.model.fieldWeighting = 1;
    m.model.catFieldWeights = new KROArray<double>(0.0, 1);
    m.model.catFieldWeights->addAsLast(0.7);
    m.model.discNumFieldWeights = new KROArray<double>(0.0, 1);
    m.model.discNumFieldWeights->addAsLast(1.3);
    m.model.contFieldWeights = new KROArray<double>(0.0, 2);
    m.model.contFieldWeights->addAsLast(0.9);
    m.model.contFieldWeights->addAsLast(1.1);
    keep();
  }

  void keep() {
    for (long k = 0; k < m.model.segments->numberOfElements(); ++k)
      m.model.segments->get(k)->keepScoreSums();
  }

  // Record i: every value sometimes missing, outside the limits or without
  // an index.
  void record(int i) {
    colour.setValue(i % 13 == 5 ? nullptr : colours[i % 5]);
    KROTestClusterModel::set(rooms, i % 11 == 3 ? 9.0 : 1 + i % 6, i % 17 != 2);
    KROTestClusterModel::set(age, (i * 37) % 130 - 15.0, i % 19 != 7);
    KROTestClusterModel::set(size, (i % 12) * 0.8 - 0.5, i % 23 != 4);
  }

  // Scores records through the tables and segment by segment.
  void expectSameScores(int records, const std::string& what) {
    KROSSegmentationModel& model = m.model;
    for (int r = 0; r < records; ++r) {
      record(r);
      model.currentRecord.take(model.activeContFields, model.activeDiscNumFields,
                               model.activeCatFields);
      ASSERT_TRUE(model.scoreTables.score(model, model.currentRecord)) << what;
      ASSERT_TRUE(scoresAsTheSegments(model, model.currentRecord)) << what << " record " << r;
    }
  }
};

TEST(KROSScoreTables, SegmentsScoreAsTheyScoreThemselves) {
  // Segments with and without value weights on a field (each sums its own
  // slots), and only weighted ones (the slot sums side by side).
  for (bool unweighted : {true, false}) {
    Model t(unweighted);
    const std::string kind = unweighted ? "mixed, " : "weighted, ";
    for (int treatment : {0, 1, 2, 3}) {
      t.m.model.outlierTreatment = static_cast<KRO_OutlierTreatment>(treatment);
      t.expectSameScores(120, kind + "treatment " + std::to_string(treatment));
    }
    t.m.model.fieldWeighting = 0;
    t.expectSameScores(60, kind + "without field weights");
    t.m.model.similarityThreshold = 0.3;
    t.expectSameScores(60, kind + "threshold 0.3");
  }
}

// Without the four-lane loops the tables give the same doubles.
TEST(KROSScoreTables, NarrowLoopsScoreAsTheWideOnes) {
  KROSScoreTables::useWideLoops(false);
  for (bool unweighted : {true, false}) {
    Model t(unweighted);
    for (int treatment : {0, 2, 3}) {
      t.m.model.outlierTreatment = static_cast<KRO_OutlierTreatment>(treatment);
      t.expectSameScores(120, "narrow, treatment " + std::to_string(treatment));
    }
  }
  KROSScoreTables::useWideLoops(true);
}

// Models loaded from documents have their continuous slots side by side,
// so a record whose discrete values have rows is scored in one pass over
// the segments: the same doubles as the segments' own scoring, for values
// inside and outside the limits, values without an index and missing
// values, with the four-lane loops and without.
TEST(KROSScoreTables, DocumentModelsScoreAsTheSegments) {
  for (const char* name : {"households.xml", "mixed.xml", "twofields.xml"}) {
    short rc = 0;
    KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
    std::unique_ptr<KRODClusteringResult> owned;
    ASSERT_TRUE(loadDocument(name, model, owned)) << name;
    // As loaded, then with field weights other than 1.0.
    auto weigh = [](KROArray<double>*& weights, const auto* fields, double first) {
      const long n = fields != nullptr ? fields->numberOfElements() : 0;
      delete weights;
      weights = new KROArray<double>(0.0, n);
      for (long i = 0; i < n; ++i) weights->addAsLast(first + 0.25 * static_cast<double>(i));
    };
    for (int pass = 0; pass < 4; ++pass) {
      const bool wide = pass % 2 == 0;
      if (pass == 2) {
        model.fieldWeighting = 1;
        weigh(model.catFieldWeights, model.activeCatFields, 0.5);
        weigh(model.discNumFieldWeights, model.activeDiscNumFields, 1.5);
        weigh(model.contFieldWeights, model.activeContFields, 0.75);
      }
      KROSScoreTables::useWideLoops(wide);
      for (int r = 0; r < 200; ++r) {
        setDocumentRecord(model, r, false);
        model.currentRecord.take(model.activeContFields, model.activeDiscNumFields,
                                 model.activeCatFields);
        ASSERT_TRUE(model.scoreTables.score(model, model.currentRecord)) << name;
        ASSERT_TRUE(scoresAsTheSegments(model, model.currentRecord))
            << name << " record " << r << " " << wide;
      }
    }
    KROSScoreTables::useWideLoops(true);
  }
}

// Scoring a record gives every segment its scoreA and scoreB, the tables'
// a and b, unless the caller has the segments' scores left alone.
TEST(KROSScoreTables, SegmentsTakeTheirScoresUnlessLeftAlone) {
  short rc = 0;
  KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
  std::unique_ptr<KRODClusteringResult> owned;
  ASSERT_TRUE(loadDocument("mixed.xml", model, owned));
  for (bool set : {true, false}) {
    model.scoreTables.setSegmentScores(set);
    for (int r = 0; r < 40; ++r) {
      for (long k = 0; k < model.segments->numberOfElements(); ++k)
        model.segments->get(k)->scoreA = model.segments->get(k)->scoreB = -7.0;
      setDocumentRecord(model, r, r % 2 == 1);
      ASSERT_TRUE(model.scoreTables.scoreRecord(model, model.currentRecord));
      for (long k = 0; k < model.segments->numberOfElements(); ++k) {
        const KROSSegment& s = *model.segments->get(k);
        const std::size_t at = static_cast<std::size_t>(k);
        EXPECT_TRUE(sameBits(s.scoreA, set ? model.scoreTables.a()[at] : -7.0)) << set << " " << r;
        EXPECT_TRUE(sameBits(s.scoreB, set ? model.scoreTables.b()[at] : -7.0)) << set << " " << r;
      }
    }
  }
}

// The ranking step by step: each segment in turn, a not finite passed
// over, a >= best takes the best place and hands the best down, a > second
// (or no second yet) takes the second place.
void rankInTurn(const std::vector<double>& a, long& best, long& second) {
  best = second = -1;
  for (long k = 0; k < static_cast<long>(a.size()); ++k) {
    const double x = a[static_cast<std::size_t>(k)];
    if (!std::isfinite(x)) continue;
    if (best == -1) {
      best = k;
    } else if (x >= a[static_cast<std::size_t>(best)]) {
      second = best;
      best = k;
    } else if (second == -1 || x > a[static_cast<std::size_t>(second)]) {
      second = k;
    }
  }
}

TEST(KROSScoreTables, RankingTakesPlacesInTurn) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> a;
    long best, second;
  } cases[] = {
      {{}, -1, -1},
      {{nan, inf, -inf}, -1, -1},
      {{2.0}, 0, -1},
      {{1.0, 1.0}, 1, 0},             // a tie for the best: the later one
      {{3.0, 1.0, 1.0}, 0, 1},        // a tie for the second: the earlier one
      {{1.0, 1.0, 3.0}, 2, 1},        // ties below a later best: the later one
      {{-0.0, 0.0, -1.0}, 1, 0},      // -0.0 ties with 0.0
      {{-1.0, nan, -2.0, inf}, 0, 2},
      {{-1e308, -inf, -1e308}, 2, 0},
  };
  // With the four lanes (ranked without jumps up to 64 segments) and
  // without.
  for (bool wide : {true, false}) {
    KROSScoreTables::useWideLoops(wide);
    for (const Case& c : cases) {
      long best = 7, second = 7;
      KROSScoreTables::rank(c.a.data(), static_cast<long>(c.a.size()), best, second);
      EXPECT_EQ(best, c.best) << wide;
      EXPECT_EQ(second, c.second) << wide;
    }
    // Many ties and values that are not finite, against the steps above,
    // on either side of 64 segments.
    std::mt19937 draw(5);
    const double values[] = {-2.0, -0.0, 0.0, 1.0, 1.0, 3.0, nan, inf, -inf, -1e308, 1e308};
    for (int r = 0; r < 4000; ++r) {
      std::vector<double> a(1 + draw() % (r % 2 == 0 ? 40 : 70));
      for (double& x : a) x = values[draw() % (r % 3 == 0 ? 11 : 9)];
      long best = 0, second = 0, expectBest = 0, expectSecond = 0;
      KROSScoreTables::rank(a.data(), static_cast<long>(a.size()), best, second);
      rankInTurn(a, expectBest, expectSecond);
      ASSERT_EQ(best, expectBest) << r << " " << wide;
      ASSERT_EQ(second, expectSecond) << r << " " << wide;
    }
  }
  KROSScoreTables::useWideLoops(true);
}

// A document of one continuous field of regular buckets of width 10 (and
// the two outer slots), three clusters leaning towards different buckets,
// with the given similarity scale and outlier treatment.
std::string bucketDocument(int buckets, double scale, const char* outliers) {
  auto array = [](const char* type, const std::vector<double>& v) {
    std::string a = "<Array n=\"" + std::to_string(v.size()) + "\" type=\"" + type + "\">";
    for (double x : v) a += " " + std::to_string(x);
    return a + "</Array>";
  };
  std::string intervals = "<Interval closure=\"openOpen\" rightMargin=\"0\"/>";
  for (int b = 0; b < buckets; ++b)
    intervals += "<Interval closure=\"closedOpen\" leftMargin=\"" + std::to_string(b * 10) +
                 "\" rightMargin=\"" + std::to_string(b * 10 + 10) + "\"/>";
  intervals += "<Interval closure=\"closedOpen\" leftMargin=\"" + std::to_string(buckets * 10) + "\"/>";
  // The field's counts, sums and squares of a cluster after its total
  // (lean < 0: the whole field's, with its limits and slots).
  auto slots = [&](int lean) {
    std::vector<double> counts, sums, squares;
    long total = 0;
    for (int b = 0; b < buckets + 2; ++b) {
      const double c = 1 + (b * 7 + (lean + 5) * 3) % 5 + (b == lean ? 20 : 0);
      const double mid = b * 10.0 - 5.0;
      counts.push_back(c);
      total += static_cast<long>(c);
      sums.push_back(c * mid);
      squares.push_back(c * mid * mid);
    }
    std::string a = "<Counts totalFreq=\"" + std::to_string(total) + "\"/>";
    if (lean < 0) a += "<NumericInfo minimum=\"-10\" maximum=\"" + std::to_string(buckets * 10 + 10) +
                       "\"/><ContStats>" + intervals;
    a += "<Array n=\"" + std::to_string(counts.size()) + "\" type=\"int\">";
    for (double c : counts) a += " " + std::to_string(static_cast<long>(c));
    return a + "</Array>" + array("real", sums) + array("real", squares);
  };
  std::string clusters;
  for (int c = 0; c < 3; ++c)
    clusters += "<Cluster name=\"k" + std::to_string(c) + "\"><Partition name=\"k" +
                std::to_string(c) + "\" size=\"100\"><PartitionFieldStats field=\"x\">" +
                slots(1 + c * buckets / 3) + "</PartitionFieldStats></Partition></Cluster>";
  return std::string("<?xml version=\"1.0\"?><PMML version=\"1.1\"><Header copyright=\"t\"/>") +
         "<DataDictionary numberOfFields=\"1\"><DataField name=\"x\" optype=\"continuous\"/></DataDictionary>" +
         "<ClusteringModel modelName=\"b\" modelClass=\"distributionBased\" numberOfClusters=\"3\">" +
         "<MiningSchema><MiningField name=\"x\" outliers=\"" + outliers + "\"/></MiningSchema>" +
         "<ModelStats><UnivariateStats field=\"x\">" + slots(-1) +
         "</ContStats></UnivariateStats></ModelStats>" +
         "<ComparisonMeasure kind=\"similarity\"><cityBlock/></ComparisonMeasure>" +
         "<ClusteringField field=\"x\" similarityScale=\"" + std::to_string(scale) + "\"/>" + clusters +
         "</ClusteringModel></PMML>";
}

// A model of a bucket document for application, its field, and one value
// of the field scored through the tables.
struct BucketModel {
  short rc = 0;
  KROSSegmentationModel model{rc, KRO_USE_APPLICATION};
  std::unique_ptr<KRODClusteringResult> owned;
  KRONumericField* x = nullptr;  // null when the document does not load

  BucketModel(int buckets, double scale, const char* outliers) {
    if (loadDocument(bucketDocument(buckets, scale, outliers), "buckets.xml", model, owned))
      x = model.activeContFields->get(0);
  }
  // Whether the tables serve the value and give the segments' own scores.
  ::testing::AssertionResult scores(double value) {
    x->value = value;
    x->valid = 1;
    model.currentRecord.take(model.activeContFields, model.activeDiscNumFields,
                             model.activeCatFields);
    if (!model.scoreTables.score(model, model.currentRecord))
      return ::testing::AssertionFailure() << "the tables do not serve the model";
    return scoresAsTheSegments(model, model.currentRecord);
  }
};

// Many buckets and a narrow similarity: most of a value's integrals are 0.0
// at either end, for every value below, inside and above the buckets, on
// their limits and between them, with more intervals than one word has bits.
TEST(KROSScoreTables, NarrowSimilarityOverManyBuckets) {
  for (int buckets : {20, 70}) {
    for (double scale : {0.5, 3.0, 40.0}) {
      for (const char* outliers : {"asIs", "asExtremeValues", "asMissingValues"}) {
        BucketModel t(buckets, scale, outliers);
        ASSERT_NE(t.x, nullptr);
        const std::string what = std::to_string(buckets) + " buckets, scale " +
                                 std::to_string(scale) + ", " + outliers;
        for (double v = -40.0; v <= buckets * 10 + 40.0; v += 2.5)
          ASSERT_TRUE(
              t.scores(v == 0.0 ? -0.0 : v + (static_cast<long>(v) % 7 == 3 ? 0.0625 : 0.0)))
              << what << " value " << v;
      }
    }
  }
}

// Values that put a limit exactly 3.5 standard units away (z = -3.5 and
// 3.5 still read the table; just beyond, an entry is 0.0 or the whole
// line's), or a hair nearer or farther, on a z factor that makes those
// distances exact, and values halfway between two limits: the values'
// integrals, and with them every segment's a and b, are the segments' own.
// A factor of 1.0 leaves the halfway values without a limit within 3.5
// units; 40 buckets have their window found by halving.
TEST(KROSScoreTables, LimitsOnTheEdgeOfTheSimilarity) {
  for (int buckets : {10, 40}) {
    BucketModel t(buckets, 3.0, "asExtremeValues");
    ASSERT_NE(t.x, nullptr);
    double* const table = t.model.integralTables->get(0);
    for (double factor : {0.25, 1.0, 0.03125}) {
      table[kroGaussZFactor] = factor;
      const double reach = 3.5 / factor;
      for (int limit = 0; limit <= buckets * 10; limit += 10) {
        for (double v : {limit - reach, limit + reach, limit + 0.0, limit + 5.0}) {
          for (double value : {std::nextafter(v, -HUGE_VAL), v, std::nextafter(v, HUGE_VAL)})
            ASSERT_TRUE(t.scores(value))
                << buckets << " buckets, factor " << factor << ", value " << value;
        }
      }
    }
  }
}

// What a continuous field adds is kept per value seen: values seen again,
// values seen again after thousands of others have pushed them out (and
// kept the memo aside for a while), the neighbouring doubles of a value,
// both zeros, and values after the field's integral table was replaced
// give the segments' own doubles.
TEST(KROSScoreTables, ValuesSeenAgainScoreAsTheSegments) {
  for (int buckets : {10, 40}) {
    BucketModel t(buckets, 3.0, "asExtremeValues");
    ASSERT_NE(t.x, nullptr);
    auto expectSegments = [&](double value, const std::string& what) {
      ASSERT_TRUE(t.scores(value)) << buckets << " buckets, " << what << " " << value;
    };
    std::vector<double> values;
    for (int i = 0; i < 9000; ++i) values.push_back(-20.0 + i * 0.0517);
    for (double v : {37.0, 0.0}) {
      values.push_back(std::nextafter(v, -HUGE_VAL));
      values.push_back(v);
      values.push_back(std::nextafter(v, HUGE_VAL));
    }
    values.push_back(-0.0);
    auto inTurns = [&](int rounds) {
      for (int round = 0; round < rounds; ++round)
        for (double v : {37.0, -0.0, 0.0, 12.5, 37.0}) expectSegments(v, "in turns");
    };
    inTurns(3);
    for (double v : values) expectSegments(v, "first");
    for (auto v = values.rbegin(); v != values.rend(); ++v) expectSegments(*v, "again");
    inTurns(300);
    // Another table for the field, then the model's own again.
    double* const own = t.model.integralTables->get(0);
    std::vector<double> other(own, own + kroGaussFieldTableSize);
    other[kroGaussZFactor] *= 2.0;
    t.model.integralTables->replaceAtPosition(0, other.data());
    for (double v : {37.0, 12.5, 0.0}) expectSegments(v, "other table");
    t.model.integralTables->replaceAtPosition(0, own);
    for (double v : {37.0, 12.5, 0.0}) expectSegments(v, "own table");
  }
}

// A value seen again is scored from what the memo kept for it under every
// outlier treatment, on a narrow and on a wide similarity, also with the
// outer slots scored while outliers count as missing (the settings a caller
// may give the model): the wide similarity then takes in the outer slots'
// members, so that near the limits sim comes to more than the members less
// those of the outer slots and the segments' dis is held at 0.0.
TEST(KROSScoreTables, ValuesSeenAgainUnderEveryOutlierTreatment) {
  for (double scale : {3.0, 40.0, 10000.0}) {
    for (const char* outliers : {"asIs", "asExtremeValues", "asMissingValues", "outer slots"}) {
      const bool outer = std::strcmp(outliers, "outer slots") == 0;
      BucketModel t(10, scale, outer ? "asMissingValues" : outliers);
      ASSERT_NE(t.x, nullptr);
      if (outer) {
        t.model.firstScoreBucket = 0;
        t.model.extraScoreBuckets = 1;
      }
      for (int round = 0; round < 2; ++round)
        for (double v = -15.0; v <= 115.0; v += 1.25)
          ASSERT_TRUE(t.scores(v)) << "scale " << scale << ", " << outliers << ", value " << v
                                   << (round == 0 ? " first" : " again");
    }
  }
}

// Scoring the model's current record reads the fields in the pass over the
// segments: the record read is the one take() gives, and the scores are the
// segments' own, also for records whose pass gives up at a value without a
// row (a discrete numeric value the model does not know) and leaves them to
// the fields one by one.
TEST(KROSScoreTables, RecordReadInThePassIsTheRecordTaken) {
  for (const char* name : {"households.xml", "mixed.xml", "twofields.xml"}) {
    short rc = 0;
    KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
    std::unique_ptr<KRODClusteringResult> owned;
    ASSERT_TRUE(loadDocument(name, model, owned)) << name;
    KROSRecordValues taken;
    for (bool wide : {true, false}) {
      KROSScoreTables::useWideLoops(wide);
      for (int r = 0; r < 120; ++r) {
        const std::string what = std::string(name) + (wide ? " wide" : " narrow") + " record " +
                                 std::to_string(r);
        setDocumentRecord(model, r, true);
        ASSERT_TRUE(model.scoreTables.scoreRecord(model, model.currentRecord)) << what;
        taken.take(model.activeContFields, model.activeDiscNumFields, model.activeCatFields);
        const KROSRecordValues& read = model.currentRecord;
        ASSERT_EQ(read.categorical.size(), taken.categorical.size()) << what;
        ASSERT_EQ(read.discreteNumeric.size(), taken.discreteNumeric.size()) << what;
        ASSERT_EQ(read.continuous.size(), taken.continuous.size()) << what;
        for (std::size_t i = 0; i < read.categorical.size(); ++i) {
          EXPECT_EQ(read.categorical[i].present, taken.categorical[i].present) << what;
          EXPECT_EQ(read.categorical[i].index, taken.categorical[i].index) << what;
        }
        for (std::size_t i = 0; i < read.discreteNumeric.size(); ++i) {
          EXPECT_EQ(read.discreteNumeric[i].present, taken.discreteNumeric[i].present) << what;
          EXPECT_EQ(read.discreteNumeric[i].index, taken.discreteNumeric[i].index) << what;
        }
        for (std::size_t c = 0; c < read.continuous.size(); ++c) {
          EXPECT_EQ(read.continuous[c].present, taken.continuous[c].present) << what;
          EXPECT_TRUE(sameBits(read.continuous[c].value, taken.continuous[c].value)) << what;
        }
        ASSERT_TRUE(scoresAsTheSegments(model, taken)) << what;
      }
    }
    KROSScoreTables::useWideLoops(true);
  }
}

// The pass that reads the model's current record finds out itself whether
// the tables are still the model's: a setting or a segment's place changed
// between two records is honoured by the next one.
TEST(KROSScoreTables, RecordScoredAfterAChangeOfTheModel) {
  short rc = 0;
  KROSSegmentationModel model(rc, KRO_USE_APPLICATION);
  std::unique_ptr<KRODClusteringResult> owned;
  ASSERT_TRUE(loadDocument("households.xml", model, owned));
  ASSERT_GE(model.segments->numberOfElements(), 2);
  int r = 0;
  auto scoreSome = [&](const std::string& what) {
    for (int i = 0; i < 5; ++i, ++r) {
      setDocumentRecord(model, r, false);
      ASSERT_TRUE(model.scoreTables.scoreRecord(model, model.currentRecord)) << what;
      ASSERT_TRUE(scoresAsTheSegments(model, model.currentRecord)) << what << " record " << r;
    }
  };
  for (bool wide : {true, false}) {
    KROSScoreTables::useWideLoops(wide);
    scoreSome("as loaded");
    const double threshold = model.similarityThreshold;
    model.similarityThreshold = 0.3;
    scoreSome("threshold 0.3");
    model.similarityThreshold = threshold;
    scoreSome("threshold again");
    KROSSegment** const list = model.segments->array();
    const long last = model.segments->numberOfElements() - 1;
    std::swap(list[0], list[last]);
    scoreSome("first and last segment swapped");
    std::swap(list[0], list[last]);
    scoreSome("segments in their places");
    model.outlierTreatment = static_cast<KRO_OutlierTreatment>(2);
    scoreSome("outliers as extreme values");
  }
  KROSScoreTables::useWideLoops(true);
}

TEST(KROSScoreTables, TablesFollowTheSegments) {
  Model t;
  t.m.model.outlierTreatment = static_cast<KRO_OutlierTreatment>(2);
  t.expectSameScores(30, "as made");
  // New members in a segment, one taken back.
  KROSSegment& s = *t.m.model.segments->get(1);
  for (int i = 0; i < 5; ++i) {
    t.record(100 + i);
    t.m.add(s);
  }
  t.record(100);
  t.m.sub(s);
  t.keep();
  t.expectSameScores(30, "members changed");
  // Another segment appended, then the list shortened.
  KROSSegment& more = t.m.segment();
  for (int i = 0; i < 12; ++i) {
    t.record(3 * i);
    t.m.add(more);
  }
  more.keepScoreSums();
  t.expectSameScores(30, "segment appended");
  delete t.m.model.segments->get(0);
  t.m.model.segments->removeAtPosition(0);
  t.expectSameScores(30, "segment removed");
}

TEST(KROSScoreTables, ServeOnlyAModelForApplication) {
  Model t;
  t.record(1);
  KROSSegmentationModel& model = t.m.model;
  model.currentRecord.take(model.activeContFields, model.activeDiscNumFields,
                           model.activeCatFields);
  EXPECT_TRUE(model.scoreTables.score(model, model.currentRecord));
  model.useMode = KRO_USE_TRAINING;
  EXPECT_FALSE(model.scoreTables.score(model, model.currentRecord));
  model.useMode = KRO_USE_APPLICATION;
  EXPECT_TRUE(model.scoreTables.score(model, model.currentRecord));
  // Slots not kept: the segments score themselves.
  KROSSegment& fresh = t.m.segment();
  t.m.add(fresh);
  EXPECT_FALSE(model.scoreTables.score(model, model.currentRecord));
}

}  // namespace
