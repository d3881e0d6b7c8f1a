/*
 * Finds functions by name in two registries, one for double and one for text results, and drives
 * each through a single function pointer that takes a computation state. A run declares first,
 * then evaluates, undoes or resets, and ends by freeing; the result, the width and the private
 * state travel between these calls by reference. Helpers perform the short cycle of declare,
 * evaluate and free, and tables list the expected validity, value or width. The registries are
 * static and shared by the tests of one process, so a function registered in one test is still
 * there for the next.
 */
#include "libdatacore/datamodel/KROFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "tests/support/KROTestField.h"
#include "tests/support/KROTestMessages.h"

namespace {

// An argument: its text (null: no value), validity and width.
struct Arg {
  const char* text;
  int valid = 1;
  long width = 8;
};
// Neither text nor validity; the width stays at the default 8, so such an argument still counts
// when a width is declared.
const Arg kInvalid{nullptr, 0};

// Test fields holding the arguments, and the argument array over them.
class Fields {
 public:
  // The raw pointers stay good while the vector grows, because the fields are separate heap
  // objects. They end with this object, which must outlive every call that receives args().
  explicit Fields(const std::vector<Arg>& args) {
    for (const Arg& a : args) {
      fields_.push_back(std::make_unique<KROTestField>("arg", KRO_FIELD_CONTINUOUS));
      fields_.back()->allValuesValid = 0;
      fields_.back()->set(a.text, a.valid);
      fields_.back()->descriptor->width = a.width;
      pointers_.push_back(fields_.back().get());
    }
  }
  // Without arguments the functions get a null array and a count of 0, which sum, product and
  // concat must accept.
  KROField** args() { return pointers_.empty() ? nullptr : pointers_.data(); }
  long n() const { return static_cast<long>(pointers_.size()); }
  KROTestField& at(size_t i) { return *fields_[i]; }

