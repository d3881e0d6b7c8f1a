// Computed-field terms: the kind keyword, function terms (reading, binding,
// evaluation through the field), rules terms, and what a field does with a
// descriptor that is not a term. Discretization and value-mapping terms
// are tested with their tables (KRODDiscretization_test,
// KRODValueMapping_test).
#include "libdatacore/datamodel/KROTerm.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROFunctionTerm.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/datamodel/KRORulesTerm.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestMessages.h"
#include "tests/support/KROTestSource.h"

namespace {

// A source whose fields the terms name, with pointers for setting values directly; no record is
// read. Terms refer to these fields, so an Input has to outlive the evaluation of terms read with
// it.
struct Input {
  Input() {
    x = source.numeric("X");
    y = source.numeric("Y");
    city = source.categorical("CITY");
    source.allValuesAreValid(0);
  }
  KROTestSource source;
  KRONumericField* x;
  KRONumericField* y;
  KROCategoricalField* city;
};

// Reads one term and hands it over as owned; on failure the result is null and rc is -2. T sets
// the result type a function must have, and callers have to spell it out because it cannot be
// deduced from the arguments.
template <class T>
std::unique_ptr<KROTerm<T>> readTerm(const std::string& text, Input& input, short& rc) {
  std::istringstream in(text);
  KROTerm<T>* term = nullptr;
  // The flag is static and so outlives a stream. It is cleared so that a token held back by an
  // earlier reading that broke off is not taken as the start of this text.
  KROBuffer::cvTokenInAuxBuffer = 0;
  rc = KROTerm<T>::readTerm(in, "COMPUTED", KRO_FIELD_CONTINUOUS, KRO_CARD_SINGLE, &input.source,
                            term);
  return std::unique_ptr<KROTerm<T>>(term);
}

}  // namespace

TEST(KROTerm, SmallOperations) {
  EXPECT_STREQ(KROTerm<double>::returnType(), "KROREAL");
  EXPECT_STREQ(KROTerm<char*>::returnType(), "KROCHAR*");
  EXPECT_EQ(KROTerm<double>::invalidValue(), 0.0);
  EXPECT_STREQ(KROTerm<char*>::invalidValue(), "");
}

TEST(KROTerm, AFunctionTermThroughItsField) {
  KROTestMessages messages;
  Input input;
  short rc = -9;
  // The empty line and the blanks around FX are skipped, so the three arguments are X, the
  // constant 1 and Y.
  auto term = readTerm<double>("function\nsum\n3\n\n  FX  \nCnum 1\nFY\n", input, rc);
  ASSERT_EQ(rc, 0);
  ASSERT_NE(term, nullptr);
  EXPECT_EQ(term->nbArguments, 3);
  // Only "Cnum 1" makes a constant; X and Y belong to the source and are not listed here.
  EXPECT_EQ(term->constants->numberOfElements(), 1);
  EXPECT_EQ(term->stateful, 0);

  // The field computes its value through the term.
  KRONumericField field("SUM", KRO_FIELD_CONTINUOUS, term.release());
  // DECLARE comes before the first EVALUATE and gives the field its width; X and Y have no values
  // set yet.
  EXPECT_EQ(field.updateComputedValue(KRO_STATE_DECLARE), 1);
  EXPECT_GT(field.getFieldWidth(), 0);
  input.x->value = 2.0;
  input.x->valid = 1;
  input.y->value = 0.5;
  input.y->valid = 1;
  // 2.0 + 1 + 0.5 gives 3.5.
  EXPECT_EQ(field.updateComputedValue(KRO_STATE_EVALUATE), 1);
  EXPECT_EQ(field.valid, 1);
  EXPECT_EQ(field.value, 3.5);
  // One invalid argument is enough to make the sum fail, and the field then loses the validity it
  // had from the evaluation before.
  input.y->valid = 0;
  EXPECT_EQ(field.updateComputedValue(KRO_STATE_EVALUATE), 0);
  EXPECT_EQ(field.valid, 0);
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KROTerm, ATextFunctionTermKeepsItsBuffer) {
  KROTestMessages messages;
  Input input;
  short rc = -9;
  // The constant's text is "-1", sign included, so Oslo becomes "Oslo-1".
  auto term = readTerm<char*>("function\nconcat\n2\nFCITY\nCcat -1\n", input, rc);
  ASSERT_EQ(rc, 0);
  KROCategoricalField field("CITY1", KRO_FIELD_CATEGORICAL, term.release());
  field.updateComputedValue(KRO_STATE_DECLARE);
  input.city->setValue("Oslo");
  EXPECT_EQ(field.updateComputedValue(KRO_STATE_EVALUATE), 1);
  EXPECT_STREQ(field.getStringValue(), "Oslo-1");
  // Someone else setting the field's value does not take the function's
  // buffer away.
  field.setValue("other");
  input.city->setValue("Rome");
  EXPECT_EQ(field.updateComputedValue(KRO_STATE_EVALUATE), 1);
  EXPECT_STREQ(field.getStringValue(), "Rome-1");
  // After FREE the field's value is null, so it does not point into a buffer that is gone.
  field.updateComputedValue(KRO_STATE_FREE);
  EXPECT_EQ(field.getStringValue(), nullptr);
}

