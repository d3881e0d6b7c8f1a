// The legacy statistics section of the descriptive-statistics result: the
// written text, the round trip through a buffer, the older layout 1, and
// the errors of the reader (steps, counts, field types).
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// A text array made for the caller, freed with its texts.
struct TextsDeleter {
  void operator()(KROArray<char*>* texts) const {
    for (long i = 0; texts != nullptr && i < texts->numberOfElements(); ++i) delete[] texts->get(i);
    delete texts;
  }
};
using Texts = std::unique_ptr<KROArray<char*>, TextsDeleter>;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class StatsSectionTest : public ::testing::Test {
 protected:
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  // The buffer text of the result; the code must be rc.
  static std::string bufferText(const KRODBasicDescrStatsResult& r, short rc = 0) {
    char* buffer = nullptr;
    long length = -1;
    EXPECT_EQ(r.saveToBuffer(buffer, length), rc);
    EXPECT_NE(buffer, nullptr);
    std::string text = buffer != nullptr ? buffer : "";
    EXPECT_EQ(length, static_cast<long>(text.size()) + 1);
    delete[] buffer;
    return text;
  }

  KROCategoricalField* categorical(const char* name, std::vector<const char*> values,
                                   std::vector<long> frequencies, long outOfRange, long total,
                                   KRO_FieldType type = KRO_FIELD_CATEGORICAL) {
    auto* field = fields.keep(new KROCategoricalField(name, 0, type));
    KROArray<char*> texts(nullptr, 2);
    for (const char* v : values) texts.addAsLast(const_cast<char*>(v));
    field->setValueRange(&texts);
    KROArray<long> counts(0, 2);
    for (long f : frequencies) counts.addAsLast(f);
    EXPECT_EQ(field->setStatistics(&counts, outOfRange, total), 0);
    return field;
  }

  // Equal-width statistics restored from figures, without bucket sums.
  KRONumericField* continuous(const char* name, double low, double high, double minimum,
                              double maximum, double sum, double squares,
                              std::vector<long> frequencies, long total) {
    auto* field = fields.keep(new KRONumericField(name, 0, KRO_FIELD_CONTINUOUS));
    KROArray<long> counts(0, 2);
    for (long f : frequencies) counts.addAsLast(f);
    EXPECT_EQ(field->setStatistics(minimum, maximum, sum, nullptr, squares, nullptr, low, high,
                                   nullptr, &counts, total, 0, 1),
              0);
    return field;
  }

  KROTestMessages msgs;
  KROStatsFields fields;
};

// A result with one categorical and one continuous field and one partition,
// as the section writes it (the buffer starts with a line feed).
const char kShoppers[] =
    "\n"
    "Shoppers\n"
    "2 2\n"
    "0\n"
    "1 0\n"
    "1 -1\n"
    "young\n"
    "10 4 \n"
    "colour\n"
    "0\n"
    "2\n"
    "red\n"
    "blue\n"
    "0\n"
    "10 1 6 3 \n"
    "4 0 3 1 \n"
    "age\n"
    "1\n"
    "2 0 10\n"
    "1 9 20 134\n"
    "10 0 2 2 0 - - \n"
    "1 4 5 17\n"
    "4 0 2 0 0 - - \n"
    "0\n"
    "-1\n";