 private:
  std::vector<std::unique_ptr<KROTestField>> fields_;
  std::vector<KROField*> pointers_;
};

// The starting values of -1 tell an output that was never written from one that was set to 0.
struct Outcome {
  double real = -1.0;
  std::string text;
  int valid = -1;
  long width = -1;
};

// Declares, evaluates once and frees.
Outcome evalReal(const char* name, const std::vector<Arg>& args, long incomingWidth = 0) {
  KROFunction<double>* f = KROFunction<double>::get(name);
  EXPECT_NE(nullptr, f) << name;
  Outcome out;
  // The check above does not stop the test, so this return keeps a missing function from being
  // called through null.
  if (f == nullptr) return out;
  Fields fields(args);
  long width = incomingWidth;
  void* state = nullptr;
  f->function(fields.args(), fields.n(), KRO_STATE_DECLARE, out.real, width, state);
  // Taken right after the declaration, as the later calls get the same variable by reference.
  out.width = width;
  out.valid = f->function(fields.args(), fields.n(), KRO_STATE_EVALUATE, out.real, width, state);
  f->function(fields.args(), fields.n(), KRO_STATE_FREE, out.real, width, state);
  return out;
}

Outcome evalText(const char* name, const std::vector<Arg>& args, long incomingWidth = 0) {
  KROFunction<char*>* f = KROFunction<char*>::get(name);
  EXPECT_NE(nullptr, f) << name;
  Outcome out;
  if (f == nullptr) return out;
  Fields fields(args);
  long width = incomingWidth;
  void* state = nullptr;
  char* result = nullptr;
  f->function(fields.args(), fields.n(), KRO_STATE_DECLARE, result, width, state);
  out.width = width;
  out.valid = f->function(fields.args(), fields.n(), KRO_STATE_EVALUATE, result, width, state);
  // The text is copied before the free call, which releases the buffer and sets the pointer to
  // null. A pointer that stayed null leaves the copy empty.
  if (result != nullptr) out.text = result;
  f->function(fields.args(), fields.n(), KRO_STATE_FREE, result, width, state);
  EXPECT_EQ(nullptr, result) << name << ": state 4 frees the result";
  EXPECT_EQ(nullptr, state) << name;
  return out;
}

// No user library in these tests: the search looks in a missing directory.
class KROFunctionTest : public ::testing::Test {
 protected:
  // Runs before the first test of this suite, so the variable is set ahead of the lookups made
  // here. The last argument replaces a value already present in the environment.
  static void SetUpTestSuite() { setenv("KRO_BIN_DIR", "/nonexistent-kro-bin-dir", 1); }
  KROTestMessages messages_;
};

std::vector<std::string> registeredNames(const KROArray<KROFunction<double>*>& reg) {
  std::vector<std::string> names;
  for (long i = 0; i < reg.numberOfElements(); ++i) names.push_back(reg.get(i)->name);
  return names;
}

// ---------------------------------------------------------------- registries

TEST_F(KROFunctionTest, BuiltInsAreDeclaredInTableOrderWithTheirSignatures) {
  // After this lookup, although it fails and asks only the double registry, the built-ins of both
  // registries must be declared.
  ASSERT_EQ(nullptr, KROFunction<double>::get("noSuchFunction"));
  EXPECT_EQ(1, KROFunction<double>::cvFunctionsDeclared);
  EXPECT_EQ(1, KROFunction<char*>::cvFunctionsDeclared);
  const std::vector<std::string> real = {
      "abs", "round", "sqrt", "log", "log10", "exp", "sin", "cos", "tan",
      "equal", "notEqual", "lessOrEqual", "lessThan", "subtract", "divide", "percent",
      "min", "max", "sum", "average", "product", "ifr", "ifrValid", "movingAverage",
      "stringToReal", "stringEqual"};
  std::vector<std::string> names = registeredNames(KROFunction<double>::cvExtend);
  // Only the leading entries are compared, since other tests may have registered more behind them.
  // A registry that is too short still fails, because the sizes then differ.
  names.resize(std::min(names.size(), real.size()));
  EXPECT_EQ(real, names);
  const char* text[] = {"stringToUpper", "stringToLower", "realToString", "ifs",
                        "ifsValid", "concat", "subString"};
  for (long i = 0; i < 7; ++i)
    EXPECT_STREQ(text[i], KROFunction<char*>::cvExtend.get(i)->name);

  // A count of 0 leaves the number of arguments open, as for min and concat. The signature can be
  // shorter than the count: stringEqual lists one code for two arguments. Of these functions only
  // movingAverage is not stateless, as it keeps earlier values.
  const struct {
    const char* name;
    bool text;
    std::vector<long> codes;  // 1 single string, 2 single real, 3 single any
    long count;
    int stateless;
  } cases[] = {
      {"abs", false, {2}, 1, 1},          {"min", false, {2}, 0, 1},
      {"ifrValid", false, {3, 2, 2}, 3, 1}, {"movingAverage", false, {2}, 2, 0},
      {"stringEqual", false, {1}, 2, 1},  {"ifs", true, {2, 1, 1}, 3, 1},
      {"subString", true, {1, 2, 2}, 3, 1}, {"concat", true, {1}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The two registries are unrelated template instances, so each property is fetched through the
    // one that c.text selects.
    const KROArray<KROExtendedFieldType*>* sig =
        c.text ? KROFunction<char*>::get(c.name)->signature : KROFunction<double>::get(c.name)->signature;
    std::vector<long> codes;
    for (long i = 0; i < sig->numberOfElements(); ++i) codes.push_back(sig->get(i)->code);
    EXPECT_EQ(c.codes, codes);
    const long count = c.text ? KROFunction<char*>::get(c.name)->nbArguments
                              : KROFunction<double>::get(c.name)->nbArguments;
    const int stateless = c.text ? KROFunction<char*>::get(c.name)->stateless
                                 : KROFunction<double>::get(c.name)->stateless;
    EXPECT_EQ(c.count, count);
    EXPECT_EQ(c.stateless, stateless);
  }
}

// Ignores its arguments and the state; the registration tests need a valid function pointer and
// never call it.
int constantOne(KROField**, long, KRO_ComputationState, double& r, long&, void*&) {
  r = 1.0;
  return 1;
}

TEST_F(KROFunctionTest, RegistrationChecksNameCountSignatureAndDuplicates) {
  // Until they are registered, "abs" would still be free and could not be refused as a duplicate
  // with 2166.
  KROFunction<double>::get("abs");  // the built-ins first
  messages_.take();
  auto sig = [] { return KROExtendedFieldType::signature(KRO_CARD_SINGLE, KRO_DATA_REAL); };
  // Nothing is added to this array, and it is refused with the same 2165 as a null signature.
  auto onlyNull = [] { return new KROArray<KROExtendedFieldType*>(nullptr, 3); };
  const struct {
    const char* name;
    KROArray<KROExtendedFieldType*>* signature;
    long count;
    long message;
  } cases[] = {
      {nullptr, sig(), 1, 2167}, {"", sig(), 1, 2167},          {"neg", sig(), -1, 2164},
      {"nosig", nullptr, 1, 2165}, {"nullsig", onlyNull(), 1, 2165}, {"abs", sig(), 1, 2166},
  };
  const long before = KROFunction<double>::cvExtend.numberOfElements();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Starts at 0, so the expected -2 must have been written by the constructor.
    short rc = 0;
    // The failed object still owns the signature; deleting it frees both.
    auto* f = new KROFunction<double>(rc, c.name, constantOne, c.signature, c.count, 1, 0);
    EXPECT_EQ(-2, rc);
    EXPECT_EQ(std::vector<long>{c.message}, KROTestMessages::numbers(messages_.take()));
    delete f;
  }
  // None of the refused objects may have entered the registry; otherwise it would now hold
  // pointers to deleted functions.
  EXPECT_EQ(before, KROFunction<double>::cvExtend.numberOfElements());
  EXPECT_EQ(nullptr, KROFunction<double>::get("neg"));

  // Null entries leave the signature; a negative reserved word becomes 0.
  auto* mixed = new KROArray<KROExtendedFieldType*>(nullptr, 3);
  mixed->addAsLast(nullptr);
  mixed->addAsLast(new KROExtendedFieldType(KRO_CARD_SINGLE, KRO_DATA_REAL));
  short rc = -1;
  // A local array, so the registered object needs its own copy of the name: the pointers must
  // differ, and the lookup through the literal works by comparing text.
  char name[] = "plainOne";
  // Not deleted here, because the registry keeps handing it out. It stays registered for whatever
  // runs later in this process.
  auto* f = new KROFunction<double>(rc, name, constantOne, mixed, 0, 1, -5);
  ASSERT_EQ(0, rc);
  EXPECT_EQ(f, KROFunction<double>::get(name));
  EXPECT_EQ(f, KROFunction<double>::get("plainOne"));
  EXPECT_NE(name, f->name);
  // Two entries were added and one was null, so one remains.
  EXPECT_EQ(1, f->signature->numberOfElements());
  EXPECT_EQ(0, f->reserved);
  EXPECT_EQ(nullptr, KROFunction<char*>::get("plainOne"));  // the registries are apart
  EXPECT_EQ("", messages_.take());
}

// ---------------------------------------------------------------- real built-ins

TEST_F(KROFunctionTest, RealBuiltInsEvaluate) {
  const double nan = std::nan("");
  // The rows show how invalid arguments count. For sum and product one of them spoils the result,
  // while min, max and average skip them and fail only when none is left. The choice of ifr
  // depends on the value of its first argument, that of ifrValid only on its validity, so a valid
  // 0 selects the second argument. For round, 2.5 gives 2.0 and -2.5 gives -2.0, unlike
  // std::round, which moves halves away from zero.
  const struct {
    const char* name;
    std::vector<Arg> args;
    int valid;
    double result;  // NaN: not checked
  } cases[] = {
      {"abs", {{"-3", 0}}, 0, 3.0},  // the value counts also when invalid
      {"round", {{"2.5"}}, 1, 2.0},
      {"round", {{"2.6"}}, 1, 3.0},
      {"round", {{"-2.5"}}, 1, -2.0},
      {"round", {{"-2.6"}}, 1, -3.0},
      {"sqrt", {{"16"}}, 1, 4.0},
      {"sqrt", {{"-4"}}, 0, nan},
      {"sqrt", {kInvalid}, 0, nan},
      {"log", {{"0"}}, 0, nan},
      {"log10", {{"100"}}, 1, 2.0},
      {"exp", {{"0"}}, 1, 1.0},
      {"sin", {{"0"}}, 1, 0.0},
      {"cos", {kInvalid}, 0, nan},
      {"equal", {{"2"}, {"2"}}, 1, 1.0},
      {"equal", {{"2"}, kInvalid}, 0, 0.0},
      {"notEqual", {{"2"}, {"3"}}, 1, 1.0},
      {"lessOrEqual", {{"3"}, {"3"}}, 1, 1.0},
      {"lessThan", {{"3"}, {"3"}}, 1, 0.0},
      {"subtract", {{"5"}, {"7"}}, 1, -2.0},
      {"subtract", {kInvalid, {"7"}}, 0, 0.0},
      {"divide", {{"1"}, {"0"}}, 0, 0.0},
      {"divide", {{"1"}, {"4"}}, 1, 0.25},
      {"percent", {{"1"}, {"0"}}, 0, 0.0},
      {"percent", {{"1"}, {"4"}}, 1, 25.0},
      {"min", {kInvalid, {"3"}, {"5"}}, 1, 3.0},
      {"min", {kInvalid, kInvalid}, 0, 0.0},
      {"max", {{"-1"}, kInvalid, {"-4"}}, 1, -1.0},
      {"sum", {{"1"}, kInvalid, {"2"}}, 0, 0.0},
      {"sum", {{"1"}, {"2"}, {"3.5"}}, 1, 6.5},
      {"sum", {}, 1, 0.0},
      {"average", {{"2"}, kInvalid, {"4"}}, 1, 3.0},
      {"average", {kInvalid}, 0, nan},
      {"product", {{"2"}, {"3"}, {"4"}}, 1, 24.0},
      {"product", {{"2"}, kInvalid}, 0, 0.0},
      {"product", {}, 1, 1.0},
      {"ifr", {{"0"}, {"5"}, {"7"}}, 1, 7.0},
      {"ifr", {{"2"}, {"5"}, {"7"}}, 1, 5.0},
      {"ifr", {kInvalid, {"5"}, {"7"}}, 0, 0.0},
      {"ifr", {{"1"}, {"5", 0}, {"7"}}, 0, 5.0},  // a2's validity comes along
      {"ifrValid", {kInvalid, {"5"}, {"7"}}, 1, 7.0},
      {"ifrValid", {{"0"}, {"5"}, {"7"}}, 1, 5.0},
      {"stringToReal", {{" 2.5 "}}, 1, 2.5},
      {"stringToReal", {{"2.5x"}}, 0, nan},
      {"stringToReal", {kInvalid}, 0, 0.0},
      {"stringEqual", {{"ab"}, {"ab"}}, 1, 1.0},
      {"stringEqual", {{"ab"}, {"aB"}}, 1, 0.0},
      {"stringEqual", {{"ab"}, kInvalid}, 0, 0.0},
  };
  for (const auto& c : cases) {
    // The reference points into the array, so subtracting its start gives the row number and tells
    // apart rows with the same function name.
    SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(&c - cases));
    const Outcome out = evalReal(c.name, c.args);
    EXPECT_EQ(c.valid, out.valid);
    // NaN compares unequal to everything, itself included, so the marker has to be tested with
    // isnan.
    if (!std::isnan(c.result)) {
      EXPECT_DOUBLE_EQ(c.result, out.real);
    }
  }
}

