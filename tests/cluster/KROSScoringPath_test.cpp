// Scoring a record against the segments allocates nothing once the
// segments' kept sums have their room: every operator new of this program
// is counted. (Taking the record's values asks each field once; a discrete
// numeric field's own index lookup is the field's business.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "cluster/KROSContinuousNumericDistribution.h"
#include "cluster/KROSDiscreteNonNumericDistribution.h"
#include "cluster/KROSDiscreteNumericDistribution.h"
#include "cluster/KROSRecordValues.h"
#include "cluster/KROSSegment.h"
#include "cluster/KROSWeightingBaseClass.h"
#include "tests/support/KROTestClusterModel.h"

namespace {
long gAllocations = 0;

// Kept out of line so that the compiler does not pair the malloc inside
// with the free of operator delete and warn about a mismatch.
[[gnu::noinline]] void* countedAllocation(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return countedAllocation(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(KROSScoringPath, NoAllocationOnceWarm) {
  KROTestClusterModel m;
  KROCategoricalField& colour = m.categorical("colour");
  KRONumericField& rooms = m.discreteNumeric("rooms", {1, 2, 3, 4, 5, 6}, 1.5);
  KRONumericField& age = m.continuous("age", 50, 0.0, 100.0, 4.0);
  m.tables();
  m.model.outlierTreatment = 1;
  m.model.firstScoreBucket = 1;
  m.model.valueMappingFlags = new KROArray<int>(0, 2);
  m.model.valueMappingFlags->addAsLast(1);
  auto* alike = new KROTriangularMatrix(4);
  for (long i = 0; i < 4; ++i) alike->setElement(i, i, 1.0);
  alike->setElement(3, 1, 0.5);
  m.model.valueMappings = new KROArray<KROTriangularMatrix*>(nullptr, 2);
  m.model.valueMappings->addAsLast(alike);
  const char* colours[] = {"red", "blue", "green", "grey"};
  auto record = [&](int i) {
    colour.setValue(colours[i % 4]);
    KROTestClusterModel::set(rooms, 1 + i % 6);
    KROTestClusterModel::set(age, (i * 17) % 100);
  };
  for (int k = 0; k < 3; ++k) {
    KROSSegment& s = m.segment();
    for (int i = 0; i < 30; ++i) {
      record(i * (k + 1));
      m.add(s);
    }
  }
  // Information weights on every field, as a loaded model may have them.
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
      &m.model, 4.0, *all.activeContinuous->get(0), KRO_WEIGHTING_INFO, 0, 1, 0));
  m.model.valueWeighting = 1;
  m.segment();  // a segment that uses the weights, empty
  for (long k = 0; k < m.model.segments->numberOfElements(); ++k)
    m.model.segments->get(k)->keepScoreSums();
  m.model.currentRecord.reserve(1, 1, 1);

  double sum = 0.0;
  auto take = [&] {
    m.model.currentRecord.take(m.model.activeContFields, m.model.activeDiscNumFields,
                               m.model.activeCatFields);
  };
  auto scoreAll = [&] {
    for (long k = 0; k < m.model.segments->numberOfElements(); ++k) {
      double a, b;
      int valid;
      m.model.segments->get(k)->scoreFor(m.model.currentRecord, a, b, valid);
      sum += a + b;
    }
  };
  record(0);
  take();
  scoreAll();
  long during = 0;
  for (int i = 0; i < 200; ++i) {
    record(i);
    take();
    const long before = gAllocations;
    scoreAll();
    during += gAllocations - before;
  }
  EXPECT_EQ(during, 0);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