TEST_F(StatsSectionTest, WritesTheSectionLineByLine) {
  KROCategoricalField* colour = categorical("colour", {"red", "blue"}, {6, 3}, 1, 10);
  KRONumericField* age = continuous("age", 0, 10, 1, 9, 20, 134, {0, 2, 2, 0}, 10);
  short rc = 0;
  KRODBasicDescrStatsResult result(rc, "Shoppers", "shop.res");
  auto n = kroListOf<KRONumericField*>({age});
  auto d = kroListOf<KROField*>({colour});
  auto nInd = kroListOf<long>({0});
  auto dInd = kroListOf<long>({-1});
  ASSERT_EQ(result.initialize(n.get(), d.get(), nInd.get(), dInd.get()), 0);
  result.formatVersion = 6.2;

  KROArray<long> youngColours(0, 2);
  youngColours.addAsLast(3);
  youngColours.addAsLast(1);
  KRODiscreteStatistics youngColour(rc, &youngColours, 0, 4, "colour");
  KROArray<long> youngAges(0, 2);
  for (long f : {0, 2, 0, 0}) youngAges.addAsLast(f);
  KROContinuousStatistics youngAge(rc, 1, 4, 5, nullptr, 17, nullptr, 0, 10, nullptr, &youngAges,
                                   4, "age", 0, 1);
  auto cont = kroListOf<KROContinuousStatistics*>({&youngAge});
  auto disc = kroListOf<KRODiscreteStatistics*>({&youngColour});
  new KRODBasicPartition(rc, "young", &result, cont.get(), disc.get());
  ASSERT_EQ(rc, 0);

  EXPECT_EQ(bufferText(result), kShoppers);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

  // Without a name the first line is empty; before 6.0 there is no
  // outlier-treatment line; settings go as their line-feed count and text.
  result.updateName(nullptr);
  result.formatVersion = 5.0;
  result.setMiningSettings("a=1\nb=2\n");
  std::string expected = kShoppers;
  expected.replace(0, 10, "\n\n");
  expected.replace(expected.size() - 5, 5, "2\na=1\nb=2\n\n");
  EXPECT_EQ(bufferText(result), expected);
  EXPECT_TRUE(reported().empty());
}

TEST_F(StatsSectionTest, WriterRefusesIncompleteStatisticsAndLineFeeds) {
  KROCategoricalField* colour = categorical("colour", {"red", "blue"}, {6, 3}, 1, 10);
  KRODBasicDescrStatsResult result;
  auto d = kroListOf<KROField*>({colour});
  ASSERT_EQ(result.initialize(nullptr, d.get(), nullptr, nullptr), 0);

  colour->discreteStatistics->isComplete = 0;
  EXPECT_EQ(bufferText(result, -2), "\n");
  EXPECT_EQ(reported(), Numbers{2025});
  colour->discreteStatistics->isComplete = 1;

  result.updateName("two\nlines");
  bufferText(result, -2);
  EXPECT_EQ(reported(), Numbers{2213});
  result.updateName("R");
  KROArray<char*> descriptions(nullptr, 2);
  descriptions.addAsLast(const_cast<char*>("warm"));
  descriptions.addAsLast(const_cast<char*>("cold\nand dark"));
  colour->setDescriptions(&descriptions);
  // The section stops at the text; what was written is handed over.
  const std::string partial = bufferText(result, -2);
  EXPECT_EQ(reported(), Numbers{2213});
  EXPECT_NE(partial.find("blue\n"), std::string::npos);
  EXPECT_EQ(partial.find("warm"), std::string::npos);
}

