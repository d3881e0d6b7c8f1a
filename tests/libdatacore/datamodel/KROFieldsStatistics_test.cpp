/*
 * Feeds small fields by hand, wraps them in KROFieldsStatistics objects and checks merging,
 * packing to a text buffer, reading back and copying into other fields. The fixture owns the
 * fields made through own(), while the statistics objects work on those same fields, so a test
 * sees a merge through the field pointers it kept. Edge cases sit in a table of lambdas: each
 * returns a code and hands over a check that runs after its local statistics objects are gone.
 * Collected messages are drained before a case runs, so the numbers compared afterwards belong to
 * that case.
 */
#include "libdatacore/datamodel/KROFieldsStatistics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Names = std::vector<std::string>;

// The list holds plain pointers. In build it dies on return while the fields stay with the
// fixture.
template <class T>
std::unique_ptr<KROArray<T*>> listOf(std::initializer_list<T*> fields) {
  auto list = std::make_unique<KROArray<T*>>(nullptr, 4);
  for (T* f : fields) list->addAsLast(f);
  return list;
}

// A null list gives no names instead of a crash, which matters because getDiscreteFields returns
// null for an object without a result.
template <class T>
Names namesOf(const KROArray<T*>* list) {
  Names out;
  for (long i = 0; list != nullptr && i < list->numberOfElements(); ++i) out.push_back(list->get(i)->name);
  return out;
}

class KROFieldsStatisticsTest : public ::testing::Test {
 public:
  // A continuous field over values, with explicit bucket limits; its
  // statistics are complete.
  KRONumericField* continuous(const char* name, std::vector<double> values,
                              std::vector<double> limits = {0, 5, 11}) {
    auto* f = own(new KRONumericField(name, KRO_FIELD_CONTINUOUS, nullptr));
    // The limits have to be in place before initStatistics and the first value. An empty list of
    // limits still creates the array, only without entries.
    f->bucketLimits = new KROArray<double>(0.0, 4);
    for (double x : limits) f->bucketLimits->addAsLast(x);
    f->initStatistics();
    for (double x : values) {
      f->value = x;
      f->updateContStatistics();
    }
    f->completeContStatistics();
    return f;
  }
  // A discrete numeric field over values, its frequencies complete; type 4
  // stays 4 (as a field read back before it was classified).
  KRONumericField* discrete(const char* name, std::vector<double> values,
                            KRO_FieldType type = KRO_FIELD_DISCRETE_NUMERIC) {
    auto* f = own(new KRONumericField(name, type, nullptr));
    // The qualified call runs the KROField version even where KRONumericField has its own, whereas
    // continuous() uses the unqualified call.
    f->KROField::initStatistics();
    // The update call needs this variable; the helper does not read it back.
    int changed = 0;
    for (double x : values) {
      f->value = x;
      f->updateDiscrStatistics(changed);
    }
    // Completion is marked by hand here, not through completeDiscrStatistics as categorical() does
    // it, so no completion step runs on the field.
    f->discreteStatistics->isComplete = 1;
    return f;
  }
  // Each text is set as the current value and then counted, so a repeated text raises a frequency:
  // "u", "v", "v" gives two values with frequencies 1 and 2.
  KROCategoricalField* categorical(const char* name, std::vector<const char*> texts) {
    auto* f = own(new KROCategoricalField(name, KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8)));
    f->KROField::initStatistics();
    int changed = 0;
    for (const char* t : texts) {
      f->setValue(t);
      f->updateDiscrStatistics(changed);
    }
    f->completeDiscrStatistics();
    return f;
  }
  // Fields without statistics, as a record source has them.
  KROCategoricalField* bareCategorical(const char* name) {
    return own(new KROCategoricalField(name, KRO_FIELD_CATEGORICAL, new KROOutputFieldDescr(8)));
  }
  KRONumericField* bareNumeric(const char* name, KRO_FieldType type) {
    return own(new KRONumericField(name, type, nullptr));
  }
  // Both lists are temporary and end with this function, yet the returned object is used long
  // afterwards, so it must not depend on the list objects themselves.
  std::unique_ptr<KROFieldsStatistics> build(std::initializer_list<KRONumericField*> numeric,
                                             std::initializer_list<KROField*> other) {
    auto n = listOf(numeric);
    auto o = listOf(other);
    // Starts at a value that is not success, so a constructor that forgot to set the code would
    // fail the check below.
    short rc = 99;
    auto s = std::make_unique<KROFieldsStatistics>(rc, n.get(), o.get());
    EXPECT_EQ(0, rc);
    return s;
  }
  template <class T>
  T* own(T* f) {
    fields.emplace_back(f);
    return f;
  }

  KROTestMessages msgs;
  // Members are destroyed in reverse order, so the fields go before msgs, and both go after the
  // locals of the test body.
  std::vector<std::unique_ptr<KROField>> fields;  // outlive the statistics
};

