/*
 * Reads record filters from text and checks which records they pass, what a failed reading reports
 * and what it leaves behind. The text holds k conjunctions, each "conjunctions <n>" followed by n
 * literals; a literal is a sign, a predicate name, an argument count and the arguments, F for a
 * field of the source and C for a constant. Field arguments point at the source's own fields, so
 * evaluation sees the current record without being handed it. The last two tests work on the
 * normal form directly, without a filter around it.
 */
#include "libdatacore/datamodel/KRORecordFilter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KRODisjunctiveNF.h"
#include "libdatacore/datamodel/KROLiteral.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"

namespace {

// An in-memory source with the numeric fields id and num and the
// categorical field cat; missing values are invalid.
class KRORecordFilterTest : public ::testing::Test {
 protected:
  // The field id is added first because passing() reads it as element 0 of numericFields. The
  // values of a record follow the order in which the fields are added.
  KRORecordFilterTest() {
    source_.numeric("id");
    num_ = source_.numeric("num");
    source_.categorical("cat");
    source_.allValuesAreValid(0);
    //                  id    num     cat
    source_.addRecord({"0", "3", "3"});
    source_.addRecord({"1", "5", "a"});
    source_.addRecord({"2", "7", "b"});
    source_.addRecord({"3", nullptr, "a"});
    source_.addRecord({"4", "3.5", "3.50"});
    source_.addRecord({"5", "6", nullptr});
  }

  // The ids of the records that pass a filter read from text.
  std::vector<int> passing(const std::string& text, long k) {
    std::istringstream in(text);
    short rc = 1;
    // The filter is attached before open, so that the loop sees only records that pass. It is
    // deleted after close and the pointer cleared, since source_ lives on and takes the next
    // filter.
    source_.recordFilter = new KRORecordFilter(rc, k, in, &source_);
    EXPECT_EQ(0, rc) << text;
    std::vector<int> ids;
    source_.open();
    while (source_.getNextRecord()) ids.push_back(static_cast<int>(source_.numericFields->get(0)->value));
    source_.close();
    delete source_.recordFilter;
    source_.recordFilter = nullptr;
    return ids;
  }