TEST_F(KROFunctionTest, DeclaredWidths) {
  // Twelve values of up to 5 digits can add up to 12 * 99999 = 1199988, which has 7 digits; this
  // is the width expected for sum.
  const std::vector<Arg> twelve(12, Arg{"1", 1, 5});
  // The incoming width is treated differently by each function. Subtract takes the largest of 4, 3
  // and 6, and divide keeps 9 over 3 and 6. Product ignores the incoming 20 and adds 3 + 4 = 7,
  // while concat adds it, 2 + 3 + 4 = 9. For ifr and ifsValid the condition does not count: widths
  // 9, 3 and 6 give 6.
  const struct {
    const char* name;
    bool text;
    std::vector<Arg> args;
    long incoming;
    long width;
  } cases[] = {
      {"abs", false, {{"1", 1, 5}}, 0, 5},
      {"sqrt", false, {{"1", 1, 5}}, 0, 10},
      {"sin", false, {{"1", 1, 5}}, 0, 8},
      {"equal", false, {{"1", 1, 5}, {"1", 1, 6}}, 0, 3},
      {"subtract", false, {{"1", 1, 3}, {"1", 1, 6}}, 4, 6},
      {"divide", false, {{"1", 1, 3}, {"1", 1, 6}}, 9, 9},
      {"sum", false, twelve, 0, 7},
      {"product", false, {{"1", 1, 3}, {"1", 1, 4}}, 20, 7},
      {"ifr", false, {{"1", 1, 9}, {"1", 1, 3}, {"1", 1, 6}}, 0, 6},
      {"movingAverage", false, {{"3", 1, 1}, {"1", 1, 4}}, 0, 4},
      {"stringToReal", false, {{"1", 1, 3}}, 0, 10},
      {"concat", true, {{"a", 1, 3}, {"b", 1, 4}}, 0, 7},
      {"concat", true, {{"a", 1, 3}, {"b", 1, 4}}, 2, 9},
      {"subString", true, {{"a", 1, 5}, {"1"}, {"1"}}, 0, 5},
      {"ifsValid", true, {{"1", 1, 9}, {"a", 1, 2}, {"b", 1, 4}}, 0, 4},
      {"realToString", true, {{"1", 1, 3}}, 0, 10},
      {"stringToUpper", true, {{"a", 1, 6}}, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = c.text ? evalText(c.name, c.args, c.incoming) : evalReal(c.name, c.args, c.incoming);
    EXPECT_EQ(c.width, out.width);
  }
}

// Return values outside evaluation: 0, but 1 for sum, product, concat and
// subString (all states but 1) and movingAverage (every state).
TEST_F(KROFunctionTest, ReturnValuesOfTheOtherStates) {
  const struct {
    const char* name;
    bool text;
    int rc;
  } cases[] = {{"abs", false, 0},     {"sum", false, 1},     {"product", false, 1},
               {"movingAverage", false, 1}, {"ifs", true, 0}, {"concat", true, 1},
               {"subString", true, 1}};
  // Evaluation is left out on purpose: undo, reset and free must also work on a function that was
  // declared but never fed.
  const KRO_ComputationState order[] = {KRO_STATE_DECLARE, KRO_STATE_UNDO, KRO_STATE_RESET,
                                        KRO_STATE_FREE};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fields fields({{"1"}, {"a"}, {"b"}});
    long width = 0;
    void* state = nullptr;
    double real = 0.0;
    char* text = nullptr;
    for (KRO_ComputationState s : order) {
      const int rc = c.text ? KROFunction<char*>::get(c.name)->function(fields.args(), fields.n(), s, text, width, state)
                            : KROFunction<double>::get(c.name)->function(fields.args(), fields.n(), s, real, width, state);
      EXPECT_EQ(c.rc, rc) << "state " << s;
    }
    // After the free call nothing may be left behind, whether or not the function had allocated
    // something while being declared.
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(nullptr, state);
  }
}