// Reads continuousStatistics without a null check, so it fits only fields that have been counted
// as continuous or have received such statistics.
long validCount(const KRONumericField* f) { return f->continuousStatistics->nbValidValues; }

TEST_F(KROFieldsStatisticsTest, TwoHalvesMergeIntoTheWhole) {
  KRONumericField* low = continuous("X", {1, 2, 3, 4, 5});
  KRONumericField* high = continuous("X", {6, 7, 8, 9, 10});
  auto a = build({low}, {});
  auto b = build({high}, {});
  EXPECT_EQ(1, a->result->numericIndicators->get(0));  // explicit limits count in the first pass

  auto others = listOf<KROFieldsStatistics>({b.get()});
  EXPECT_EQ(0, a->merge(others.get(), 0));
  // The merge writes into the field that was given to a, so the total is read through low and not
  // through a.
  const KROContinuousStatistics& s = *low->continuousStatistics;
  EXPECT_EQ(10, s.nbValidValues);
  EXPECT_DOUBLE_EQ(5.5, s.getMean());
  // The squared deviations of 1 to 10 from 5.5 add up to 82.5; divided by 9, one less than the
  // count, this gives 9.1666. Merging must therefore combine the spread between the halves, not
  // average two variances.
  EXPECT_DOUBLE_EQ(9.166666666666666, s.getVariance());
  // Below the limit 5 lie 1, 2, 3 and 4; the other six values, 5 included, fall into the second
  // bucket.
  EXPECT_EQ(4, s.getFrequency(1L));
  EXPECT_EQ(6, s.getFrequency(2L));
  EXPECT_EQ(5, validCount(high));  // the other side is read only
}

