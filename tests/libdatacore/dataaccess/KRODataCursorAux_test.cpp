// Reading the type and cardinality keywords of a field entry.
#include "libdatacore/dataaccess/KRODataCursorAux.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestMessages.h"

TEST(KRODataCursorAux, ReadsTypeAndCardinality) {
  KROTestMessages messages;
  struct Case {
    const char* text;
    KRO_FieldType type;
    KRO_Cardinality cardinality;
  } cases[] = {
      {"cont single", KRO_FIELD_CONTINUOUS, KRO_CARD_SINGLE},
      {"num multiple", KRO_FIELD_NUMERIC, KRO_CARD_MULTIPLE},
      {"cat single", KRO_FIELD_CATEGORICAL, KRO_CARD_SINGLE},
      {"  discr-num\n single", KRO_FIELD_DISCRETE_NUMERIC, KRO_CARD_SINGLE},
      {"bin single", KRO_FIELD_BINARY, KRO_CARD_SINGLE},
  };
  for (const Case& c : cases) {
    std::istringstream in(std::string(c.text) + " next");
    KRO_FieldType type = KRO_FIELD_UNCLASSIFIED;
    KRO_Cardinality cardinality = KRO_CARD_MULTIPLE;
    EXPECT_EQ(kroReadFieldParams(in, type, cardinality), 0) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(cardinality, c.cardinality) << c.text;
    EXPECT_STREQ(KROBuffer::nextToken(in), "next");
  }
  EXPECT_TRUE(KROTestMessages::numbers(messages.take()).empty());
}

TEST(KRODataCursorAux, UnknownKeywordsGive2002AndStop) {
  KROTestMessages messages;
  struct Case {
    const char* text;
    const char* shown;  // the message's token and keyword list
    const char* left;   // the next token after the failed read
  } cases[] = {
      {"Cont single", "Found Cont where one of these keywords was expected: cont, num, cat, "
                      "discr-num, bin.", "single"},
      {"cont one more", "Found one where one of these keywords was expected: single, multiple.",
       "more"},
      {"", "Found  where one of these keywords", ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    KRO_FieldType type = KRO_FIELD_UNCLASSIFIED;
    KRO_Cardinality cardinality = KRO_CARD_MULTIPLE;
    EXPECT_EQ(KRODataCursorAux::readFieldParams(in, type, cardinality), -2) << c.text;
    EXPECT_EQ(type, KRO_FIELD_UNCLASSIFIED);
    EXPECT_EQ(cardinality, KRO_CARD_MULTIPLE);
    const std::string text = messages.take();
    EXPECT_EQ(KROTestMessages::numbers(text), std::vector<long>{2002}) << c.text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_STREQ(KROBuffer::nextToken(in), c.left);
  }
}

TEST(KRODataCursorAux, TypeKeywordsForTheWriter) {
  const char* expected[] = {"cat", "cont", "discr-num", nullptr, "num", "bin", nullptr};
  for (int t = 0; t < 7; ++t) {
    const char* k = KRODataCursorAux::fieldTypeKeyword(t);
    if (expected[t] == nullptr) {
      EXPECT_EQ(k, nullptr) << t;
    } else {
      EXPECT_STREQ(k, expected[t]) << t;
    }
  }
  EXPECT_EQ(KRODataCursorAux::fieldTypeKeyword(-1), nullptr);
}