// ---------------------------------------------------------------- movingAverage

class MovingAverage {
 public:
  // Argument 0 is the window and argument 1 the value; the "0" is only a placeholder until add
  // replaces it.
  explicit MovingAverage(Arg window) : fields_({window, {"0"}}) {
    f_ = KROFunction<double>::get("movingAverage")->function;
    // The members declared below already have their initial values when the constructor body runs,
    // so the declaration sees a null state.
    call(KRO_STATE_DECLARE);
  }
  ~MovingAverage() { call(KRO_STATE_FREE); }
  // Changes only the value argument; the window stays as given to the constructor.
  double add(const char* value) {
    fields_.at(1).set(value);
    call(KRO_STATE_EVALUATE);
    return result_;
  }
  double undo() {
    call(KRO_STATE_UNDO);
    return result_;
  }
  void reset() { call(KRO_STATE_RESET); }

 private:
  void call(KRO_ComputationState s) {
    // This function returns 1 in every state, so the check holds for all the calls of this class.
    EXPECT_EQ(1, f_(fields_.args(), fields_.n(), s, result_, width_, state_));
  }
  Fields fields_;
  KROFunction<double>::Function f_;
  double result_ = 0.0;
  long width_ = 0;
  void* state_ = nullptr;
};

TEST_F(KROFunctionTest, MovingAverageOverItsWindowWithUndoAndReset) {
  // With window 3 the averages are 3/1, 9/2 and 18/3. The 12 pushes out the 3, giving (6 + 9 + 12)
  // / 3 = 9. Undo must bring that 3 back, (3 + 6 + 9) / 3 = 6, so the overwritten value has to be
  // remembered.
  MovingAverage m({"3"});
  EXPECT_DOUBLE_EQ(3.0, m.add("3"));
  EXPECT_DOUBLE_EQ(4.5, m.add("6"));
  EXPECT_DOUBLE_EQ(6.0, m.add("9"));
  EXPECT_DOUBLE_EQ(9.0, m.add("12"));
  EXPECT_DOUBLE_EQ(6.0, m.undo());
  EXPECT_DOUBLE_EQ(9.0, m.add("12"));
  m.reset();
  // After the reset the 5 stands alone; values left from before would pull the average away from
  // 5.
  EXPECT_DOUBLE_EQ(5.0, m.add("5"));
  // A slot filled for the first time stays counted after its undo, as 0.0.
  MovingAverage first({"3"});
  first.add("3");
  first.add("6");
  // The 6 is replaced by 0.0 but its slot still counts, so the average is (3 + 0) / 2 = 1.5. The
  // next value goes into that same slot: (3 + 9) / 2 = 6, not a division by 3.
  EXPECT_DOUBLE_EQ(1.5, first.undo());
  EXPECT_DOUBLE_EQ(6.0, first.add("9"));
}

