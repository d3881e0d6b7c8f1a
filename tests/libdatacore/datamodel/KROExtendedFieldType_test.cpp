/*
 * Checks how a signature entry packs cardinality and data type into one code, how field types map
 * to data types, and how checkSignature() judges a list of argument fields against such entries.
 * The first tests look at single entries and at the helpers that build a one-entry signature. The
 * later ones go through Call, which builds the fields and entries, keeps them alive and passes raw
 * pointers to the check. A refusal shows twice, as return code -2 and as a numbered message that
 * KROTestMessages collects, so the tests compare both.
 */
#include "libdatacore/datamodel/KROExtendedFieldType.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/KROTestField.h"
#include "tests/support/KROTestMessages.h"

namespace {

TEST(KROExtendedFieldType, CodesTestsAndNames) {
  struct Case {
    KROExtendedFieldType type;
    long code;
    int single, string, real;
    const char* cardinality;
    const char* names;
  };
  // The code is a sum: 1 for string, 2 for real, 3 for both, plus 4 when the cardinality is
  // multiple. Multiple real is therefore 4 + 2 = 6, and leaving out the data type gives 3 or 7.
  const Case cases[] = {
      {KROExtendedFieldType(KRO_CARD_SINGLE, KRO_DATA_STRING), 1, 1, 1, 0, "single", "KROCHAR*"},
      {KROExtendedFieldType(KRO_CARD_SINGLE, KRO_DATA_REAL), 2, 1, 0, 1, "single", "KROREAL"},
      {KROExtendedFieldType(KRO_CARD_SINGLE, KRO_DATA_OTHER), 3, 1, 1, 1, "single",
       "KROCHAR*, KROREAL"},
      {KROExtendedFieldType(KRO_CARD_MULTIPLE, KRO_DATA_STRING), 5, 0, 1, 0, "multiple", "KROCHAR*"},
      {KROExtendedFieldType(KRO_CARD_MULTIPLE, KRO_DATA_REAL), 6, 0, 0, 1, "multiple", "KROREAL"},
      {KROExtendedFieldType(KRO_CARD_MULTIPLE), 7, 0, 1, 1, "multiple", "KROCHAR*, KROREAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.code, c.type.code);
    EXPECT_EQ(c.single, c.type.checkCardinality(KRO_CARD_SINGLE));
    // An entry admits exactly one cardinality, so the two answers are complements.
    EXPECT_EQ(1 - c.single, c.type.checkCardinality(KRO_CARD_MULTIPLE));
    EXPECT_EQ(c.string, c.type.checkType(KRO_DATA_STRING));
    EXPECT_EQ(c.real, c.type.checkType(KRO_DATA_REAL));
    // "Other" fits nothing, also an entry that admits any data type.
    EXPECT_EQ(0, c.type.checkType(KRO_DATA_OTHER));
    EXPECT_STREQ(c.cardinality, c.type.cardinalityName());
    // fieldTypeNames() returns a new array that the caller has to free with delete[], hence the
    // array form of unique_ptr.
    std::unique_ptr<char[]> names(c.type.fieldTypeNames());
    EXPECT_STREQ(c.names, names.get());
  }
}

TEST(KROExtendedFieldType, FieldTypeToDataType) {
  // Plain ints are used so that a number outside the listed types, such as -1, can be tried too;
  // it has to end up as "other" like the unclassified type 3.
  const struct {
    int type;
    KRO_FieldDataType data;
  } cases[] = {{0, KRO_DATA_STRING}, {5, KRO_DATA_STRING}, {1, KRO_DATA_REAL}, {2, KRO_DATA_REAL},
               {4, KRO_DATA_REAL},   {3, KRO_DATA_OTHER},  {6, KRO_DATA_OTHER}, {-1, KRO_DATA_OTHER}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.data, KROGeneralField::fieldTypeToDataType(static_cast<KRO_FieldType>(c.type)))
        << c.type;
  }
}

TEST(KROExtendedFieldType, SignatureHelpersHoldOneNewEntry) {
  std::unique_ptr<KROArray<KROExtendedFieldType*>> s(
      KROExtendedFieldType::signature(KRO_CARD_MULTIPLE, KRO_DATA_REAL));
  ASSERT_EQ(1, s->numberOfElements());
  EXPECT_EQ(nullptr, s->initValue());
  EXPECT_EQ(6, s->get(0)->code);
  // The array does not free what its elements point to. The entry has to be deleted while the
  // array still exists, since get(0) is the only way to reach it.
  delete s->get(0);
  std::unique_ptr<KROArray<KROExtendedFieldType*>> any(KROExtendedFieldType::signature(KRO_CARD_SINGLE));
  EXPECT_EQ(3, any->get(0)->code);
  delete any->get(0);
}

// Argument fields of the given types and a signature of the given entries,
// freed together.
class Call {
 public:
  Call(std::vector<int> types, std::vector<KROExtendedFieldType> entries)
      : signature_(nullptr, 1) {
    for (int t : types) {
      // The unique_ptr owns the field and args_ keeps the bare pointer. Growth of fields_ moves
      // only the owners, so pointers stored earlier stay valid; the same holds for entries_ and
      // signature_.
      fields_.emplace_back(new KROTestField("arg", static_cast<KRO_FieldType>(t)));
      args_.push_back(fields_.back().get());
    }
    for (const KROExtendedFieldType& e : entries) {
      entries_.emplace_back(new KROExtendedFieldType(e));
      signature_.addAsLast(entries_.back().get());
    }
  }
  short check(long nargs, const KROArray<KROExtendedFieldType*>* signature) {
    return KROExtendedFieldType::checkSignature("f", args_.data(), static_cast<long>(args_.size()),
                                                signature, nargs);
  }
  short check(long nargs) { return check(nargs, &signature_); }
  KROField* arg(size_t i) { return args_[i]; }

