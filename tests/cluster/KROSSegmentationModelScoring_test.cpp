// Scoring one record of a loaded model: the ranking of the segments on a,
// its tie rules, the validity of the two slots and the assignment's numbers.
//
// The segments hold one categorical field "c" and score the value "x":
// a segment of n members with "x" and m with "y" gives sim = n, dis = m, so
// with field weight w and t = 0.5: a = w (n - m), b = w n, d = 2b - a =
// w (n + m), score = n / (n + m).
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <memory>
#include <vector>

#include "cluster/kroDemogrCluster.h"
#include "tests/support/KROTestClusterModel.h"

namespace {

struct Counts {
  int same;   // members with the scored value
  int other;  // members with another value
};

// A model of one categorical field and one segment per entry of counts.
struct CatModel {
  explicit CatModel(const std::vector<Counts>& counts, double weight = 1.0) : c(m.categorical("c")) {
    for (const Counts& k : counts) {
      KROSSegment& s = m.segment();
      c.setValue("x");
      for (int i = 0; i < k.same; ++i) m.add(s);
      c.setValue("y");
      for (int i = 0; i < k.other; ++i) m.add(s);
    }
    if (weight != 1.0) {
      m.model.fieldWeighting = 1;
      m.model.catFieldWeights = new KROArray<double>(0.0, 2);
      m.model.catFieldWeights->addAsLast(weight);
    }
    c.setValue("x");
  }
  std::unique_ptr<KROModelAssignedCluster> score() {
    KROModelAssignedCluster* out = nullptr;
    EXPECT_EQ(m.model.scoreCurrentRecord(out), 0);
    return std::unique_ptr<KROModelAssignedCluster>(out);
  }
  KROTestClusterModel m;
  KROCategoricalField& c;
};

void releaseSegments(CatModel& cm) {
  KROArray<KROSSegment*>* list = cm.m.model.segments;
  for (long k = 0; k < list->numberOfElements(); ++k) delete list->get(k);
  list->removeAll();
}

void expectNotValid(const KROModelAssignedCluster& r) {
  EXPECT_EQ(r.clusterId, -1);
  EXPECT_EQ(r.clusterIdValid, 0);
  EXPECT_EQ(r.scoreValid, 0);
  EXPECT_EQ(r.score, DBL_MIN);
  EXPECT_EQ(r.secondClusterId, -1);
  EXPECT_EQ(r.secondClusterIdValid, 0);
  EXPECT_EQ(r.secondScoreValid, 0);
  EXPECT_EQ(r.secondScore, DBL_MIN);
  EXPECT_EQ(r.confidence, DBL_MIN);
  EXPECT_EQ(r.confidenceValid, 0);
}

TEST(KROSSegmentationModelScoring, RecordLayoutSharedWithC) {
  EXPECT_EQ(sizeof(KROModelAssignedCluster), 64u);
  EXPECT_EQ(offsetof(KROModelAssignedCluster, secondClusterId), 20u);
  EXPECT_EQ(offsetof(KROModelAssignedCluster, confidenceValid), 56u);
}

// Slots {1.0, 2.0, 4} and {0.5, 2.0, 1}: field weight 0.5, segment 4 of
// 4 + 2 members, segment 1 of 4 + 3, the others of 0 + 4 (a = -2).
TEST(KROSSegmentationModelScoring, AssignmentOfTwoValidSlots) {
  CatModel cm({{0, 4}, {4, 3}, {0, 4}, {0, 4}, {4, 2}}, 0.5);
  auto r = cm.score();
  EXPECT_EQ(cm.m.model.best.id, 4);
  EXPECT_DOUBLE_EQ(cm.m.model.best.a, 1.0);
  EXPECT_DOUBLE_EQ(cm.m.model.best.b, 2.0);
  EXPECT_EQ(cm.m.model.second.id, 1);
  EXPECT_DOUBLE_EQ(cm.m.model.second.a, 0.5);
  EXPECT_EQ(r->clusterId, 4);
  EXPECT_EQ(r->secondClusterId, 1);
  EXPECT_EQ(r->clusterIdValid + r->scoreValid + r->secondClusterIdValid + r->secondScoreValid +
                r->confidenceValid,
            5);
  EXPECT_NEAR(r->score, 2.0 / 3.0, 1e-15);
  EXPECT_NEAR(r->secondScore, 2.0 / 3.5, 1e-15);
  EXPECT_NEAR(r->confidence, ((1.0 / 3.0 - 0.5 / 3.5) + 1.0) * 0.5, 1e-15);
}

// Ranking on a alone: ids of best and second for segment contents.
TEST(KROSSegmentationModelScoring, RankingAndTies) {
  struct Case {
    std::vector<Counts> segments;
    int best;
    int second;
  } cases[] = {
      {{{3, 1}, {3, 1}}, 1, 0},                  // equal a: the later is best
      {{{3, 0}, {1, 1}, {1, 1}}, 0, 1},          // equal to the second: the earlier keeps it
      {{{1, 1}, {3, 0}, {2, 0}}, 1, 2},          // below the best, above the second
      {{{2, 0}, {1, 3}, {1, 0}}, 0, 2},          // a better second replaces a worse one
      {{{1, 3}, {1, 2}, {1, 1}, {4, 0}}, 3, 2},  // rising a: each in turn is best
      {{{4, 3}, {2, 0}}, 1, 0},                  // b (4 against 2) plays no part
  };
  for (const Case& k : cases) {
    CatModel cm(k.segments);
    auto r = cm.score();
    EXPECT_EQ(r->clusterId, k.best);
    EXPECT_EQ(r->secondClusterId, k.second);
  }
}

// Equal scores give confidence 0.5; with t = 0.5 it is 0.5 + score1 - score2,
// so a best segment (on a) whose score is below the second's gives less.
TEST(KROSSegmentationModelScoring, ConfidenceFollowsScores) {
  {
    CatModel cm({{2, 1}, {2, 1}});
    auto r = cm.score();
    EXPECT_EQ(r->clusterId, 1);
    EXPECT_EQ(r->secondClusterId, 0);
    EXPECT_DOUBLE_EQ(r->confidence, 0.5);
  }
  {
    // a = 3, score 0.6 (5 + 2) against a = 2, score 1.0 (2 + 0).
    CatModel cm({{2, 0}, {5, 2}});
    auto r = cm.score();
    EXPECT_EQ(r->clusterId, 1);
    EXPECT_NEAR(r->score, 5.0 / 7.0, 1e-15);
    EXPECT_DOUBLE_EQ(r->secondScore, 1.0);
    EXPECT_NEAR(r->confidence, 0.5 + 5.0 / 7.0 - 1.0, 1e-15);
  }
}

TEST(KROSSegmentationModelScoring, OneSegmentHasNoSecond) {
  CatModel cm({{2, 1}});
  auto r = cm.score();
  EXPECT_EQ(r->clusterId, 0);
  EXPECT_EQ(r->clusterIdValid, 1);
  EXPECT_NEAR(r->score, 2.0 / 3.0, 1e-15);
  EXPECT_EQ(r->secondClusterId, -1);
  EXPECT_EQ(r->secondClusterIdValid, 0);
  EXPECT_EQ(r->secondScore, DBL_MIN);
  EXPECT_EQ(r->confidence, DBL_MIN);
  EXPECT_EQ(r->confidenceValid, 0);
}

// An empty segment gives a = b = 0: d = 0 is not valid although the segment
// was chosen.
TEST(KROSSegmentationModelScoring, ZeroDistanceIsNotValid) {
  CatModel cm({{0, 0}, {0, 0}});
  auto r = cm.score();
  EXPECT_EQ(cm.m.model.best.id, 1);
  EXPECT_EQ(cm.m.model.second.id, 0);
  expectNotValid(*r);
}

TEST(KROSSegmentationModelScoring, NothingToScore) {
  {
    // Every active field missing.
    CatModel cm({{2, 1}, {1, 1}});
    cm.c.setValue(nullptr);
    int created = 7;
    EXPECT_EQ(cm.m.model.processOneRecord(nullptr, 1, created), 1);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(cm.m.model.best.id, -1);
    EXPECT_EQ(cm.m.model.second.id, -1);
    expectNotValid(*cm.score());
  }
  {
    // No segments: the slots of an earlier record are not shown.
    CatModel cm({{2, 1}});
    cm.score();
    releaseSegments(cm);
    int created = 0;
    EXPECT_EQ(cm.m.model.processOneRecord(nullptr, 1, created), 1);
    expectNotValid(*cm.score());
  }
}

// A segment whose a is not finite is never best or second; when none is
// left, nothing is valid.
TEST(KROSSegmentationModelScoring, NonFiniteAgreementIsPassedOver) {
  {
    // Weight 1e308: a = 2e308 (infinite) for 3 + 1 members, 0 for 1 + 1.
    CatModel cm({{3, 1}, {1, 1}}, 1e308);
    auto r = cm.score();
    EXPECT_EQ(cm.m.model.best.id, 1);
    EXPECT_EQ(cm.m.model.second.id, -1);
    EXPECT_EQ(r->clusterId, 1);
    EXPECT_EQ(r->secondClusterIdValid, 0);
  }
  {
    CatModel cm({{3, 1}, {1, 1}}, std::numeric_limits<double>::quiet_NaN());
    int created = 0;
    EXPECT_EQ(cm.m.model.processOneRecord(nullptr, 1, created), 1);
    expectNotValid(*cm.score());
  }
}

}  // namespace