// Everything the section carries comes back, and writing the read result
// gives the same text: discrete fields of every type with descriptions and
// blanks in their texts, explicit limits with equal neighbours and a width
// unit, a single limit (no regular bucket), first-pass statistics of a
// relative width (valid values but no buckets), many buckets, bucket sums,
// two partitions, indicators, outlier treatment and settings.
TEST_F(StatsSectionTest, BufferRoundTripKeepsTheSection) {
  KROCategoricalField* colour = categorical("colour", {" red", "blue ", ""}, {6, 3, 1}, 0, 12);
  KROArray<char*> descriptions(nullptr, 2);
  descriptions.addAsLast(const_cast<char*>("  warm"));
  descriptions.addAsLast(const_cast<char*>("cold"));
  descriptions.addAsLast(const_cast<char*>("none "));
  colour->setDescriptions(&descriptions);
  KROCategoricalField* flag = categorical("flag", {"y", "n"}, {2, 9}, 1, 12, KRO_FIELD_BINARY);
  auto* count = fields.keep(new KRONumericField("count", 0, KRO_FIELD_DISCRETE_NUMERIC));
  auto values = kroListOf<double>({1, 2.5, 10});
  count->setValueRange(values.get());
  auto counts = kroListOf<long>({3, 4, 5});
  ASSERT_EQ(count->setStatistics(counts.get(), 0, 12), 0);

  KRONumericField* age = fields.continuous("age", 2, 0, 10, {1, 4, 6, 9, NAN});
  auto* limited = fields.keep(new KRONumericField("limited", 0, KRO_FIELD_CONTINUOUS));
  auto limits = kroListOf<double>({0, 1, 1, 5.25});
  limited->continuousStatistics = new KROContinuousStatistics(limits.get(), KRO_WIDTH_ABSOLUTE);
  auto* single = fields.keep(new KRONumericField("single", 0, KRO_FIELD_CONTINUOUS));
  auto one = kroListOf<double>({3});
  single->continuousStatistics = new KROContinuousStatistics(one.get(), KRO_WIDTH_ABSOLUTE);
  auto* relative = fields.keep(new KRONumericField("relative", 0, KRO_FIELD_CONTINUOUS));
  relative->continuousStatistics = new KROContinuousStatistics(0, 0.5, 0, 0, KRO_WIDTH_STAND_DEV);
  auto* many = fields.keep(new KRONumericField("many", 0, KRO_FIELD_CONTINUOUS));
  many->continuousStatistics = new KROContinuousStatistics(50, 2, 0, 100, KRO_WIDTH_ABSOLUTE);
  for (double v : {-1.0, 0.0, 0.5, 1.0 / 3, 4.75, 6.0, 7.5, 99.9, 1e6}) {
    for (KRONumericField* f : {limited, single, relative, many}) f->continuousStatistics->update(v, 1, 1);
  }
  for (KRONumericField* f : {limited, single, relative, many}) {
    f->continuousStatistics->update(0, 0, 3);
    f->continuousStatistics->complete();
  }
  ASSERT_EQ(relative->continuousStatistics->isComplete, 0);

  short rc = 0;
  KRODBasicDescrStatsResult result(rc, "Shoppers", "shop.res");
  auto n = kroListOf<KRONumericField*>({age, limited, single, relative, many});
  auto d = kroListOf<KROField*>({colour, flag, count});
  auto nInd = kroListOf<long>({0, -1, 0, -2, 0});
  auto dInd = kroListOf<long>({-3, 0, -4});
  ASSERT_EQ(result.initialize(n.get(), d.get(), nInd.get(), dInd.get()), 0);
  result.formatVersion = 6.2;
  result.outlierTreatment = 3;
  result.setMiningSettings("a=1\n\nb=2\n");
  // Two partitions holding copies of the fields' own statistics.
  KROArray<KROContinuousStatistics*> cont(nullptr, 2);
  for (long i = 0; i < result.numericFields->numberOfElements(); ++i)
    cont.addAsLast(result.numericFields->get(i)->continuousStatistics);
  KROArray<KRODiscreteStatistics*> disc(nullptr, 2);
  for (long i = 0; i < result.discreteFields->numberOfElements(); ++i)
    disc.addAsLast(result.discreteFields->get(i)->discreteStatistics);
  for (const char* name : {"p1", "p2"}) {
    new KRODBasicPartition(rc, name, &result, &cont, &disc);
    ASSERT_EQ(rc, 0);
  }

  const std::string text = bufferText(result);
  EXPECT_NE(text.find("\n-4 0 1 1 5.25\n"), std::string::npos);
  EXPECT_NE(text.find("\n-1 3\n"), std::string::npos);
  EXPECT_NE(text.find("\n0 0.5 1\n"), std::string::npos);
  EXPECT_NE(text.find("\n12 -1 9 - - \n"), std::string::npos);  // valid count, no buckets

  KRODBasicDescrStatsResult back;
  back.formatVersion = 6.2;
  ASSERT_EQ(back.loadFromBuffer(text.c_str()), 0);
  EXPECT_TRUE(reported().empty());
  EXPECT_EQ(bufferText(back), text);

  EXPECT_STREQ(back.resultName, "Shoppers");
  EXPECT_EQ(back.outlierTreatment, 3);
  EXPECT_STREQ(back.miningSettings, "a=1\n\nb=2\n");
  ASSERT_EQ(back.partitions->numberOfElements(), 2);
  EXPECT_STREQ(back.partitions->get(1)->partitionName, "p2");
  ASSERT_EQ(back.ownedFields->numberOfElements(), 8);
  ASSERT_EQ(back.discreteFields->numberOfElements(), 3);
  EXPECT_EQ(back.discreteFields->get(1)->fieldType, KRO_FIELD_BINARY);
  EXPECT_EQ(back.discreteFields->get(2)->fieldType, KRO_FIELD_DISCRETE_NUMERIC);
  EXPECT_EQ(back.discreteIndicators->get(2), -4);
  EXPECT_EQ(back.numericIndicators->get(3), -2);
  Texts texts(back.discreteFields->get(0)->getAllStringValues());
  ASSERT_EQ(texts->numberOfElements(), 3);
  EXPECT_STREQ(texts->get(0), " red");
  EXPECT_STREQ(texts->get(1), "blue ");
  Texts backDescriptions(back.discreteFields->get(0)->getAllDescriptionsOnly());
  ASSERT_NE(backDescriptions, nullptr);
  EXPECT_STREQ(backDescriptions->get(0), "  warm");
  const KROContinuousStatistics* rel = back.numericFields->get(3)->continuousStatistics;
  EXPECT_EQ(rel->nbValidValues, 9);
  EXPECT_EQ(rel->totalFrequency, 12);
  EXPECT_EQ(rel->frequencies, nullptr);
  const KROContinuousStatistics* m = back.numericFields->get(4)->continuousStatistics;
  const KROContinuousStatistics* mOrig = many->continuousStatistics;
  for (long b : {0, 1, 3, 4, 50, 51}) EXPECT_EQ(m->getFrequency(b), mOrig->getFrequency(b)) << b;
  EXPECT_DOUBLE_EQ(m->getVariance(), mOrig->getVariance());
}