 private:
  std::vector<std::unique_ptr<KROTestField>> fields_;
  std::vector<KROField*> args_;
  std::vector<std::unique_ptr<KROExtendedFieldType>> entries_;
  KROArray<KROExtendedFieldType*> signature_;
};

const KROExtendedFieldType kReal(KRO_CARD_SINGLE, KRO_DATA_REAL);
const KROExtendedFieldType kString(KRO_CARD_SINGLE, KRO_DATA_STRING);
const KROExtendedFieldType kAny(KRO_CARD_SINGLE);

TEST(KROExtendedFieldTypeCheck, ArgumentsAgainstEntriesAndTheLastEntry) {
  KROTestMessages msgs;
  struct Case {
    std::vector<int> types;
    std::vector<KROExtendedFieldType> entries;
    // The exact number of arguments asked for; 0 leaves the number open, which is why three
    // arguments pass with nargs 0 but fail with nargs 2.
    long nargs;
    short rc;
    const char* message;  // expected text of the one message, or null
  };
  const Case cases[] = {
      // The last entry covers all further arguments.
      {{1, 1, 1}, {kReal}, 0, 0, nullptr},
      {{1, 1, 0}, {kReal}, 0, -2,
       "2101 (E): f: argument 3 does not fit the signature, which asks for cardinality single "
       "and type KROREAL."},
      // Binary fits a string entry, a numeric (not yet classified) field a real one.
      {{5, 4}, {kString, kReal}, 2, 0, nullptr},
      {{0, 2, 4}, {kString, kReal}, 3, 0, nullptr},
      {{2, 0}, {kString, kReal}, 2, -2, "2101 (E): f: argument 1 "},
      // An unclassified field fits no entry, not even "any".
      {{3}, {kAny}, 1, -2, "and type KROCHAR*, KROREAL."},
      // The count is checked before any argument.
      {{3, 3, 3}, {kReal}, 2, -2, "2102 (E): f takes 2 arguments, but 3 were given."},
      {{}, {kReal}, 1, -2, "2102 (E): f takes 1 arguments, but 0 were given."},
      // No arguments need no entry.
      {{}, {}, 0, 0, nullptr},
      // A field of multiple cardinality does not fit a single entry.
      {{1}, {KROExtendedFieldType(KRO_CARD_MULTIPLE, KRO_DATA_REAL)}, 1, -2,
       "cardinality multiple and type KROREAL."},
      // An empty signature cannot describe an argument.
      {{1}, {}, 0, -2, "2165 (E): Function f has no signature."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case with " << c.types.size() << " args, nargs " << c.nargs);
    Call call(c.types, c.entries);
    EXPECT_EQ(c.rc, call.check(c.nargs));
    // take() also empties the collector. Without it a message from a refused case would show up in
    // the next case that expects none.
    const std::string text = msgs.take();
    if (c.message == nullptr) {
      EXPECT_EQ("", text);
    } else {
      EXPECT_EQ(1u, KROTestMessages::numbers(text).size()) << text;
      EXPECT_NE(std::string::npos, text.find(c.message)) << text;
    }
  }
}

TEST(KROExtendedFieldTypeCheck, NullSignatureAndNullArgument) {
  KROTestMessages msgs;
  Call call({1}, {kReal});
  EXPECT_EQ(-2, call.check(0, nullptr));
  EXPECT_EQ(1, KROTestMessages::count(msgs.take(), 2165));
  Call none({}, {});
  // With no arguments there is nothing to describe, so even a null signature is accepted; with one
  // argument the same null gave 2165.
  EXPECT_EQ(0, none.check(0, nullptr));
  KROField* missing[] = {nullptr};
  KROArray<KROExtendedFieldType*> signature(nullptr, 1);
  KROExtendedFieldType real(KRO_CARD_SINGLE, KRO_DATA_REAL);
  signature.addAsLast(&real);
  // A null argument is refused like a field of the wrong type, with 2101, although the count of 1
  // is right.
  EXPECT_EQ(-2, KROExtendedFieldType::checkSignature("g", missing, 1, &signature, 1));
  EXPECT_EQ(1, KROTestMessages::count(msgs.take(), 2101));
}

}  // namespace