// Merges first and packs second, so what is read back must carry the merged totals of both
// continuous and discrete fields.
TEST_F(KROFieldsStatisticsTest, PackedAndReadBackKeepsFieldsStatisticsAndIndicators) {
  KRONumericField* low = continuous("X", {1, 2, 3, 4, 5});
  KRONumericField* rel = continuous("R", {2, 4}, {});
  rel->continuousStatistics->countInFirstPass = 0;  // counted in a later pass
  auto a = build({low, rel}, {categorical("C", {"u", "v", "v"}), discrete("D", {7, 7, 8})});
  auto b = build({continuous("X", {6, 7, 8, 9, 10}), continuous("R", {6}, {})},
                 {categorical("C", {"w"}), discrete("D", {8})});
  ASSERT_EQ(0, a->mergeWith(b.get(), 0));

  // Both start at values a successful call has to replace: the buffer becomes non-null and the
  // length positive.
  char* buffer = nullptr;
  long length = -1;
  ASSERT_EQ(0, a->saveToBuffer(buffer, length));
  ASSERT_NE(nullptr, buffer);
  // The reported length includes the terminating null character, hence the 1 added to strlen.
  EXPECT_EQ(static_cast<long>(std::strlen(buffer)) + 1, length);
  short rc = -9;
  KROFieldsStatistics back(rc, buffer);
  // The caller owns the packed buffer and releases it with delete[]. Doing so before back is
  // examined also shows that back keeps nothing that points into it.
  delete[] buffer;
  ASSERT_EQ(0, rc) << msgs.take();

  // The order within each list survives the round trip, and the position-based checks below rely
  // on it.
  EXPECT_EQ((Names{"X", "R"}), namesOf(back.getContinuousFields()));
  EXPECT_EQ((Names{"C", "D"}), namesOf(back.getDiscreteFields()));
  const KRONumericField* x = back.getContinuousFields()->get(0);
  EXPECT_EQ(KRO_FIELD_CONTINUOUS, x->fieldType);
  const KROContinuousStatistics& s = *x->continuousStatistics;
  EXPECT_EQ(10, s.nbValidValues);
  EXPECT_DOUBLE_EQ(5.5, s.getMean());
  EXPECT_DOUBLE_EQ(9.166666666666666, s.getVariance());
  EXPECT_EQ(4, s.getFrequency(1L));
  EXPECT_EQ(6, s.getFrequency(2L));
  EXPECT_EQ(1, s.countInFirstPass);
  // R was cleared to 0 before a was built, and both the flag of the field and the indicator at its
  // position must come back as 0, while X keeps 1.
  EXPECT_EQ(0, back.getContinuousFields()->get(1)->continuousStatistics->countInFirstPass);
  EXPECT_EQ(1, back.result->numericIndicators->get(0));
  EXPECT_EQ(0, back.result->numericIndicators->get(1));

  const KROField* c = back.getDiscreteFields()->get(0);
  const KROField* d = back.getDiscreteFields()->get(1);
  EXPECT_EQ(KRO_FIELD_CATEGORICAL, c->fieldType);
  EXPECT_EQ(KRO_FIELD_DISCRETE_NUMERIC, d->fieldType);
  // The value "w" occurs only on the other side, so it is appended after "u" and "v" at index 2;
  // the frequency of "v" stays 2.
  ASSERT_EQ(3, c->numberOfValues());
  EXPECT_STREQ("w", c->valueTable->original(2));
  EXPECT_EQ(2, c->discreteStatistics->frequencies->get(1));
  ASSERT_EQ(2, d->numberOfValues());
  // D holds 7, 7, 8 and receives one more 8, so index 1 counts two.
  EXPECT_EQ(2, d->discreteStatistics->frequencies->get(1));  // 8 twice

  // The packed statistics copied back into fields of the same names.
  KRONumericField* fx = bareNumeric("X", KRO_FIELD_NUMERIC);
  KRONumericField* fr = bareNumeric("R", KRO_FIELD_CONTINUOUS);
  KROCategoricalField* fc = bareCategorical("C");
  KRONumericField* fd = bareNumeric("D", KRO_FIELD_DISCRETE_NUMERIC);
  // The given order is the reverse of the held one, and continuous and discrete fields are mixed,
  // so the copy can succeed only by matching names.
  auto given = listOf<KROField>({fd, fc, fr, fx});
  EXPECT_EQ(0, back.updateFields(given.get()));
  EXPECT_EQ(10, validCount(fx));
  // R had the values 2 and 4 on one side and 6 on the other, which makes three.
  EXPECT_EQ(3, validCount(fr));
  EXPECT_EQ(3, fc->numberOfValues());
  EXPECT_EQ(4, fd->discreteStatistics->totalFrequency);

  // Nothing to pack; a text that is not packed statistics.
  KROFieldsStatistics none;
  // A non-null pointer that is never dereferenced, and a length left over from the earlier
  // packing: the call must overwrite both even though it has nothing to pack.
  buffer = reinterpret_cast<char*>(1);
  EXPECT_EQ(0, none.saveToBuffer(buffer, length));
  EXPECT_EQ(nullptr, buffer);
  EXPECT_EQ(0, length);
  msgs.take();
  // The code still holds 0 from the successful read, so a negative value can come only from this
  // constructor. The messages were drained just before, so a non-empty text belongs to it too.
  KROFieldsStatistics bad(rc, "\nnot statistics\n");
  EXPECT_LT(rc, 0);
  EXPECT_FALSE(msgs.take().empty());
}

// One row per behaviour of merging and copying back: what is run, the code
// it gives, the messages it reports, and what must hold afterwards.
struct EdgeCase {
  const char* name;
  // Receives the fixture for making fields and an empty function to fill with later checks. Those
  // checks run after the lambda has returned, so they may capture fixture-owned field pointers and
  // copied values, but no reference to a local.
  std::function<short(KROFieldsStatisticsTest&, std::function<void()>&)> run;
  short rc;
  // Numbers in the order they are reported; an empty list requires silence.
  std::vector<long> messages;
};