// A file with CR LF line ends reads like its LF form; one whose last line
// has no line feed reads when everything was read.
TEST_F(StatsSectionTest, CrLfAndAMissingLastLineFeedRead) {
  for (const std::string& text :
       {replaceAll(kShoppers, "\n", "\r\n"), std::string(kShoppers, sizeof kShoppers - 2)}) {
    KRODBasicDescrStatsResult back;
    back.formatVersion = 6.2;
    ASSERT_EQ(back.loadFromBuffer(text.c_str()), 0);
    EXPECT_EQ(bufferText(back), kShoppers);
    EXPECT_STREQ(back.partitions->get(0)->partitionName, "young");
  }
  EXPECT_TRUE(reported().empty());
}

TEST_F(StatsSectionTest, NamesAndSettingsLoseTheirBlanksOnTheWayBack) {
  std::string text = kShoppers;
  text = replaceAll(text, "Shoppers\n", "  Shoppers \n");
  text = replaceAll(text, "young\n", " young  \n");
  text = replaceAll(text, "colour\n", " colour\n");
  text.replace(text.size() - 3, 3, "1\n  a = 1 \n b\n");
  KRODBasicDescrStatsResult back;
  back.formatVersion = 6.2;
  ASSERT_EQ(back.loadFromBuffer(text.c_str()), 0);
  EXPECT_STREQ(back.resultName, "Shoppers");
  EXPECT_STREQ(back.partitions->get(0)->partitionName, "young");
  EXPECT_STREQ(back.discreteFields->get(0)->name, "colour");
  EXPECT_STREQ(back.miningSettings, "a = 1\nb");
}

