// The PMML elements of the descriptive-statistics result and its
// stand-alone BivariateStats document.
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "libdatacore/datamodel/KRODNormalizedField.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "tests/libdatacore/results/KROStatsFields.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// What a writer call produced inside an open element (so that the layout
// starts as it does inside a document).
template <class Write>
std::string written(Write write) {
  std::ostringstream out;
  {
    // The inner block ends the XML stream before out is read, so that nothing it still holds is
    // missing from the text.
    KROUXMLostream xml(out);
    xml.startElem("X");
    write(xml);
    xml.endElem("X");
  }
  std::string text = out.str();
  // An element that received no content is closed in the short form, so this is what a writer that
  // wrote nothing leaves.
  if (text == "<X/>\n") return "";
  // Strip the surrounding element and the line break before its end.
  const std::string open = "<X>\n";
  // Each piece is removed only if it is there, since the line break after the start tag depends on
  // what was written. For example, "<X>\n<C/>\n</X>\n" comes back as "<C/>".
  if (text.compare(0, open.size(), open) == 0) text.erase(0, open.size());
  const std::string close = "</X>\n";
  // The length is compared first, because the subtraction is unsigned and would wrap round for a
  // shorter text.
  if (text.size() >= close.size() && text.compare(text.size() - close.size(), close.size(), close) == 0)
    text.erase(text.size() - close.size());
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class StatsPMMLTest : public ::testing::Test {
 protected:
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  // KIND (categorical), SIZE (discrete numeric), AGE (continuous, buckets
  // [0,5) and [5,10)); SIZE supplementary, AGE predicted; outliers as
  // extreme values.
  void buildSmall(KRODBasicDescrStatsResult& result) {
    // The indicator lists run parallel to the field lists: -2 belongs to AGE, and 0 and -1 to KIND
    // and SIZE in that order. Of the AGE values 1 falls into the first bucket, 6 and 7 into the
    // second, and 12 lies above the range.
    KROTestField* kind = fields.categorical("KIND", {"a", "b", "a", nullptr});
    KRONumericField* size = fields.discreteNumeric("SIZE", {1, 2, 2});
    KRONumericField* age = fields.continuous("AGE", 2, 0, 10, {1, 6, 7, 12});
    auto n = kroListOf<KRONumericField*>({age});
    auto d = kroListOf<KROField*>({kind, size});
    auto ni = kroListOf<long>({-2});
    auto di = kroListOf<long>({0, -1});
    // A fatal failure leaves just this helper, not the test that called it.
    ASSERT_EQ(result.initialize(n.get(), d.get(), ni.get(), di.get()), 0);
    // The treatment is no argument of initialize, so it is set on the result directly.
    result.outlierTreatment = 3;
    result.updateName("stats");
  }

  KROTestMessages msgs;
  // The fields belong to the fixture, which outlives the results declared inside the tests; a
  // result therefore never points at a field already destroyed.
  KROStatsFields fields;
};

TEST_F(StatsPMMLTest, BivariateStatsDocumentMatchesGolden) {
  KRODBasicDescrStatsResult result;
  buildSmall(result);
  KROTestTempDir dir("bivar");
  const std::string file = dir.path() + "/stats.xml";
  ASSERT_EQ(result.saveModelXML(file.c_str()), 0);
  // The comparison is byte by byte, so a change of layout or number format also has to be made in
  // the stored document.
  EXPECT_EQ(readFile(file), readFile(KRO_TEST_DATA_DIR "/results/bivariate_stats.xml"));
  // A second opinion on well-formedness from a separate parser; the test needs xmllint on the
  // path, and --noout keeps it from printing the document.
  EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
  // file must have mode 0644, as an ordinary new file would; the 0600 of a file made by mkstemp
  // would fail.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(reported(), Numbers{});
}

// Reals are written in the "C" form with 16 digits, whatever the global
// locale of the program says.
TEST_F(StatsPMMLTest, DocumentNumbersIgnoreTheGlobalLocale) {
  // Under this locale 2500.5 would be printed as "2.500,5", so both the decimal mark and the
  // grouping would show in the document if the writer used it.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  KRODBasicDescrStatsResult result;
  // One third needs all 16 digits, while 2500.5 shows that no zeros are padded on and that a
  // number above 999 gets no separator.
  KRONumericField* x = fields.continuous("X", 1, 0, 3, {1.0 / 3, 2500.5});
  auto n = kroListOf<KRONumericField*>({x});
  ASSERT_EQ(result.initialize(n.get(), nullptr, nullptr, nullptr), 0);
  KROTestTempDir dir("locale");
  const std::string file = dir.path() + "/x.xml";
  // The locale takes over the new facet and frees it, so there is no delete for Comma.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
  // The code is kept and checked after the old locale is back, because a failing ASSERT would
  // leave the test with the comma locale still set for the whole program.
  const short rc = result.saveModelXML(file.c_str());
  std::locale::global(before);
  ASSERT_EQ(rc, 0);
  const std::string xml = readFile(file);
  EXPECT_NE(xml.find("<NumericInfo minimum=\"0.3333333333333333\" maximum=\"2500.5\"/>"),
            std::string::npos)
      << xml;
}

TEST_F(StatsPMMLTest, IncompleteStatisticsGiveAWholeDocumentWithoutModelStats) {
  KRODBasicDescrStatsResult result;
  // Both kinds of statistics are left incomplete, yet a single 2025 is expected below.
  KRONumericField* age = fields.continuous("AGE", 2, 0, 10, {1}, /*complete=*/false);
  age->continuousStatistics->momentsFixed = 0;
  KROTestField* kind = fields.categorical("KIND", {"a"}, /*complete=*/false);
  auto n = kroListOf<KRONumericField*>({age});
  auto d = kroListOf<KROField*>({kind});
  ASSERT_EQ(result.initialize(n.get(), d.get(), nullptr, nullptr), 0);
  KROTestTempDir dir("incomplete");
  const std::string file = dir.path() + "/s.xml";
  // Unlike the refusals of bad names and texts, this failure still leaves a file: the elements are
  // closed in order up to the end of PMML, with the statistics left out.
  EXPECT_EQ(result.saveModelXML(file.c_str()), -2);
  EXPECT_EQ(reported(), Numbers{2025});
  const std::string xml = readFile(file);
  EXPECT_NE(xml.find("</MiningSchema\n></BivariateStats\n></PMML>\n"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("ModelStats"), std::string::npos);
  EXPECT_NE(xml.find("modelName=\"\""), std::string::npos);  // no name: an empty one
}

// A line feed in a name, value or description refuses the document (2213),
// and so do bytes that are no characters of a document (2218: malformed
// UTF-8, a control); the file that was there stays. Well-formed UTF-8 is
// written as it is.
TEST_F(StatsPMMLTest, TextsTheDocumentCannotHoldRefuseIt) {
  KROTestTempDir dir("linefeed");
  const std::string file = dir.path() + "/s.xml";
  struct Case {
    const char* name;
    const char* value;
    const char* description;
    long message;
  } cases[] = {{"BAD\nNAME", "a", nullptr, 2213},      {"K", "a\nb", nullptr, 2213},
               {"K", "a", "two\nlines", 2213},         {"C\x8aLOR", "a", nullptr, 2218},
               {"K", "a\x01", nullptr, 2218},          {"K", "a", "caf\xc3", 2218},
               {"K", "\xed\xa0\x80", nullptr, 2218}};
  for (const Case& c : cases) {
    // Known content is put in place before each attempt, so that a save which opened or emptied
    // the file before refusing would be noticed.
    writeFile(file, "old");
    KRODBasicDescrStatsResult result;
    KROTestField* field = fields.categorical(c.name, {c.value});
    // Without a description the field gets no list at all, which is a different state from a list
    // with an empty text.
    if (c.description != nullptr) {
      auto texts = kroListOf<char*>({const_cast<char*>(c.description)});
      field->setDescriptions(texts.get());
    }
    auto d = kroListOf<KROField*>({field});
    ASSERT_EQ(result.initialize(nullptr, d.get(), nullptr, nullptr), 0);
    EXPECT_EQ(result.saveModelXML(file.c_str()), -2) << c.name;
    EXPECT_EQ(reported(), Numbers{c.message});
    EXPECT_EQ(readFile(file), "old");
  }
  KRODBasicDescrStatsResult result;
  // The literal is split before the e because a hex escape takes in every hex digit that follows,
  // and "\x9fe" would be one escape. The name holds two-byte characters and the value a three-byte
  // one.
  auto d = kroListOf<KROField*>({fields.categorical("Gr\xc3\xb6\xc3\x9f" "e", {"\xe2\x82\xac"})});
  ASSERT_EQ(result.initialize(nullptr, d.get(), nullptr, nullptr), 0);
  EXPECT_EQ(result.saveModelXML(file.c_str()), 0);
  EXPECT_NE(readFile(file).find("name=\"Gr\xc3\xb6\xc3\x9f" "e\""), std::string::npos);
  EXPECT_EQ(reported(), Numbers{});
}

// Two fields of one name, of one kind or of both, would make a document its
// reader refuses (a repeated DataField): 2511, and the file stays.
TEST_F(StatsPMMLTest, TwoFieldsOfOneNameRefuseTheDocument) {
  KROTestTempDir dir("twice");
  const std::string file = dir.path() + "/s.xml";
  // The first turn repeats REGION within the discrete list; the second has it once there and once
  // among the numeric fields. A check that looked at each list on its own would miss the second.
  for (int numeric = 0; numeric < 2; ++numeric) {
    writeFile(file, "old");
    KRODBasicDescrStatsResult result;
    auto d = kroListOf<KROField*>({fields.categorical("REGION", {"n", "s"}), fields.categorical("K", {"a"})});
    if (numeric == 0) d->addAsLast(fields.categorical("REGION", {"e"}));
    auto n = kroListOf<KRONumericField*>({fields.continuous("REGION", 2, 0, 10, {1, 6})});
    auto ni = kroListOf<long>({0});
    // The numeric field exists in both turns but is handed over in the second alone, together with
    // its indicator.
    ASSERT_EQ(result.initialize(numeric ? n.get() : nullptr, d.get(), numeric ? ni.get() : nullptr, nullptr), 0);
    EXPECT_EQ(result.saveModelXML(file.c_str()), -2);
    EXPECT_EQ(reported(), Numbers{2511});
    EXPECT_EQ(readFile(file), "old");
  }
}

TEST_F(StatsPMMLTest, SaveModelXMLIntoAMissingDirectoryOrOverADirectory) {
  KRODBasicDescrStatsResult result;
  buildSmall(result);
  KROTestTempDir dir("nodir");
  // The directory is not created on the way; the save fails.
  EXPECT_EQ(result.saveModelXML((dir.path() + "/absent/s.xml").c_str()), -2);
  const std::string sub = dir.path() + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  // A file inside makes the directory non-empty and shows afterwards that the failed save did not
  // replace or clear it.
  writeFile(sub + "/keep", "k");
  EXPECT_EQ(result.saveModelXML(sub.c_str()), -2);
  EXPECT_EQ(readFile(sub + "/keep"), "k");
  EXPECT_EQ(result.saveModelXML(nullptr), -2);
  // These failures are told by the return code alone, whereas refused texts and names also report
  // a number.
  EXPECT_EQ(reported(), Numbers{});
}

TEST_F(StatsPMMLTest, DictionaryAndSchemaOfAResultWithoutFields) {
  KRODBasicDescrStatsResult result;
  // The result was never initialized, so its writers must cope with having no fields and still
  // return 0 with an empty element.
  EXPECT_EQ(written([&](KROUXMLostream& x) { EXPECT_EQ(result.writeDataDictionary(x), 0); }),
            "<DataDictionary numberOfFields=\"0\"/>");
  EXPECT_EQ(written([&](KROUXMLostream& x) { EXPECT_EQ(result.writeMiningSchema(x), 0); }),
            "<MiningSchema/>");
  EXPECT_EQ(written([&](KROUXMLostream& x) { EXPECT_EQ(result.saveResultsXML(x), 0); }),
            "<ModelStats/>");
}

// Value children: none without a value table, displayValue on every value
// of a field with descriptions; x-isNumeric for numeric types only.
TEST_F(StatsPMMLTest, DataFieldsOfTheDiscreteTypes) {
  KRODBasicDescrStatsResult result;
  KROTestField* described = fields.categorical("D", {"a", "b"});
  auto texts = kroListOf<char*>({const_cast<char*>("Alpha"), const_cast<char*>("B & co")});
  described->setDescriptions(texts.get());
  KROTestField* binary = fields.categorical("B", {"y"}, true, KRO_FIELD_BINARY);
  KROTestField* noTable = fields.keep(new KROTestField("E"));
  // The pointer is cleared after the delete so that the field does not free the table a second
  // time when it is destroyed.
  delete noTable->valueTable;
  noTable->valueTable = nullptr;
  // The statistics have to be created before the next line can mark them complete.
  noTable->initStatistics();
  noTable->discreteStatistics->isComplete = 1;
  // A numeric field in the discrete list is still written as categorical; x-isNumeric is what
  // tells it apart. Its value is padded to 16 digits, 3.000000000000000, unlike the extremes in
  // NumericInfo.
  KRONumericField* numeric = fields.discreteNumeric("N", {3}, true, KRO_FIELD_NUMERIC);
  auto d = kroListOf<KROField*>({described, binary, noTable, numeric});
  ASSERT_EQ(result.initialize(nullptr, d.get(), nullptr, nullptr), 0);
  EXPECT_EQ(written([&](KROUXMLostream& x) { EXPECT_EQ(result.writeDataDictionary(x), 0); }),
            "<DataDictionary numberOfFields=\"4\"\n"
            "><DataField name=\"D\" optype=\"categorical\"><Value value=\"a\" displayValue=\"Alpha\""
            "/><Value value=\"b\" displayValue=\"B &amp; co\"/></DataField\n"
            "><DataField name=\"B\" optype=\"categorical\"><Value value=\"y\"/></DataField\n"
            "><DataField name=\"E\" optype=\"categorical\"\n"
            "/><DataField name=\"N\" optype=\"categorical\" x-isNumeric=\"1\"><Value value=\"3.000000000000000\"/>"
            "</DataField\n"
            "></DataDictionary>");
}

TEST_F(StatsPMMLTest, UsageTypesAndOutlierTreatments) {
  // An unknown positive indicator such as 7 writes no attribute, the same as active. Both -2 and
  // -4 become "predicted". The indicator -3 depends on the result type: "group" for 24, but
  // "supplementary" for 16.
  struct Case {
    long indicator;
    KRO_ResultType type;
    const char* expected;
  } cases[] = {{0, 24, ""},
               {7, 24, ""},
               {-1, 24, " usageType=\"supplementary\""},
               {-2, 24, " usageType=\"predicted\""},
               {-4, 10, " usageType=\"predicted\""},
               {-3, 24, " usageType=\"group\""},
               {-3, 16, " usageType=\"supplementary\""}};
  for (const Case& c : cases) {
    KRODBasicDescrStatsResult result;
    result.resultType = c.type;
    std::string text = written([&](KROUXMLostream& x) {
      // The attribute can be added only while the start tag is open, so the element is started
      // here and closed right after the call.
      x.startElemCompact("F");
      EXPECT_EQ(result.writeFieldUsageType(x, c.indicator), 0);
      x.endElem("F");
    });
    EXPECT_EQ(text, std::string("<F") + c.expected + "/>") << c.indicator << " " << c.type;
  }
  // Indexed by the treatment code. The codes 0 and 1 leave the attribute out, and so does 4, which
  // lies beyond the known ones.
  const char* outliers[] = {"", "", " outliers=\"asMissingValues\"", " outliers=\"asExtremeValues\"",
                            ""};
  for (long t = 0; t <= 4; ++t) {
    KRODBasicDescrStatsResult result;
    std::string text = written([&](KROUXMLostream& x) {
      x.startElemCompact("F");
      EXPECT_EQ(result.writeOutlierTreatment(x, t), 0);
      x.endElem("F");
    });
    EXPECT_EQ(text, std::string("<F") + outliers[t] + "/>") << t;
  }
}

// Explicit limits give the margins and the range of the MiningField; no
// regular bucket gives two Intervals and Arrays of two entries.
TEST_F(StatsPMMLTest, IntervalsOfExplicitLimitsAndOfNoRegularBucket) {
  KRODBasicDescrStatsResult result;
  KROArray<double> limits(0.0, 2);
  // Three limits make two regular buckets, [1,2) and [2,4), and the outer limits 1 and 4 become
  // lowValue and highValue.
  for (double l : {1.0, 2.0, 4.0}) limits.addAsLast(l);
  KRONumericField* x = fields.keep(new KRONumericField("X", 0, KRO_FIELD_CONTINUOUS));
  x->continuousStatistics = new KROContinuousStatistics(&limits, KRO_WIDTH_ABSOLUTE);
  // One value goes to each of the four intervals, 0.5 below and 9 above the limits, so each
  // frequency is 1, each sum is the value itself and each square sum its square: 0.25, 2.25, 9 and
  // 81.
  for (double v : {0.5, 1.5, 3.0, 9.0}) x->continuousStatistics->update(v, 1, 1);
  // The statistics are completed after the last value and before the result takes the field in.
  x->continuousStatistics->complete();
  auto n = kroListOf<KRONumericField*>({x});
  ASSERT_EQ(result.initialize(n.get(), nullptr, nullptr, nullptr), 0);

  EXPECT_EQ(written([&](KROUXMLostream& w) { result.writeMiningSchema(w); }),
            "<MiningSchema\n><MiningField name=\"X\" lowValue=\"1\" highValue=\"4\"\n"
            "/></MiningSchema>");
  EXPECT_EQ(written([&](KROUXMLostream& w) {
              w.startElemCompact("C");
              // Returns the index of the last interval, here 2 buckets + 1 = 3. The next writer
              // needs it to give its Arrays last + 1 = 4 entries, so the Intervals must be written
              // first.
              const long last = result.writeBucketLimitIntervals(w, x->continuousStatistics);
              EXPECT_EQ(last, 3);
              result.saveContStatsMoments(w, last, x->continuousStatistics);
              w.endElem("C");
            }),
            "<C><Interval closure=\"openOpen\" rightMargin=\"1\"/>"
            "<Interval closure=\"closedOpen\" leftMargin=\"1\" rightMargin=\"2\"/>"
            "<Interval closure=\"closedOpen\" leftMargin=\"2\" rightMargin=\"4\"/>"
            "<Interval closure=\"closedOpen\" leftMargin=\"4\"/>"
            "<Array n=\"4\" type=\"int\"> 1 1 1 1</Array>"
            "<Array n=\"4\" type=\"real\"> 0.5 1.5 3 9</Array>"
            "<Array n=\"4\" type=\"real\"> 0.25 2.25 9 81</Array></C>");

  KROContinuousStatistics none(1, 1, 0, 1, KRO_WIDTH_ABSOLUTE);
  // The bucket count and the upper limit are changed by hand so that the two limits differ, 0 and
  // 0.5. The output then shows that the first Interval ends at the lowest limit and the last
  // begins at the highest.
  none.nbBuckets = 0;
  none.highestLimit = 0.5;
  EXPECT_EQ(written([&](KROUXMLostream& w) {
              w.startElemCompact("C");
              const long last = result.writeBucketLimitIntervals(w, &none);
              // Without regular buckets the last index is 0 + 1 = 1, hence Arrays of two entries.
              // As no value was counted, the Arrays of sums are left out and the frequencies are
              // written as zeros.
              EXPECT_EQ(last, 1);
              result.saveContStatsMoments(w, last, &none);
              w.endElem("C");
            }),
            "<C><Interval closure=\"openOpen\" rightMargin=\"0\"/>"
            "<Interval closure=\"closedOpen\" leftMargin=\"0.5\"/>"
            "<Array n=\"2\" type=\"int\"> 0 0</Array></C>");
}

// Statistics that counted valid values but never filled their histogram
// write no frequency Array, the sums still.
TEST_F(StatsPMMLTest, NeverFilledHistogramHasNoFrequencyArray) {
  KRODBasicDescrStatsResult result;
  KROContinuousStatistics stats(2, 5, 0, 10, KRO_WIDTH_ABSOLUTE);
  // A count above 0 with no histogram behind it is the state under test, so it is set directly and
  // not through update().
  stats.nbValidValues = 3;
  stats.bucketValuesSums = new KROArray<double>(0.0, 4);
  // One entry is stored but four are written: positions beyond the stored ones read as the 0.0
  // given to the list.
  stats.bucketValuesSums->addAsLast(0.0);
  EXPECT_EQ(written([&](KROUXMLostream& w) {
              w.startElemCompact("C");
              // The last index is passed by hand, 2 buckets + 1 = 3, as no Intervals were written
              // here.
              result.saveContStatsMoments(w, 3, &stats);
              w.endElem("C");
            }),
            "<C><Array n=\"4\" type=\"real\"> 0 0 0 0</Array></C>");
}

TEST_F(StatsPMMLTest, PartitionWritesItsFieldStatistics) {
  KRODBasicDescrStatsResult result;
  KROTestField* kind = fields.categorical("KIND", {"a", "b"});
  KRONumericField* age = fields.continuous("AGE", 1, 0, 10, {4});
  auto n = kroListOf<KRONumericField*>({age});
  auto d = kroListOf<KROField*>({kind});
  ASSERT_EQ(result.initialize(n.get(), d.get(), nullptr, nullptr), 0);
  // The constructor reports through rc, so it is checked before the partition is used.
  short rc = 0;
  auto* part = new KRODBasicPartition(rc, "P1", &result);
  ASSERT_EQ(rc, 0);
  // updateStatistics takes its record from the current values of the fields, so they must be set
  // before each call. The records are ("b", 4) and ("a", 12): KIND counts 1 and 1, while AGE has 4
  // in its one bucket and 12 above it, giving sums 0, 4, 12 and squares 0, 16, 144.
  kind->set("b");
  age->value = 4;
  age->valid = 1;
  part->updateStatistics();
  kind->set("a");
  age->value = 12;
  part->updateStatistics();
  part->discreteStatistics->get(0)->outOfRangeFrequency = 1;  // as read from a file
  EXPECT_EQ(written([&](KROUXMLostream& w) { result.savePartitionXML(w, part); }),
            "<Partition name=\"P1\" size=\"2\"><PartitionFieldStats field=\"KIND\">"
            "<Counts totalFreq=\"2\" invalidFreq=\"1\"/><Array n=\"2\" type=\"int\"> 1 1</Array>"
            "</PartitionFieldStats><PartitionFieldStats field=\"AGE\"><Counts totalFreq=\"2\"/>"
            "<Array n=\"3\" type=\"int\"> 0 1 1</Array><Array n=\"3\" type=\"real\"> 0 4 12</Array>"
            "<Array n=\"3\" type=\"real\"> 0 16 144</Array></PartitionFieldStats></Partition>");
  // Missing statistics are skipped; missing frequencies give empty Arrays.
  delete part->discreteStatistics->get(0);
  // The entry is set to null and not removed, so the remaining positions still match the fields
  // and the deleted statistics cannot be reached again.
  part->discreteStatistics->replaceAtPosition(0, nullptr);
  KROContinuousStatistics* cont = part->continuousStatistics->get(0);
  // Resetting brings the total to 0, and with it the size of the Partition below: the size follows
  // the statistics, not a separate count of records. The three lists are taken away afterwards,
  // each pointer cleared after its delete.
  cont->resetAll();
  delete cont->frequencies;
  cont->frequencies = nullptr;
  delete cont->bucketValuesSums;
  cont->bucketValuesSums = nullptr;
  delete cont->bucketSquaresSums;
  cont->bucketSquaresSums = nullptr;
  EXPECT_EQ(written([&](KROUXMLostream& w) { result.savePartitionXML(w, part); }),
            "<Partition name=\"P1\" size=\"0\"><PartitionFieldStats field=\"AGE\">"
            "<Counts totalFreq=\"0\"/><Array n=\"0\" type=\"int\"/><Array n=\"0\" type=\"real\"/>"
            "<Array n=\"0\" type=\"real\"/></PartitionFieldStats></Partition>");
  // A null partition is accepted and leaves no trace in the document.
  EXPECT_EQ(written([&](KROUXMLostream& w) { result.savePartitionXML(w, nullptr); }), "");
}

TEST_F(StatsPMMLTest, Normalizations) {
  KRODBasicDescrStatsResult result;
  KROTestField* kind = fields.categorical("KIND", {"a"});
  KRONumericField* age = fields.continuous("AGE", 1, 0, 10, {4});
  // Never given a field, so it is treated like a null pointer: the writer returns 1 and writes
  // nothing.
  KRODNormalizedField none;
  KRODNormalizedField category;
  category.setField(kind);
  // The quote inside the category has to be escaped, or it would end the attribute early.
  category.linkToCategory("a\"b");
  KRODNormalizedField linear;
  linear.setField(age);
  // The points are set in descending order on purpose of the check below, where they must come out
  // by rising orig: 0 before 10.
  linear.setNumMap(10, 1);
  linear.setNumMap(0, 0);
  EXPECT_EQ(written([&](KROUXMLostream& w) {
              EXPECT_EQ(result.writeNormalizedField(w, &none), 1);
              EXPECT_EQ(result.writeNormalizedField(w, nullptr), 1);
              EXPECT_EQ(result.writeNormalizedField(w, &category), 0);
              EXPECT_EQ(result.writeNormalizedField(w, &linear), 0);
            }),
            "<NormDiscrete field=\"KIND\" value=\"a&quot;b\"/>\n"
            "<NormContinuous field=\"AGE\"><LinearNorm orig=\"0\" norm=\"0\"/>"
            "<LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous>");
}

TEST_F(StatsPMMLTest, DiscreteStatisticsLines) {
  KRODBasicDescrStatsResult result;
  KRODiscreteStatistics counted;
  // The third argument is the weight: 2 for value 0, 1 for value 2, and 1 for index -1, which
  // counts as out of range. The line therefore starts with the total 2 + 1 + 1 = 4 and the 1 out
  // of range, followed by the frequencies 2, 0, 1, 0.
  counted.update(0, 1, 2);
  counted.update(2, 1, 1);
  counted.update(-1, 1, 1);
  KRODiscreteStatistics empty;
  KROArray<const KRODiscreteStatistics*> list(nullptr, 2);
  list.addAsLast(&counted);
  list.addAsLast(&empty);
  std::ostringstream out;
  // The 4 fixes how many frequencies each line carries, whatever the statistics hold, so the empty
  // ones still give a full line of zeros.
  result.saveDiscrFieldXML(out, 4, &list);
  EXPECT_EQ(out.str(), "4 1 2 0 1 0 \n0 0 0 0 0 0 \n");
}

}  // namespace