TEST(KROTerm, FunctionTermErrors) {
  KROTestMessages messages;
  Input input;
  // A count far beyond the arguments present, 1000000000 with one given, must end with the same
  // 2006 as a text that is one argument short. Wrong counts and wrong types are told apart: sqrt
  // with two arguments gives 2102, sum over a text field 2101.
  struct Case {
    const char* text;
    std::vector<long> messages;
    const char* shown;  // a part of the message text
  } cases[] = {
      {"function\nsum\nx\nFX\n", {2002}, "Found x where one of these keywords was expected: sum <number>."},
      {"function\nsum\n-1\n", {2076}, "-1"},
      {"function\nsum\n2\nFX\nFNONE\n", {2009}, "TESTSRC has no field named NONE"},
      {"function\nsum\n2\nFX\nCnum x\n", {2009}, "num x"},
      {"function\nsum\n2\nFX\n", {2006}, ""},
      {"function\nsum\n1000000000\nFX\n", {2006}, ""},
      {"function\nnoSuchFunction\n1\nFX\n", {2019}, "noSuchFunction with the result type KROREAL"},
      {"function\nsqrt\n2\nFX\nFY\n", {2102}, "sqrt"},
      {"function\nsum\n1\nFCITY\n", {2101}, "sum"},
      {"functions\nsum\n1\nFX\n", {2002}, "function, rules, discr, value"},
  };
  for (const Case& c : cases) {
    short rc = -9;
    auto term = readTerm<double>(c.text, input, rc);
    EXPECT_EQ(rc, -2) << c.text;
    EXPECT_EQ(term, nullptr) << c.text;
    // The messages are taken once and kept, because both checks below need the same text.
    const std::string text = messages.take();
    EXPECT_EQ(KROTestMessages::numbers(text), c.messages) << c.text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
  }
}

TEST(KROTerm, InitializeBindsARegisteredFunction) {
  KROTestMessages messages;
  Input input;
  KROFunctionTerm<double> term;
  // Ownership depends on how far initialize gets. An unknown name leaves the array with the
  // caller, so it can be passed again; a known function with the wrong number of arguments has
  // already taken it over, so the test must not delete it.
  auto* args = new KROField*[1]{input.x};
  EXPECT_EQ(term.initialize("noSuchFunction", args, 1), -2);  // args stay the caller's
  EXPECT_EQ(term.arguments, nullptr);
  EXPECT_EQ(term.initialize("movingAverage", args, 1), -2);  // it takes two arguments
  EXPECT_EQ(term.arguments, args);
  // The flag comes from the function that was found, even though binding it failed.
  EXPECT_EQ(term.stateful, 1);
  EXPECT_EQ(KROTestMessages::numbers(messages.take()), (std::vector<long>{2019, 2102}));
  double value = 0.0;
  // A term without a function returns 0 from eval instead of calling through an unset pointer.
  KROFunctionTerm<double> unbound;
  EXPECT_EQ(unbound.eval(value, KRO_STATE_EVALUATE), 0);
}

TEST(KROTerm, ARulesTermNeverYieldsAValue) {
  KROTestMessages messages;
  Input input;
  short rc = -9;
  // The word after the keyword shows how far the reader goes: it takes "rules" and leaves "next"
  // in the stream.
  std::istringstream in("rules\nnext");
  KROTerm<double>* term = nullptr;
  KROBuffer::cvTokenInAuxBuffer = 0;
  ASSERT_EQ(KROTerm<double>::readTerm(in, "R", KRO_FIELD_CONTINUOUS, KRO_CARD_SINGLE,
                                      &input.source, term),
            0);
  std::unique_ptr<KROTerm<double>> owned(term);
  EXPECT_STREQ(KROBuffer::nextToken(in), "next");
  // The cast relies on the keyword "rules" having made a KRORulesTerm.
  EXPECT_EQ(static_cast<KRORulesTerm<double>*>(term)->nbRules, 0);
  double value = 7.0;
  EXPECT_EQ(term->eval(value, KRO_STATE_EVALUATE), 0);
  EXPECT_EQ(value, 7.0);
  auto text = readTerm<char*>("rules\n", input, rc);
  ASSERT_EQ(rc, 0);
  // Casting away const is acceptable only because eval must leave t and its text untouched, which
  // the next checks confirm.
  char* t = const_cast<char*>("kept");
  EXPECT_EQ(text->eval(t, KRO_STATE_EVALUATE), 0);
  EXPECT_STREQ(t, "kept");
}

TEST(KROTerm, ADescriptorThatIsNoTermComputesNothing) {
  KRONumericField numeric("N", KRO_FIELD_CONTINUOUS, new KROFieldDescr());
  // The field starts out valid, so that the 0 found afterwards must come from the update.
  numeric.valid = 1;
  numeric.value = 4.0;
  EXPECT_EQ(numeric.updateComputedValue(KRO_STATE_EVALUATE), 0);
  EXPECT_EQ(numeric.valid, 0);
  // A null descriptor is treated like one that is not a term: the update returns 0 and clears
  // valid.
  KROCategoricalField categorical("C", KRO_FIELD_CATEGORICAL, nullptr);
  categorical.valid = 1;
  EXPECT_EQ(categorical.updateComputedValue(KRO_STATE_EVALUATE), 0);
  EXPECT_EQ(categorical.valid, 0);
}