  KROTestMessages messages_;
  KROTestSource source_{"RECORDS"};
  KRONumericField* num_ = nullptr;
};

TEST_F(KRORecordFilterTest, FiltersPassTheRecordsTheirFormHolds) {
  // Record 3 has no num, so "> 5" and "<> 3" pass it while "<= 5" does not. In the row with two
  // conjunctions, record 1 fails because 5 < 6 but cat is a, record 5 fails because 6 is neither
  // below nor above 6, and record 3 passes through the second conjunction.
  const struct {
    const char* text;
    long k;
    std::vector<int> ids;
  } cases[] = {
      {"conjunctions 1\n+ = 2\nFcat\nCcat a\n", 1, {1, 3}},
      // The negation passes the records where cat is invalid too.
      {"conjunctions 1\n- = 2\nFcat\nCcat a\n", 1, {0, 2, 4, 5}},
      {"conjunctions 1\n+ > 2\nFnum\nCnum 5\n", 1, {2, 3, 5}},
      {"conjunctions 1\n+ <= 2\nFnum\nCnum 5\n", 1, {0, 1, 4}},
      {"conjunctions 1\n+ <> 2\nFnum\nCcont 3\n", 1, {1, 2, 3, 4, 5}},
      // A real meets a text as its "%g" text: 3 is '3', 3.5 is not '3.50'.
      {"conjunctions 1\n+ = 2\nFnum\nFcat\n", 1, {0}},
      {"conjunctions 1\n+ < 2\nFcat\nCcat b\n", 1, {0, 1, 3, 4}},
      {"conjunctions 1\n+ >= 2\nFcat\nCcat b\n", 1, {2, 5}},
      {"conjunctions 1\n+ equal 2\nFnum\nCnum 3.5\n", 1, {4}},
      {"conjunctions 0\n", 1, {0, 1, 2, 3, 4, 5}},
      // Two conjunctions: (num < 6 and cat is not a) or num > 6.
      {"conjunctions 2\n+ lessp 2\nFnum\nCnum 6\n- = 2\n\n  Fcat  \nCcat a\n"
       "conjunctions 1 + > 2\nFnum\nCnum 6\n",
       2, {0, 2, 3, 4}},
      // Only the first k conjunctions are read.
      {"conjunctions 1\n+ equal 2\nFid\nCnum 0\nconjunctions 1\n+ equal 2\nFid\nCnum 1\n", 1, {0}},
      {"conjunctions 1\n+ equal 2\nFid\nCnum 0\nconjunctions 1\n+ equal 2\nFid\nCnum 1\n", 2, {0, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ids, passing(c.text, c.k)) << c.text;
  }
  EXPECT_EQ("", messages_.take());
}

// A failing reader reports, and the filter ends up empty with its constants
// destroyed (the leak check of the sanitizer build watches them).
TEST_F(KRORecordFilterTest, FailedReadingLeavesAnEmptyFilter) {
  // A complete literal stands before the fault in each text, so that a reading that breaks off
  // there already has a literal and a constant to clean up.
  const std::string good = "+ = 2\nFcat\nCcat a\n";
  // Negative counts and k = 0 fail without a message, so rc is the only sign of failure that
  // covers these rows. A text that ends where an argument is due reports twice, 2006 and then
  // 2009.
  const struct {
    std::string text;
    long k;
    std::vector<long> messages;
  } cases[] = {
      {"conjunctions 2\n" + good + "+ nosuch 2\nFnum\nCnum 1\n", 1, {2066}},
      {"conjunctions 2\n" + good + "+ equal 3\nFnum\nCnum 1\nCnum 2\n", 1, {2102}},
      {"conjunctions 2\n" + good + "+ equal x\nFnum\nCnum 1\n", 1, {2002}},
      {"conjunctions 2\n" + good + "+ equal -1\n", 1, {}},
      {"conjunctions 2\n" + good + "* equal 2\nFnum\nCnum 1\n", 1, {2002}},
      {"conjunctions 2\n" + good + "+ = 2\nFnope\nCnum 1\n", 1, {2009}},
      {"conjunctions 2\n" + good + "+ = 2\nCbad 1\nFnum\n", 1, {2009}},
      {"conjunctions 2\n" + good + "+ = 2\nFnum\n", 1, {2006, 2009}},
      {"conjunctions 1\n" + good + "conjunctions x\n", 2, {2002}},
      {"conjunctions 1\n" + good + "conjunctions -3\n", 2, {}},
      {"conjunctions 1\n" + good + "conjunction 1\n", 2, {2001}},
      {"conjunctions 1\n" + good, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    short rc = 0;
    KRORecordFilter filter(rc, c.k, in, &source_);
    EXPECT_EQ(-2, rc);
    EXPECT_EQ(nullptr, filter.dnf);
    EXPECT_EQ(nullptr, filter.constants);
    // The emptied filter passes records instead of blocking them, so a caller that ignores rc
    // would go on unfiltered.
    EXPECT_EQ(1, filter.eval());
    EXPECT_EQ(c.messages, KROTestMessages::numbers(messages_.take()));
  }
}

TEST_F(KRORecordFilterTest, MessagesNameWhatWasFound) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"conjunctions 1\n+ nosuch 2\n", "No predicate named nosuch is defined."},
      {"conjunctions 1\n+ equal 3\nFnum\nFnum\nFnum\n", "equal takes 2 arguments, but 3 were given."},
      {"conjunctions 1\n+ equal 2x\n", "Found 2x where one of these keywords was expected: equal <number>."},
      {"conjunctions y\n", "Found y where one of these keywords was expected: conjunctions <number>."},
      {"conjunctions 1\n+ = 2\nFnope\n", "Data source RECORDS has no field named nope."},
  };
  // The count must be a number as a whole token: "2x" is refused and shown in full, not read as 2.
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    short rc = 0;
    KRORecordFilter filter(rc, 1, in, &source_);
    const std::string messages = messages_.take();
    EXPECT_NE(std::string::npos, messages.find(c.shown)) << messages;
  }
}