// Windows: invalid, below 1, NaN use 10; 1e300 and infinity cover every
// value so far. Fed 1..12, the last average tells the window.
TEST_F(KROFunctionTest, MovingAverageWindowFromItsFirstArgument) {
  // Each window leaves a different average for 1 to 12. Ten values, 3 to 12, give 7.5; 4.9 is cut
  // to 4, and 9 to 12 give 10.5; all twelve give 78 / 12 = 6.5. Negative infinity counts as below
  // 1 and so falls back to ten.
  const struct {
    Arg window;
    double last;
  } cases[] = {
      {kInvalid, 7.5},      {{"0.5"}, 7.5}, {{"nan"}, 7.5},  {{"4.9"}, 10.5},
      {{"1e300"}, 6.5},     {{"inf"}, 6.5}, {{"-inf"}, 7.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.text ? c.window.text : "invalid");
    MovingAverage m(c.window);
    double last = 0.0;
    for (int i = 1; i <= 12; ++i) last = m.add(std::to_string(i).c_str());
    EXPECT_DOUBLE_EQ(c.last, last);
  }
}

// ---------------------------------------------------------------- text built-ins

TEST_F(KROFunctionTest, TextBuiltInsEvaluate) {
  // Positions in subString start at 1 and fractions are cut, so 2.9 and 1.9 mean one character
  // from the second: "b". A bad position or length gives a valid empty text; only an invalid
  // source makes the result invalid. In realToString, -1234567.891 becomes "-1234567.9", which
  // fills exactly the 10 characters that function declares.
  const struct {
    const char* name;
    std::vector<Arg> args;
    int valid;
    const char* text;
  } cases[] = {
      {"subString", {{"abcdef"}, {"2"}, {"3"}}, 1, "bcd"},
      {"subString", {{"abcdef"}, {"5"}, {"10"}}, 1, "ef"},
      {"subString", {{"abc"}, {"0"}, {"2"}}, 1, ""},
      {"subString", {{"abc"}, {"4"}, {"1"}}, 1, ""},
      {"subString", {{"abc"}, {"2.9"}, {"1.9"}}, 1, "b"},
      {"subString", {{"abc"}, {"2"}, {"-1"}}, 1, ""},
      {"subString", {{"abc"}, kInvalid, {"1"}}, 1, ""},
      {"subString", {kInvalid, {"1"}, {"1"}}, 0, ""},
      {"subString", {{"abc"}, {"1e300"}, {"1"}}, 1, ""},
      {"subString", {{"abc"}, {"-1e300"}, {"1"}}, 1, ""},
      {"subString", {{"abc"}, {"nan"}, {"1"}}, 1, ""},
      {"subString", {{"abc"}, {"1"}, {"nan"}}, 1, ""},
      {"subString", {{"abc"}, {"1"}, {"1e300"}}, 1, "abc"},
      {"stringToUpper", {{"aBc1"}}, 1, "ABC1"},
      {"stringToLower", {{"aBc1"}}, 1, "abc1"},
      {"stringToLower", {kInvalid}, 0, ""},
      {"realToString", {{"2.5"}}, 1, "2.5"},
      {"realToString", {{"-1234567.891"}}, 1, "-1234567.9"},
      {"realToString", {{"1e300"}}, 1, "1e+300"},
      {"realToString", {kInvalid}, 0, ""},
      {"ifs", {{"0"}, {"yes"}, {"no"}}, 1, "no"},
      {"ifs", {{"2"}, {"yes"}, {"no"}}, 1, "yes"},
      {"ifs", {{"2"}, {"yes", 0}, {"no"}}, 0, ""},
      {"ifs", {kInvalid, {"yes"}, {"no"}}, 0, ""},
      {"ifsValid", {kInvalid, {"yes"}, {"no"}}, 1, "no"},
      {"ifsValid", {{"0"}, {"yes"}, {"no"}}, 1, "yes"},
      {"concat", {{"ab"}, {"c"}, {"de"}}, 1, "abcde"},
      {"concat", {{"ab"}, kInvalid, {"de"}}, 0, ""},
      {"concat", {}, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(&c - cases));
    const Outcome out = evalText(c.name, c.args);
    EXPECT_EQ(c.valid, out.valid);
    // An empty text here can also mean that no buffer was returned, as evalText makes no
    // difference between the two.
    EXPECT_EQ(c.text, out.text);
  }
}