TEST_F(KROFieldsStatisticsTest, EdgeCases) {
  using Check = std::function<void()>;
  using F = KROFieldsStatisticsTest;
  // Anything that lives in a local statistics object, such as a list of names or an indicator, is
  // read into a copy before the lambda returns; the check gets only that copy.
  const EdgeCase cases[] = {
      {"null other",
       [](F& t, Check& check) {
         KRONumericField* x = t.continuous("X", {1, 2});
         auto a = t.build({x}, {});
         const short rc = a->mergeWith(nullptr, 0);
         check = [x] { EXPECT_EQ(2, validCount(x)); };
         return rc;
       },
       0, {}},
      {"empty and null lists",
       [](F& t, Check& check) {
         KRONumericField* x = t.continuous("X", {1, 2});
         auto a = t.build({x}, {});
         KROArray<KROFieldsStatistics*> none(nullptr, 2);
         short rc = a->merge(&none, 0);
         // The null list is tried only after the empty one succeeded, so a failure of the first
         // call is not hidden by the second.
         if (rc == 0) rc = a->merge(nullptr, 0);
         const bool kept = a->result != nullptr;
         check = [x, kept] {
           EXPECT_TRUE(kept);
           EXPECT_EQ(2, validCount(x));
         };
         return rc;
       },
       0, {}},
      {"partition merge by this object's indicators",
       [](F& t, Check& check) {
         KRONumericField* p = t.continuous("P", {1, 2});
         KRONumericField* q = t.continuous("Q", {1, 2});
         auto a = t.build({p, q}, {});
         auto b = t.build({t.continuous("P", {3}), t.continuous("Q", {3})}, {});
         // Mode 1 merges the fields whose indicator here is 0. P has 1 and keeps its 2 values, Q
         // has 0 and grows from 2 to 3. The indicators of b are set the other way round, so using
         // them would swap the two results.
         a->result->numericIndicators->replaceAtPosition(0, 1);
         a->result->numericIndicators->replaceAtPosition(1, 0);
         b->result->numericIndicators->replaceAtPosition(0, 0);  // not asked
         b->result->numericIndicators->replaceAtPosition(1, 1);
         const short rc = a->mergeWith(b.get(), 1);
         check = [p, q] {
           EXPECT_EQ(2, p->continuousStatistics->getSumOfFrequencies(1));
           EXPECT_EQ(3, q->continuousStatistics->getSumOfFrequencies(1));
         };
         return rc;
       },
       0, {}},
      {"discrete here, continuous there: continuous in both, at the other's place",
       [](F& t, Check& check) {
         // X and Y are discrete here and continuous in b, which lists X, A, Y. Both fields move,
         // one message 2092 for each, and the continuous list takes the order of b. X then counts
         // 3 + 1 = 4 values and A counts 1 + 1 = 2.
         KRONumericField* a1 = t.continuous("A", {1});
         KRONumericField* x = t.discrete("X", {1, 2, 2});
         auto a = t.build({a1}, {t.discrete("Y", {3}), x});
         auto b = t.build({t.continuous("X", {4}), t.continuous("A", {2}), t.continuous("Y", {5})}, {});
         const short rc = a->mergeWith(b.get(), 0);
         Names cont = namesOf(a->getContinuousFields());
         const long nD = a->numberOfDiscreteFields();
         // Position 0 belonged to A before the merge and belongs to X afterwards, so the
         // indicators must have followed the new order.
         const long flag = a->result->numericIndicators->get(0);
         check = [=] {
           EXPECT_EQ((Names{"X", "A", "Y"}), cont);
           EXPECT_EQ(0, nD);
           EXPECT_EQ(KRO_FIELD_CONTINUOUS, x->fieldType);
           ASSERT_NE(nullptr, x->continuousStatistics);
           EXPECT_EQ(4, validCount(x));
           EXPECT_EQ(2, validCount(a1));
           EXPECT_EQ(x->continuousStatistics->countInFirstPass, flag);
         };
         return rc;
       },
       0, {2092, 2092}},
      {"continuous here, discrete there: the other side moves",
       [](F& t, Check& check) {
         KRONumericField* x = t.continuous("X", {1, 2});
         KRONumericField* theirs = t.discrete("X", {7}, KRO_FIELD_NUMERIC);
         auto a = t.build({x}, {});
         auto b = t.build({}, {theirs});
         const short rc = a->mergeWith(b.get(), 0);
         // The merge changes b as well: its X leaves the discrete list and becomes continuous, so
         // the other side is not read only when the kinds differ.
         const long moved = b->numberOfContinuousFields();
         check = [=] {
           EXPECT_EQ(1, moved);
           EXPECT_EQ(KRO_FIELD_CONTINUOUS, theirs->fieldType);
           EXPECT_EQ(3, validCount(x));
         };
         return rc;
       },
       0, {2092}},
      {"an unclassified field that passes the limit after the merge",
       [](F& t, Check& check) {
         // The ranges 0 to 29 and 100 to 129 share no value, so each side has 30 distinct values
         // and the union has 60. The field N is reclassified only on that union, with a single
         // message 2089.
         std::vector<double> first, second;
         for (int i = 0; i < 30; ++i) {
           first.push_back(i);
           second.push_back(100 + i);
         }
         KRONumericField* n = t.discrete("N", first, KRO_FIELD_NUMERIC);
         KROCategoricalField* c = t.categorical("C", {"a"});
         auto a = t.build({}, {n, c});
         auto b = t.build({}, {t.discrete("N", second, KRO_FIELD_NUMERIC), t.categorical("C", {"b"})});
         const short rc = a->mergeWith(b.get(), 0);
         Names cont = namesOf(a->getContinuousFields());
         Names disc = namesOf(a->getDiscreteFields());
         // The indicators had no entry before, since both fields started as discrete; moving N
         // must add exactly one.
         const long flags = a->result->numericIndicators->numberOfElements();
         check = [=] {
           EXPECT_EQ(Names{"N"}, cont);
           EXPECT_EQ(Names{"C"}, disc);
           EXPECT_EQ(1, flags);
           EXPECT_EQ(60, validCount(n));
           // C stands behind N in the discrete list and must still be merged when N leaves it.
           EXPECT_EQ(2, c->numberOfValues());
         };
         return rc;
       },
       0, {2089}},
      {"different numbers of discrete fields end the merge and the result",
       [](F& t, Check& check) {
         KROCategoricalField* c = t.categorical("C", {"a"});
         // The first field matches by name and only the count differs, 2 against 1. C keeps its
         // single value, so the count is compared before any field is merged.
         auto a = t.build({}, {c, t.categorical("D", {"a"})});
         auto b = t.build({}, {t.categorical("C", {"b"})});
         auto others = listOf<KROFieldsStatistics>({b.get()});
         const short rc = a->merge(others.get(), 0);
         const bool gone = a->result == nullptr;
         // Uses the object after the failed merge: message 2058 comes from the merge, 2057 from
         // this call on an object that has lost its result.
         const short after = a->updateFields(nullptr);
         check = [=] {
           EXPECT_TRUE(gone);
           EXPECT_EQ(-2, after);
           EXPECT_EQ(1, c->numberOfValues());  // the fields it was built on live on
         };
         return rc;
       },
       -2, {2058, 2057}},
      {"different numbers of continuous fields",
       [](F& t, Check&) {
         auto a = t.build({t.continuous("X", {1}), t.continuous("Y", {1})}, {});
         auto b = t.build({t.continuous("X", {1})}, {});
         // Mode 1 is used here, so the count check is seen to hold for the partition merge too.
         return a->mergeWith(b.get(), 1);
       },
       -2, {2059}},
      {"names that differ at one position",
       [](F& t, Check&) {
         // The counts agree, so only the comparison of names can refuse this pair.
         auto a = t.build({t.continuous("X", {1})}, {});
         auto b = t.build({t.continuous("Y", {1})}, {});
         return a->mergeWith(b.get(), 0);
       },
       -2, {2060}},
      {"one given field too many: every held field is still copied",
       [](F& t, Check& check) {
         auto a = t.build({t.continuous("X", {1, 2, 3})}, {t.categorical("C", {"a", "b", "b"})});
         KRONumericField* x = t.bareNumeric("X", KRO_FIELD_NUMERIC);
         KROCategoricalField* c = t.bareCategorical("C");
         KROCategoricalField* extra = t.bareCategorical("E");
         auto given = listOf<KROField>({extra, c, x});
         // Matched fields are taken out of the given list, so the caller's list shrinks to the one
         // left over. The surplus gives message 2093 but the code stays 0.
         const short rc = a->updateFields2(given.get());
         Names left = namesOf(given.get());
         check = [=] {
           EXPECT_EQ(Names{"E"}, left);
           EXPECT_EQ(KRO_FIELD_CONTINUOUS, x->fieldType);
           EXPECT_EQ(3, validCount(x));
           ASSERT_NE(nullptr, c->discreteStatistics);
           EXPECT_EQ(2, c->numberOfValues());
           EXPECT_EQ(2, c->discreteStatistics->frequencies->get(1));
         };
         return rc;
       },
       0, {2093}},
      {"a held field without a namesake",
       [](F& t, Check&) {
         auto a = t.build({t.continuous("X", {1})}, {});
         KRONumericField* y = t.bareNumeric("Y", KRO_FIELD_CONTINUOUS);
         auto numeric = listOf<KRONumericField>({y});
         // The form with two lists is used here, with null for the second one, as nothing discrete
         // is held.
         return a->updateFields(numeric.get(), nullptr);
       },
       -2, {2096}},
      {"a held continuous field matched by a categorical one",
       [](F& t, Check&) {
         auto a = t.build({t.continuous("X", {1})}, {});
         // Continuous statistics cannot go into a categorical field; the next case tries the
         // opposite direction, and each has its own message number.
         auto given = listOf<KROField>({t.bareCategorical("X")});
         return a->updateFields(given.get());
       },
       -2, {2094}},
      {"a held categorical field matched by a continuous one",
       [](F& t, Check&) {
         auto a = t.build({}, {t.categorical("C", {"a"})});
         auto given = listOf<KROField>({t.bareNumeric("C", KRO_FIELD_CONTINUOUS)});
         return a->updateFields(given.get());
       },
       -2, {2095}},
      {"a held discrete numeric field matched by a continuous one",
       [](F& t, Check& check) {
         KRONumericField* held = t.discrete("D", {1, 1, 4});
         auto a = t.build({}, {held});
         KRONumericField* d = t.bareNumeric("D", KRO_FIELD_CONTINUOUS);
         auto given = listOf<KROField>({d});
         const short rc = a->updateFields(given.get());
         check = [=] {
           // The held field is converted as well, not only the target. Its values 1, 1, 4 then
           // count as three valid ones in the target.
           EXPECT_EQ(KRO_FIELD_CONTINUOUS, held->fieldType);
           ASSERT_NE(nullptr, d->continuousStatistics);
           EXPECT_EQ(3, validCount(d));
         };
         return rc;
       },
       0, {}},
      {"gathering from other tasks changes nothing",
       [](F& t, Check& check) {
         KRONumericField* x = t.continuous("X", {1, 2});
         auto a = t.build({x}, {});
         // The call fails with -2 but reports nothing, and the field keeps its two values.
         const short rc = a->gatherMergeStatsFromSlaves(0, 0, 2);
         check = [x] { EXPECT_EQ(2, validCount(x)); };
         return rc;
       },
       -2, {}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::function<void()> check;
    // Leftovers of the previous case, including those of its check, are dropped first.
    msgs.take();
    EXPECT_EQ(c.rc, c.run(*this, check));
    EXPECT_EQ(c.messages, KROTestMessages::numbers(msgs.take()));
    // Some failure cases leave the check empty, and calling an empty std::function would throw.
    if (check) check();
  }
}

TEST_F(KROFieldsStatisticsTest, WithoutResult) {
  KROFieldsStatistics none;
  KROFieldsStatistics other;
  msgs.take();
  KROArray<KROField*> empty(nullptr, 2);
  EXPECT_EQ(-2, none.mergeWith(&other, 0));
  EXPECT_EQ(-2, none.updateFields2(&empty));
  // No code is looked at here, so the third 2057 below is what shows that the move was refused.
  none.moveToContinuous(other);
  EXPECT_EQ((std::vector<long>{2057, 2057, 2057}), KROTestMessages::numbers(msgs.take()));
  EXPECT_EQ(nullptr, none.getDiscreteFields());
  EXPECT_EQ(0, none.numberOfContinuousFields());

  // initialize refuses a numeric field without statistics: no result.
  KRONumericField bare("X", KRO_FIELD_CONTINUOUS, nullptr);
  auto numeric = listOf<KRONumericField>({&bare});
  // Starts as success, so the constructor has to write the failure itself.
  short rc = 0;
  KROFieldsStatistics refused(rc, numeric.get(), nullptr);
  EXPECT_EQ(-2, rc);
  EXPECT_EQ(nullptr, refused.result);
}

// The exchange calls with other tasks give null where they return an object and -2 where they
// return a code, whatever numbers are passed.
TEST_F(KROFieldsStatisticsTest, ExchangeStubs) {
  KROFieldsStatistics none;
  EXPECT_EQ(nullptr, KROFieldsStatistics::gatherMergeOtherStats(0, 0, 0));
  EXPECT_EQ(nullptr, KROFieldsStatistics::gatherMergeNewStatsFromSlaves(1, 2147483647, 2));
  EXPECT_EQ(nullptr, KROFieldsStatistics::receiveMergedStats(0));
  EXPECT_EQ(nullptr, KROFieldsStatistics::allgatherMergeStatsNew(&none, 0, 0, 0));
  EXPECT_EQ(-2, none.sendStatsToMaster(0));
  EXPECT_EQ(-2, none.broadcastMergedStats(0));
  msgs.take();
  // Reporting an error also returns -2, so a caller can pass the result straight on.
  EXPECT_EQ(-2, KROFieldsStatistics::exceptionMessageMPI(3, -4));
  EXPECT_NE(std::string::npos, msgs.take().find("2185 (E)"));
}

}  // namespace