// The normal form keeps what it read before a failure; the caller owns the
// constants.
TEST_F(KRORecordFilterTest, NormalFormKeepsWhatWasReadBeforeAFailure) {
  std::istringstream in("conjunctions 1\n+ = 2\nFcat\nCcat a\nconjunctions 2\n- <> 2\nFnum\nFid\n"
                        "+ nosuch 2\n");
  KROArray<KROField*>* constants = nullptr;
  short rc = 0;
  // Three conjunctions are asked for. The first is complete; the second announces two literals and
  // breaks off at nosuch after one. The counts tell what was read, not what was announced:
  // nbConjunctions is 2 and nbLiterals[1] is 1.
  KRODisjunctiveNF form(rc, 3, in, &source_, constants);
  EXPECT_EQ(-2, rc);
  ASSERT_EQ(2, form.nbConjunctions);
  EXPECT_EQ(1, form.nbLiterals[0]);
  EXPECT_EQ(1, form.nbLiterals[1]);
  const KROLiteral* second = form.literals[1][0];
  EXPECT_EQ(0, second->positive);
  EXPECT_EQ(KROPredicate::get("<>")->function, second->function);
  ASSERT_EQ(2, second->nbArguments);
  // A field argument is the source's own object, not a copy.
  EXPECT_EQ(num_, second->arguments[0]);
  ASSERT_NE(nullptr, constants);
  ASSERT_EQ(1, constants->numberOfElements());
  EXPECT_STREQ("a", constants->get(0)->getStringValue());
  // The literal and the constants array share one object. Once it is deleted below, that argument
  // dangles, so the form must not be evaluated again and its destructor must leave the constant
  // alone.
  EXPECT_EQ(form.literals[0][0]->arguments[1], constants->get(0));
  delete constants->get(0);
  delete constants;
  messages_.take();
}

// eval over literals made directly: no conjunction holds is 0, an empty
// form and an empty conjunction hold.
TEST(KRODisjunctiveNF, Evaluation) {
  KRODisjunctiveNF empty;
  EXPECT_EQ(1, empty.eval());

  auto yes = [](KROField**, long) { return 1; };
  auto no = [](KROField**, long) { return 0; };
  KRODisjunctiveNF form;
  form.nbConjunctions = 2;
  form.nbLiterals = new long[2]{2, 1};
  form.literals = new KROLiteral**[2];
  form.literals[0] = new KROLiteral*[2]{new KROLiteral(1, yes, nullptr, 0),
                                        new KROLiteral(1, no, nullptr, 0)};
  form.literals[1] = new KROLiteral*[1]{new KROLiteral(0, yes, new KROField*[1]{nullptr}, 1)};
  // The first conjunction is yes and no, the second a negated yes; neither holds.
  EXPECT_EQ(0, form.eval());
  form.literals[1][0]->positive = 1;
  EXPECT_EQ(1, form.eval());
  form.literals[1][0]->positive = 0;
  // With the second conjunction failing again, negating no makes the first one hold, so the form
  // does.
  form.literals[0][1]->positive = 0;
  EXPECT_EQ(1, form.eval());
  // The literal no is made positive again below, so the first conjunction would fail if its
  // literals were looked at. Only its count of 0 can make the form hold.
  form.nbLiterals[0] = 0;
  form.literals[0][1]->positive = 1;
  EXPECT_EQ(1, form.eval());
  form.nbLiterals[0] = 2;  // so that the destructor frees both
}

}  // namespace