// The buffer is sized in state 0; values and widths that grow afterwards
// are cut at the declared width.
TEST_F(KROFunctionTest, TextResultStaysWithinTheDeclaredWidth) {
  // The declared widths are 7, 3, 5 and 3 in row order, so the 20-character text must be cut at a
  // different place in each.
  const struct {
    const char* name;
    std::vector<Arg> args;
    const char* expected;
  } cases[] = {
      {"concat", {{"abc", 1, 3}, {"defg", 1, 4}}, "ABCDEFGHIJKLMNOPQRST"},
      {"stringToUpper", {{"abc", 1, 3}}, "ABCDEFGHIJKLMNOPQRST"},
      {"ifs", {{"1", 1, 1}, {"a", 1, 2}, {"b", 1, 5}}, "ABCDEFGHIJKLMNOPQRST"},
      {"subString", {{"abc", 1, 3}, {"1"}, {"100"}}, "ABCDEFGHIJKLMNOPQRST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KROFunction<char*>* f = KROFunction<char*>::get(c.name);
    Fields fields(c.args);
    long width = 0;
    void* state = nullptr;
    char* result = nullptr;
    f->function(fields.args(), fields.n(), KRO_STATE_DECLARE, result, width, state);
    // Saved now, because width is overwritten below before the evaluation.
    const long declared = width;
    // A row widens the field and brings a 20-character text.
    const size_t textArg = std::strcmp(c.name, "ifs") == 0 ? 1 : 0;
    fields.at(textArg).set(c.expected);
    fields.at(textArg).descriptor->width = 20;
    // A width passed in at evaluation must not be taken for the buffer size: 40 is far more than
    // was allocated.
    width = 40;
    EXPECT_EQ(1, f->function(fields.args(), fields.n(), KRO_STATE_EVALUATE, result, width, state));
    // This std::string constructor takes the first declared characters, for example "ABCDEFG" for
    // 7. The text is already in upper case, so stringToUpper changes nothing in it.
    EXPECT_EQ(std::string(c.expected, declared), result);
    // Reset leaves the text; free releases it.
    f->function(fields.args(), fields.n(), KRO_STATE_RESET, result, width, state);
    EXPECT_EQ(std::string(c.expected, declared), result);
    f->function(fields.args(), fields.n(), KRO_STATE_FREE, result, width, state);
    EXPECT_EQ(nullptr, result);
  }
}

// The same over categorical fields, one widened by a row value of 20
// characters after the declaration.
TEST_F(KROFunctionTest, ConcatOverAWidenedCategoricalField) {
  KROCategoricalField a("a", 3, KRO_FIELD_CATEGORICAL), b("b", 4, KRO_FIELD_CATEGORICAL);
  a.setValue("abc");
  b.setValue("defg");
  KROField* args[] = {&a, &b};
  // Only the field widths at declaration count, 3 + 4 = 7, although setting a longer value later
  // widens the field itself.
  KROFunction<char*>* concat = KROFunction<char*>::get("concat");
  long width = 0;
  void* state = nullptr;
  char* result = nullptr;
  EXPECT_EQ(1, concat->function(args, 2, KRO_STATE_DECLARE, result, width, state));
  EXPECT_EQ(7, width);
  a.setValueN("ABCDEFGHIJKLMNOPQRST", 20, 0);
  // Confirms that the field really grew; otherwise the cut below would prove nothing about the
  // buffer.
  EXPECT_EQ(20, a.getFieldWidth());
  EXPECT_EQ(1, concat->function(args, 2, KRO_STATE_EVALUATE, result, width, state));
  // The first field alone now fills all 7 characters, so nothing of "defg" fits any more.
  EXPECT_STREQ("ABCDEFG", result);
  concat->function(args, 2, KRO_STATE_FREE, result, width, state);
}

// The buffer is allocated by the declaration. When that call is skipped, evaluation must report
// invalid and leave the result null instead of writing through it, and nothing has to be freed.
TEST_F(KROFunctionTest, TextFunctionWithoutDeclarationGivesInvalid) {
  Fields fields({{"abc"}});
  long width = 0;
  void* state = nullptr;
  char* result = nullptr;
  EXPECT_EQ(0, KROFunction<char*>::get("stringToUpper")
                   ->function(fields.args(), fields.n(), KRO_STATE_EVALUATE, result, width, state));
  EXPECT_EQ(nullptr, result);
}

// ---------------------------------------------------------------- helpers

TEST(KROFunctionHelpers, CaseConversionAndDebugChecks) {
  // A writable array, since both conversions work in place. The byte outside ASCII must pass
  // through unchanged in both directions.
  char text[] = "aBz-\xe9";
  kroStrToUpper(text);
  EXPECT_STREQ("ABZ-\xe9", text);
  kroStrToLower(text);
  EXPECT_STREQ("abz-\xe9", text);
  // Null is accepted and ignored.
  kroStrToUpper(nullptr);

  KROTestField a("a"), b("b");
  KROField* both[] = {&a, &b};
  KROField* gap[] = {&a, nullptr};
  // Gives 1 only if the expected count equals the actual one and no entry is null. A null array
  // fails even when both counts are 0.
  EXPECT_EQ(1, kroCompFieldDebug(2, both, 2));
  EXPECT_EQ(0, kroCompFieldDebug(3, both, 2));
  EXPECT_EQ(0, kroCompFieldDebug(2, gap, 2));
  EXPECT_EQ(0, kroCompFieldDebug(2, nullptr, 2));
  EXPECT_EQ(0, kroCompFieldDebug(0, nullptr, 0));
  // Indexed by state: 0 for declaring (0) and evaluating (1), 1 for the three later states.
  const int nonIE[] = {0, 0, 1, 1, 1};
  for (int s = 0; s <= 4; ++s)
    EXPECT_EQ(nonIE[s], kroCompFieldDebugNonIE(static_cast<KRO_ComputationState>(s))) << s;
}

}  // namespace
