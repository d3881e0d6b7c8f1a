// The record classes of the generic-kernel section (field usages, field
// parameters, global and output-field parameters): their texts, texts cut
// by the end of the input, and their listings. Also the count line they
// share (kroCountLine).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODFieldParameters.h"
#include "libdatacore/dataaccess/KRODFieldUsage.h"
#include "libdatacore/dataaccess/KRODGlobalParameter.h"
#include "libdatacore/dataaccess/KRODOutputFieldParameter.h"
#include "libdatacore/dataaccess/KRODParameter.h"
#include "libdatacore/dataaccess/kroCountLine.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestMessages.h"

namespace {

// Copies the texts, so that lists compare by content and not by pointer. A null list gives the
// same result as an empty one, so a comparison made with this can't tell them apart.
std::vector<std::string> names(const KROArray<char*>* list) {
  std::vector<std::string> out;
  if (list == nullptr) return out;
  for (long i = 0; i < list->numberOfElements(); ++i) out.push_back(list->get(i));
  return out;
}

// The rest of the stream after a reading, to see where it stopped.
std::string rest(std::istream& in) {
  // This drops the fail and end flags, so a caller that needs them has to look before calling.
  in.clear();
  std::ostringstream s;
  // With nothing left, the insertion sets the fail bit on s, and str() still returns an empty
  // text.
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Blanks after the count are taken together only when a line end follows them. In "2   AGE\n" a
// name follows, so one blank goes and "  AGE\n" is left. A line end is taken once: after "
// -1\n\nB\n" the empty second line is still there. Negative counts are handed on unchanged.
TEST(kroCountLine, WhatFollowsTheCount) {
  KROTestMessages msgs;
  struct Case {
    const char* text;
    int ok;
    long count;
    const char* rest;
  } cases[] = {
      {"2\nAGE\n", 1, 2, "AGE\n"},
      {"2   \nAGE\n", 1, 2, "AGE\n"},       // blanks up to the line end go with it
      {"2 AGE\n", 1, 2, "AGE\n"},           // one separator
      {"2   AGE\n", 1, 2, "  AGE\n"},       // only the first blank
      {"2x\n", 1, 2, "\n"},                 // one character, whatever it is
      {"  -1\n\nB\n", 1, -1, "\nB\n"},
      {"2", 1, 2, ""},
      {"1000000000000\n", 1, 1000000000000L, ""},
      {"two\nAGE\n", 0, 7, "\nAGE\n"},      // 2002; the text is consumed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    // No row contains a 7, so finding it afterwards proves that a refused count leaves the
    // variable alone. Reading straight into it with >> would not do, since a failed conversion
    // stores 0 there.
    long count = 7;
    EXPECT_EQ(kroReadCountLine(in, count, "field-usages"), c.ok);
    EXPECT_EQ(count, c.count);
    // This comes after the other stream checks because it empties the stream.
    EXPECT_EQ(rest(in), c.rest);
    // Taking the messages also clears them, so a row sees its own messages and none from the row
    // before.
    const std::vector<long> numbers = KROTestMessages::numbers(msgs.take());
    EXPECT_EQ(numbers, c.ok ? std::vector<long>{} : std::vector<long>{2002});
  }
}

// Names read before a failure stay in the record: a count of 3 with two names keeps both, sets the
// stream to failed and gives 2006. A count of 1000000000000 with one name ends the same way, so
// the count can't serve as a size to reserve. Zero and negative counts read no names, and the
// lines after them are left alone.
TEST(KRODFieldUsage, ReadingTable) {
  KROTestMessages msgs;
  struct Case {
    const char* text;
    bool failed;
    const char* usage;
    std::vector<std::string> fields;
    long message;  // 0: none
  } cases[] = {
      {"inputs\n2\nAGE\nINCOME\nnext\n", false, "inputs", {"AGE", "INCOME"}, 0},
      {" in puts \n2 \n AGE \n\n", false, " in puts ", {" AGE ", ""}, 0},
      {"inputs\n0\n", false, "inputs", {}, 0},
      {"inputs\n-4\nAGE\n", false, "inputs", {}, 0},
      {"inputs\n1\nAGE", false, "inputs", {"AGE"}, 0},  // the last line without its line end
      {"inputs\n3\nAGE\nINCOME\n", true, "inputs", {"AGE", "INCOME"}, 2006},
      {"inputs\n1000000000000\nAGE\n", true, "inputs", {"AGE"}, 2006},
      {"inputs\nmany\nAGE\n", true, "inputs", {}, 2002},
      {"inputs", true, "inputs", {}, 2002},
      {"", true, "", {}, 2006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    // This static outlasts a row, so it is set before each reading to let the rows start alike.
    KROBuffer::cvTokenInAuxBuffer = 0;
    KRODFieldUsage usage(in);
    // The constructor does the reading and has no return value, so the stream's fail state is how
    // a caller learns that the record is incomplete.
    EXPECT_EQ(in.fail(), c.failed);
    // The name is a text and not null even when the input was empty from the start.
    EXPECT_STREQ(usage.usageName, c.usage);
    EXPECT_EQ(names(usage.fieldNames), c.fields);
    const std::vector<long> numbers = KROTestMessages::numbers(msgs.take());
    EXPECT_EQ(numbers, c.message != 0 ? std::vector<long>{c.message} : std::vector<long>{});
  }
}

// A parameter enters the list as a whole pair. In the third row "scale" has its value, but the
// input ends after "mode", so one pair is kept and the half-read one is left out.
TEST(KRODFieldParameters, ReadingTable) {
  KROTestMessages msgs;
  struct Case {
    const char* text;
    bool failed;
    std::vector<std::string> pairs;  // name=value of each parameter kept
  } cases[] = {
      {"AGE\n2\nscale\n  3.5 \nmode\n\n", false, {"scale=  3.5 ", "mode="}},
      {"AGE\n0\n", false, {}},
      {"AGE\n2\nscale\n3.5\nmode\n", true, {"scale=3.5"}},  // the second value cut off
      {"AGE\nx\n", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    KRODFieldParameters record(in);
    EXPECT_EQ(in.fail(), c.failed);
    EXPECT_STREQ(record.fieldName, "AGE");
    std::vector<std::string> pairs;
    // The pointer is tested first because a record can be without a list, as a default-built one
    // is.
    for (long i = 0; record.parameters != nullptr && i < record.parameters->numberOfElements();
         ++i) {
      pairs.push_back(std::string(record.parameters->get(i)->name) + "=" +
                      record.parameters->get(i)->value);
    }
    EXPECT_EQ(pairs, c.pairs);
    // Failing rows leave messages. They are cleared here unchecked, since this table is about the
    // pairs.
    msgs.take();
  }
}

TEST(KRODParameterRecords, PairsKeepTheirBlanksAndFailAtTheEnd) {
  KROTestMessages msgs;
  {
    // Both records read from one stream, so the second is right only if the first took exactly its
    // two lines.
    std::istringstream in(" passes \n 3\nscore-field\nSCORE \n");
    KRODGlobalParameter global(in);
    KRODOutputFieldParameter output(in);
    EXPECT_FALSE(in.fail());
    EXPECT_STREQ(global.name, " passes ");
    EXPECT_STREQ(global.value, " 3");
    EXPECT_STREQ(output.name, "score-field");
    EXPECT_STREQ(output.outputFieldName, "SCORE ");
  }
  {
    std::istringstream in("passes\n");
    KRODGlobalParameter global(in);
    EXPECT_TRUE(in.fail());
    EXPECT_STREQ(global.name, "passes");
    // The name was read and the value line is missing: the value becomes an empty text.
    EXPECT_STREQ(global.value, "");
  }
  {
    std::istringstream in("");
    KRODParameter parameter(in);
    EXPECT_TRUE(in.fail());
    EXPECT_STREQ(parameter.name, "");
    // Here the name already failed, so no value was tried and the pointer stays null. Code that
    // prints or copies a value has to allow for both outcomes.
    EXPECT_EQ(parameter.value, nullptr);
  }
  // One message for each of the two failed records, although the last one lacked both of its
  // lines.
  EXPECT_EQ(KROTestMessages::count(msgs.take(), 2006), 2);
  // Records built without a stream start with null pointers, not with empty texts.
  KRODFieldUsage usage;
  KRODFieldParameters fieldParameters;
  KRODParameter parameter;
  KRODGlobalParameter global;
  KRODOutputFieldParameter output;
  EXPECT_EQ(usage.usageName, nullptr);
  EXPECT_EQ(usage.fieldNames, nullptr);
  EXPECT_EQ(fieldParameters.parameters, nullptr);
  EXPECT_EQ(output.outputFieldName, nullptr);
}

TEST(KRODGenericRecords, Listings) {
  KROTestMessages msgs;
  // Four records of different kinds back to back: one that took a line too many or too few would
  // shift those behind it.
  std::istringstream in(
      "inputs\n2\nAGE\nINCOME\n"
      "AGE\n1\nscale\n  3.5 \n"
      "passes\n3\n"
      "score-field\nSCORE\n");
  KRODFieldUsage usage(in);
  KRODFieldParameters fieldParameters(in);
  KRODGlobalParameter global(in);
  KRODOutputFieldParameter output(in);
  ASSERT_FALSE(in.fail());
  testing::internal::CaptureStdout();
  usage.show();
  fieldParameters.show();
  global.show();
  output.show();
  // The three blanks before 3.5 are one from the label and two from the value, so the listing
  // shows the text untrimmed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "    Usage: inputs\n"
            "    Field names: \n"
            "         AGE\n"
            "         INCOME\n"
            "     Field name: AGE\n"
            "     Parameters: \n"
            "         Name:  scale\n"
            "         Value:   3.5 \n"
            "    Name:  passes\n"
            "    Value: 3\n"
            "     Name:              score-field\n"
            "     Output field name: SCORE\n");

  // Null names and null lists must be printable: the labels appear with nothing after them, and no
  // rows follow.
  KRODFieldUsage emptyUsage;
  KRODFieldParameters emptyParameters;
  KRODOutputFieldParameter emptyOutput;
  testing::internal::CaptureStdout();
  emptyUsage.show();
  emptyParameters.show();
  emptyOutput.show();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "    Usage: \n    Field names: \n"
            "     Field name: \n     Parameters: \n"
            "     Name:              \n     Output field name: \n");
}