// The reader's errors on a small section (format version 0: no outlier
// treatment): each case changes one place of the text.
const char kSmall[] =
    "\n"
    "R\n"
    "1 3\n"
    "0\n"
    "0\n"
    "0\n"
    "5 \n"
    "c\n"
    "0\n"
    "2\n"
    "a\n"
    "b\n"
    "0\n"
    "5 0 2 3 \n"
    "n\n"
    "2\n"
    "2\n"
    "1\n"
    "2.5\n"
    "0\n"
    "5 0 1 1 \n"
    "x\n"
    "1\n"
    "2 0 10\n"
    "1 9 20 134\n"
    "5 1 2 2 0 - - \n"
    "-1\n";

struct ReadCase {
  const char* what;
  const char* from;  // replaced in kSmall (null: the text is cut at `to`)
  const char* to;
  Numbers messages;
  long fieldsLeft;  // fields in the result afterwards
};

TEST_F(StatsSectionTest, ReaderErrors) {
  const ReadCase cases[] = {
      {"field type 3", "x\n1\n", "x\n3\n", {2003}, 2},
      {"cut in categorical values", nullptr, "a\n", {2006, 2038}, 1},
      {"cut in categorical statistics", nullptr, "5 0 2", {2038}, 1},
      {"cut in discrete numeric values", nullptr, "2\n1\n", {2038}, 2},
      {"cut in discrete numeric statistics", nullptr, "2.5\n0\n", {2038}, 2},
      {"cut in the bucket line", nullptr, "x\n1\n2 0", {2038}, 3},
      {"cut in a statistics block", nullptr, "1 9 20", {2038}, 3},
      {"cut before the settings", nullptr, "- - \n", {2006, 2038}, 3},
      {"limits going down", "2 0 10\n", "-3 0 5 4\n", {2038}, 3},
      {"unknown width unit", "2 0 10\n", "2 0 10 9\n", {2038}, 3},
      {"no statistics object", "1 3\n", "0 3\n", {2038}, 0},
      {"negative field count", "1 3\n", "1 -1\n", {2038}, 0},
      {"negative indicator count", "0\n0\n0\n5", "0\n-2\n0\n5", {2038}, 0},
      {"value count beyond the text", "c\n0\n2\n", "c\n0\n2000000000\n", {2038}, 1},
      {"limit count beyond the text", "2 0 10\n", "-999999999999 0 1\n", {2038}, 3},
      {"frequencies above the total", "5 0 2 3 \n", "4 0 2 3 \n", {2110, 2083}, 1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kSmall;
    if (c.from != nullptr) {
      ASSERT_NE(text.find(c.from), std::string::npos);
      text = replaceAll(text, c.from, c.to);
    } else {
      ASSERT_NE(text.find(c.to), std::string::npos);
      text.resize(text.find(c.to) + std::strlen(c.to));
    }
    KRODBasicDescrStatsResult result;
    EXPECT_EQ(result.loadFromBuffer(text.c_str()), -2);
    EXPECT_EQ(reported(), c.messages);
    long held = (result.discreteFields ? result.discreteFields->numberOfElements() : 0) +
                (result.numericFields ? result.numericFields->numberOfElements() : 0);
    EXPECT_EQ(held, c.fieldsLeft);
    EXPECT_EQ(result.partitions->numberOfElements(), 0);
  }
  KRODBasicDescrStatsResult fine;
  EXPECT_EQ(fine.loadFromBuffer(kSmall), 0);
  EXPECT_TRUE(reported().empty());
}

// A CR that the reader would take for part of a line end is refused like a
// line feed: a value ending with one (read from "b\r\r\n" of a CR LF file)
// and settings with one before a line feed or at the end.
TEST_F(StatsSectionTest, WriterRefusesTextsEndingWithACarriageReturn) {
  std::string text = replaceAll(kSmall, "\n", "\r\n");
  text = replaceAll(text, "b\r\n", "b\r\r\n");
  KRODBasicDescrStatsResult back;
  ASSERT_EQ(back.loadFromBuffer(text.c_str()), 0);
  bufferText(back, -2);
  EXPECT_EQ(reported(), Numbers{2213});

  KRODBasicDescrStatsResult fine;
  ASSERT_EQ(fine.loadFromBuffer(kSmall), 0);
  for (const char* settings : {"a\r", "a\r\nb", "a\nb\r"}) {
    SCOPED_TRACE(settings);
    fine.setMiningSettings(settings);
    bufferText(fine, -2);
    EXPECT_EQ(reported(), Numbers{2213});
  }
  fine.setMiningSettings("a\rb\n");
  EXPECT_NE(bufferText(fine).find("\n1\na\rb\n\n"), std::string::npos);
}

// An open histogram (bucket line "0 width") whose block has its minimum
// above its maximum keeps its two counts in place: the text reads back as
// written, where the counts used to move to the next bucket and then fall
// off the end.
TEST_F(StatsSectionTest, OpenHistogramWithMinimumAboveMaximumReadsBackAsWritten) {
  const std::string text =
      "\nS\n1 1\n0\n1 0\n0\n10 \nv\n1\n0 31\n5 -1 4 0\n10 2 0 - - \n-1\n";
  KRODBasicDescrStatsResult back;
  ASSERT_EQ(back.loadFromBuffer(text.c_str()), 0);
  EXPECT_EQ(bufferText(back), text);
  const KROContinuousStatistics* v = back.numericFields->get(0)->continuousStatistics;
  EXPECT_EQ(v->nbBuckets, 0);
  EXPECT_EQ(v->getFrequency(0L), 2);
  EXPECT_TRUE(reported().empty());
}

// Statistics that counted valid values but no buckets are written "-1
// valid": the text holds no frequencies however many buckets the bucket
// line counts, so a section ending with such a field reads back. They come
// back not complete and are written the same way again (completed, they
// would be written with empty buckets and read back without valid values).
TEST_F(StatsSectionTest, StatisticsWithoutBucketCountsReadBackAsWritten) {
  for (const char* unit : {" 1", ""}) {
    SCOPED_TRACE(std::string("width unit") + unit);
    const std::string text = replaceAll(
        replaceAll(replaceAll(kShoppers, "2 0 10\n", std::string("100000 0 10") + unit + "\n"),
                   "10 0 2 2 0 - - \n", "10 -1 4 - - \n"),
        "4 0 2 0 0 - - \n", "4 -1 2 - - \n");
    KRODBasicDescrStatsResult back;
    ASSERT_EQ(back.loadFromBuffer(text.c_str()), 0);
    EXPECT_EQ(bufferText(back), text);
    const KROContinuousStatistics* age = back.numericFields->get(0)->continuousStatistics;
    EXPECT_EQ(age->nbBuckets, 100000);
    EXPECT_EQ(age->nbValidValues, 4);
    EXPECT_EQ(age->isComplete, 0);
    EXPECT_TRUE(reported().empty());
  }
}

// An open histogram ("0 width") restored with its two bucket counts keeps
// them and stays open (ranged, its counts would fall outside every bucket).
// Without counts it is completed with the range of its values, and the
// writer lists every bucket of that range: a range the rest of the text
// could not describe is refused when read, so that a short text cannot make
// a result whose section is gigabytes long. A bucket count beyond the
// largest a histogram keeps is refused as well.
TEST_F(StatsSectionTest, BucketCountsTheTextCannotDescribeAreRefused) {
  const std::string settings = "0\n" + std::string(40, 's') + "\n";
  const std::string head = "\nS\n1 1\n0\n1 0\n0\n10 \nv\n1\n";
  const std::string counted = head + "0 10\n1 2000000000 200 5000\n10 3 4 - - \n-1\n";
  KRODBasicDescrStatsResult open;
  ASSERT_EQ(open.loadFromBuffer(counted.c_str()), 0);
  EXPECT_EQ(open.numericFields->get(0)->continuousStatistics->nbBuckets, 0);
  EXPECT_EQ(bufferText(open), counted);
  const std::string ranged = head + "0 10\n1 95 200 5000\n10 -1 0 - - \n" + settings;
  KRODBasicDescrStatsResult fine;
  ASSERT_EQ(fine.loadFromBuffer(ranged.c_str()), 0);
  EXPECT_EQ(fine.numericFields->get(0)->continuousStatistics->nbBuckets, 10);
  EXPECT_NE(bufferText(fine).find("\n10 0 100\n"), std::string::npos);
  EXPECT_TRUE(reported().empty());

  const std::string refused[] = {
      head + "0 10\n1 2e+09 200 5000\n10 -1 0 - - \n" + settings,
      head + "0 10\n1 95 200 5000\n10 -1 0 - - \n-1\n",
      head + "2147483647 0 10\n1 9 20 134\n10 -1 4 - - \n-1\n",
      head + "3000 0 10\n1 9 20 134\n10 -1 0 - - \n" + settings,
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    KRODBasicDescrStatsResult result;
    EXPECT_EQ(result.loadFromBuffer(text.c_str()), -2);
    EXPECT_EQ(reported(), Numbers{2038});
  }
}

// The step of a failed read is named after the file.
TEST_F(StatsSectionTest, StepsNameThePlaceOfTheFailedRead) {
  struct {
    const char* cut;
    const char* step;
  } cases[] = {{"5 0 2", "(875)"},  {"2\n1\n", "(932)"}, {"2.5\n0\n", "(976)"},
               {"2 0", "(1056)"},   {"1 9 20", "(1087)"}};
  for (const auto& c : cases) {
    std::string text = kSmall;
    text.resize(text.find(c.cut) + std::strlen(c.cut));
    short rc = 0;
    KRODBasicDescrStatsResult result(rc, "/data/r.res");
    std::istringstream in(text);
    double real = 0;
    KROArray<char*>* names = nullptr;
    KROArray<KROArray<KROContinuousStatistics*>*>* cont = nullptr;
    KROArray<KROArray<KRODiscreteStatistics*>*>* disc = nullptr;
    long nFields = 0;
    EXPECT_EQ(result.loadResults(in, 2, real, names, cont, disc, nFields), -2);
    KRODBasicDescrStatsResult::cleanup(nFields, names, cont, disc);
    const std::string log = msgs.take();
    EXPECT_NE(log.find(std::string("/data/r.res  ") + c.step), std::string::npos) << log;
  }
}

// Layout 1: no out-of-range counts, equal widths only; with layout flag 1
// the entries carry their totals, otherwise the record-count line gives
// them. A zero indicator count leaves that list absent.
TEST_F(StatsSectionTest, ReadsLayoutOne) {
  const std::string withTotals =
      "\nR\n2 2\n0.25\n0\n1 -1\nP\n7 3 \n"
      "c\n0\n2\na\nb\n0\n7 4 3\n3 2 1\n"
      "x\n1\n2 0 10 1 9 20 134 7 2 2\n1 4 5 17 3 2 0\n";
  const std::string withoutTotals =
      "\nR\n2 2\n0.25\n0\n1 -1\nP\n7 3 \n"
      "c\n0\n2\na\nb\n0\n4 3\n2 1\n"
      "x\n1\n2 0 10 1 9 20 134 2 2\n1 4 5 17 2 0\n";
  for (long layout : {1, 0}) {
    SCOPED_TRACE(layout);
    KRODBasicDescrStatsResult result;
    std::istringstream in(layout == 1 ? withTotals : withoutTotals);
    double real = 0;
    KROArray<char*>* names = nullptr;
    KROArray<KROArray<KROContinuousStatistics*>*>* cont = nullptr;
    KROArray<KROArray<KRODiscreteStatistics*>*>* disc = nullptr;
    long nFields = 0;
    ASSERT_EQ(result.loadResultsV1(in, layout, real, names, cont, disc, nFields), 0);
    EXPECT_EQ(real, 0.25);
    EXPECT_EQ(nFields, 2);
    EXPECT_EQ(result.numericIndicators, nullptr);
    ASSERT_NE(result.discreteIndicators, nullptr);
    EXPECT_EQ(result.discreteIndicators->get(0), -1);
    ASSERT_EQ(names->numberOfElements(), 1);
    EXPECT_STREQ(names->get(0), "P");

    const KRODiscreteStatistics* c = result.discreteFields->get(0)->discreteStatistics;
    EXPECT_EQ(c->totalFrequency, 7);
    EXPECT_EQ(c->outOfRangeFrequency, 0);
    EXPECT_EQ(c->frequencies->get(1), 3);
    const KRODiscreteStatistics* cp = disc->get(0)->get(0);
    EXPECT_EQ(cp->totalFrequency, 3);
    EXPECT_EQ(cp->frequencies->get(0), 2);

    const KROContinuousStatistics* x = result.numericFields->get(0)->continuousStatistics;
    EXPECT_EQ(x->totalFrequency, 7);
    EXPECT_EQ(x->nbValidValues, 4);
    EXPECT_EQ(x->nbBuckets, 2);
    EXPECT_EQ(x->getFrequency(0L), 0);
    EXPECT_EQ(x->getFrequency(2L), 2);
    EXPECT_EQ(x->getFrequency(3L), 0);
    EXPECT_DOUBLE_EQ(x->getMean(), 5);
    const KROContinuousStatistics* xp = cont->get(0)->get(0);
    EXPECT_EQ(xp->totalFrequency, 3);
    EXPECT_EQ(xp->highestLimit, 10);
    EXPECT_EQ(xp->getFrequency(1L), 2);
    KRODBasicDescrStatsResult::cleanup(nFields, names, cont, disc);
    // The fields belong to the result.
    EXPECT_EQ(result.ownedFields->numberOfElements(), 2);
  }
  EXPECT_TRUE(reported().empty());
}

// A layout-1 histogram needs a bucket: with none it used to be read as a
// shape the current layout cannot write (written as ten empty buckets).
TEST_F(StatsSectionTest, LayoutOneRefusesAHistogramWithoutBuckets) {
  const std::string text =
      "\nR\n1 1\n0\n0\n0\n4 \nx\n1\n0 0.3 1 1 9 20 134 4\n";
  KRODBasicDescrStatsResult result;
  std::istringstream in(text);
  double real = 0;
  KROArray<char*>* names = nullptr;
  KROArray<KROArray<KROContinuousStatistics*>*>* cont = nullptr;
  KROArray<KROArray<KRODiscreteStatistics*>*>* disc = nullptr;
  long nFields = 0;
  EXPECT_EQ(result.loadResultsV1(in, 1, real, names, cont, disc, nFields), -2);
  KRODBasicDescrStatsResult::cleanup(nFields, names, cont, disc);
  EXPECT_EQ(reported(), Numbers{2038});
}

// A settings text longer than the size estimate still goes whole into the
// buffer, which is sized from the text.
TEST_F(StatsSectionTest, BufferHoldsASectionLongerThanTheEstimate) {
  KROCategoricalField* colour = categorical("colour", {"red"}, {1}, 0, 1);
  KRODBasicDescrStatsResult result;
  auto d = kroListOf<KROField*>({colour});
  ASSERT_EQ(result.initialize(nullptr, d.get(), nullptr, nullptr), 0);
  const std::string settings(5000, 's');
  result.setMiningSettings(settings.c_str());
  const std::string text = bufferText(result);
  EXPECT_GT(static_cast<long>(text.size()), result.getResultSize());
  EXPECT_EQ(text.compare(text.size() - settings.size() - 3, std::string::npos,
                         "0\n" + settings + "\n"),
            0);
}

}  // namespace
