// Reading the statistics elements of a PMML document: fields, value tables,
// usage indicators, outlier treatment, field statistics and the statistics
// of a Partition; refused documents give their code and message.
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KRODOMDocument.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {

using Numbers = std::vector<long>;

// Every call reads the file again, so a test can cut and edit its copy without touching what the
// next test sees.
std::string fixture() { return readFile(std::string(KRO_TEST_DATA_DIR) + "/results/stats.xml"); }

// text with the first occurrence of from replaced by to (which must exist).
std::string edit(std::string text, const std::string& from, const std::string& to) {
  // Since the first match is the one replaced, the search text must be long enough to hit the
  // intended element. For example, name="age" optype reaches the DataField and not a later element
  // that also names age.
  const size_t at = text.find(from);
  // A pattern that no longer occurs in the fixture fails the test here but does not stop it. The
  // text comes back unchanged, because std::string::replace would throw on npos.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Returns the parser's own code, which callers compare with 0: a negative value means that doc
// cannot be used.
short parse(const std::string& text, KRODOMDocument& doc) {
  // mem points at the bytes of text without copying them, so text must live through the parse. One
  // test passes a temporary string and uses doc afterwards, so it counts on doc not needing the
  // text once the call is over.
  const KRODMemData mem{reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<unsigned int>(text.size()), "test.xml"};
  const KROLangContext context;
  return KRODOMDocument::parseDocument(mem, 0, &context, doc);
}

// Tests that call read() several times fill the same result again, so a later read has to replace
// the fields and indicators of the earlier one.
class PMMLStatsReadTest : public ::testing::Test {
 protected:
  // Parses text and reads its statistics into result.
  short read(const std::string& text) {
    // The document is gone when read() returns, so whatever the tests look at afterwards must be
    // held by result itself.
    KRODOMDocument doc;
    EXPECT_GE(parse(text, doc), 0);
    return result.readDataDictionaryMiningSchemaModelStats(doc);
  }
  // Taking the messages also clears them: loops call this once per case and expect exactly the
  // numbers of that case.
  Numbers reported() { return KROTestMessages::numbers(msgs.take()); }

  KROTestMessages msgs;
  KRODBasicDescrStatsResult result;
};

// Copies the value texts into strings so that a whole list can be compared at once; a field
// without a list gives an empty vector. The list comes from the field but is the caller's to
// release, through deleteStringvalArray because its elements are char pointers.
std::vector<std::string> valuesOf(const KROField* field) {
  std::vector<std::string> out;
  KROArray<char*>* all = field->getAllStringValues();
  for (long i = 0; all != nullptr && i < all->numberOfElements(); ++i) out.push_back(all->get(i));
  KRODResult::deleteStringvalArray(all);
  return out;
}

// Discrete and numeric fields are indexed separately, each from 0. The indicator at an index
// belongs to the field at the same index of its own list, so color and kids are discrete 0 and 1,
// age and income numeric 0 and 1.
TEST_F(PMMLStatsReadTest, ReadsFieldsIndicatorsAndStatistics) {
  ASSERT_EQ(read(fixture()), 0);
  EXPECT_EQ(reported(), Numbers{});
  ASSERT_EQ(result.discreteFields->numberOfElements(), 2);
  ASSERT_EQ(result.numericFields->numberOfElements(), 2);
  // Fields of both lists are held here together: 2 discrete + 2 numeric = 4.
  EXPECT_EQ(result.ownedFields->numberOfElements(), 4);

  const KROField* color = result.discreteFields->get(0);
  const KROField* kids = result.discreteFields->get(1);
  EXPECT_STREQ(color->name, "color");
  EXPECT_EQ(color->fieldType, KRO_FIELD_CATEGORICAL);
  EXPECT_NE(dynamic_cast<const KROCategoricalField*>(color), nullptr);
  EXPECT_EQ(valuesOf(color), (std::vector<std::string>{"red", "green", "blue"}));
  EXPECT_EQ(kids->fieldType, KRO_FIELD_DISCRETE_NUMERIC);
  // Unlike the string values, this list holds plain doubles, so an ordinary delete releases it.
  KROArray<double>* reals = kids->getAllRealValues();
  ASSERT_NE(reals, nullptr);
  ASSERT_EQ(reals->numberOfElements(), 3);
  EXPECT_EQ(reals->get(2), 2.5);
  delete reals;
  EXPECT_EQ(result.numericFields->get(0)->fieldType, KRO_FIELD_CONTINUOUS);

  // predicted, supplementary; active, group
  EXPECT_EQ(result.discreteIndicators->get(0), -2);
  EXPECT_EQ(result.discreteIndicators->get(1), -1);
  EXPECT_EQ(result.numericIndicators->get(0), 0);
  EXPECT_EQ(result.numericIndicators->get(1), -3);
  EXPECT_EQ(result.outlierTreatment, 3);  // the last numeric MiningField decides

  const KRODiscreteStatistics* cs = color->discreteStatistics;
  ASSERT_NE(cs, nullptr);
  // The listed frequencies 5, 3 and 2 make 10; with the 2 out of range they give the total of 12.
  EXPECT_EQ(cs->totalFrequency, 12);
  EXPECT_EQ(cs->outOfRangeFrequency, 2);
  ASSERT_NE(cs->frequencies, nullptr);
  EXPECT_EQ(cs->frequencies->get(0), 5);
  EXPECT_EQ(cs->frequencies->get(2), 2);

  const KROContinuousStatistics* age = result.numericFields->get(0)->continuousStatistics;
  ASSERT_NE(age, nullptr);
  // Five Intervals share four limits, 10, 20, 30 and 40, and so give three regular buckets. Index
  // 0 counts what lies below 10 and index 4, nbBuckets + 1, what lies from 40 upwards. The five
  // frequencies 1, 2, 3, 2 and 2 add up to the total of 10.
  EXPECT_EQ(age->nbBuckets, 3);
  ASSERT_NE(age->bucketLimits, nullptr);
  EXPECT_EQ(age->bucketLimits->numberOfElements(), 4);
  EXPECT_EQ(age->bucketLimits->get(0), 10.0);
  EXPECT_EQ(age->bucketLimits->get(3), 40.0);
  EXPECT_EQ(age->totalFrequency, 10);
  EXPECT_EQ(age->nbValidValues, 10);
  EXPECT_EQ(age->minimum, 5.0);
  EXPECT_EQ(age->maximum, 50.0);
  EXPECT_EQ(age->getMean(), 25.0);
  EXPECT_EQ(age->getFrequency(0L), 1);
  EXPECT_EQ(age->getFrequency(4L), 2);
  EXPECT_EQ(age->getValuesSum(1), 30.0);
  EXPECT_EQ(age->getSquaresSum(4), 4050.0);

  // Two Intervals give one limit: no regular bucket.
  const KROContinuousStatistics* income = result.numericFields->get(1)->continuousStatistics;
  ASSERT_NE(income, nullptr);
  EXPECT_EQ(income->nbBuckets, 0);
  // The single limit 100 splits the values in two: index 0 lies below it, and index 1 is nbBuckets
  // + 1, the part above.
  EXPECT_EQ(income->lowestLimit, 100.0);
  EXPECT_EQ(income->getFrequency(0L), 1);
  EXPECT_EQ(income->getFrequency(1L), 3);
  double low = 0.0;
  double high = 0.0;
  // Valid indexes end at 1 here, so asking for the limits of 2 is turned down with 0.
  EXPECT_EQ(income->getBucketLimits(2, low, high), 0);
}

// The conversions depend on their arguments alone, so a const result that has read nothing is
// enough.
TEST(PMMLStatsConvert, UsageTypesAndOutlierTreatments) {
  const KRODBasicDescrStatsResult r;
  struct Case {
    const char* usage;
    const char* kind;
    long indicator;
  };
  // The second text counts just for "predicted", where "class" turns -2 into -4; the first row
  // shows it ignored when there is no usage type. A missing usage type reads as active, 0, but an
  // unknown one as supplementary, -1.
  const Case cases[] = {{nullptr, "class", 0},       {"predicted", "pred", -2},
                        {"predicted", "class", -4},  {"predicted", nullptr, -2},
                        {"predicted", "other", -2},  {"group", nullptr, -3},
                        {"active", nullptr, 0},      {"supplementary", nullptr, -1},
                        {"whatever", nullptr, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(r.cvtFieldUsageType(c.usage, c.kind), c.indicator) << (c.usage ? c.usage : "null");
  }
  // A missing attribute gives the same 0 as "asIs".
  EXPECT_EQ(r.cvtOutlierTreatment(nullptr), 0);
  EXPECT_EQ(r.cvtOutlierTreatment("asMissingValues"), 2);
  EXPECT_EQ(r.cvtOutlierTreatment("asExtremeValues"), 3);
  EXPECT_EQ(r.cvtOutlierTreatment("asIs"), 0);
}

// Documents that are refused: the code, the messages, and no leak.
TEST_F(PMMLStatsReadTest, RefusedDocuments) {
  struct Case {
    const char* what;
    std::string text;
    short rc;
    Numbers messages;
  };
  const std::string f = fixture();
  // Each text departs from a document that reads well in one respect, so the refusal can be put
  // down to that change. For the totals: color lists 5 + 3 + 2 = 10 against 9, and age lists 10
  // against 9, which gives 2052. With total 10 kept, age's 10 plus 1 invalid exceeds it and gives
  // 2083 instead.
  const Case cases[] = {
      {"no DataDictionary", edit(edit(f, "<DataDictionary ", "<Dictionary "), "</DataDictionary>",
                                 "</Dictionary>"),
       -2, {}},
      {"optype ordinal", edit(f, "name=\"age\" optype=\"continuous\"", "name=\"age\" optype=\"ordinal\""),
       -2, {9999}},
      {"field named twice", edit(f, "name=\"income\" optype", "name=\"age\" optype"), -2, {2511}},
      {"categorical value twice", edit(f, "<Value value=\"blue\"/>", "<Value value=\"red\"/>"), -2,
       {2510}},
      {"categorical value without text", edit(f, "<Value value=\"blue\"/>", "<Value/>"), -2, {2510}},
      {"numeric value twice", edit(f, "<Value value=\"2.5\"/>", "<Value value=\"1.0\"/>"), -2,
       {2510}},
      {"unknown MiningField", edit(f, "<MiningField name=\"kids\"", "<MiningField name=\"cats\""), -2,
       {}},
      {"MiningField without name", edit(f, "<MiningField name=\"kids\"", "<MiningField"), -2, {}},
      {"unknown UnivariateStats", edit(f, "field=\"kids\"", "field=\"cats\""), -2, {}},
      {"negative discrete frequency", edit(f, " 5 3 2<", " 5 -3 2<"), -2, {2051}},
      {"discrete frequencies above total", edit(f, "totalFreq=\"12\"", "totalFreq=\"9\""), -2,
       {2083}},
      {"discrete frequencies beyond values", edit(f, "n=\"3\" type=\"int\"> 5 3 2", "n=\"4\" type=\"int\"> 1 1 1 1"),
       -2, {2050}},
      {"negative continuous frequency", edit(f, " 1 2 3 2 2<", " 1 2 -3 2 2<"), -2, {2051}},
      {"continuous frequencies above total", edit(f, "<Counts totalFreq=\"10\"/>", "<Counts totalFreq=\"9\"/>"),
       -2, {2052}},
      {"negative continuous invalid count",
       edit(f, "<Counts totalFreq=\"10\"/>", "<Counts totalFreq=\"10\" invalidFreq=\"-1\"/>"), -2,
       {2082}},
      {"continuous invalid count above total",
       edit(f, "<Counts totalFreq=\"10\"/>", "<Counts totalFreq=\"10\" invalidFreq=\"1\"/>"), -2,
       {2083}},
      {"limits that go down",
       edit(f, "leftMargin=\"20\" rightMargin=\"30\"", "leftMargin=\"20\" rightMargin=\"15\""), -2,
       {1293}},
  };
  for (const Case& c : cases) {
    // Each case gets its own result, destroyed at the end of the turn in whatever half-read state
    // the refusal left it; its destructor has to free what had been read by then.
    KRODBasicDescrStatsResult r;
    KRODOMDocument doc;
    // The edited text must still be well-formed XML, so that the refusal comes from the statistics
    // reader and not from the parser.
    ASSERT_GE(parse(c.text, doc), 0) << c.what;
    EXPECT_EQ(r.readDataDictionaryMiningSchemaModelStats(doc), c.rc) << c.what;
    const Numbers got = reported();
    // The statistics constructors may lead with the line naming the field.
    Numbers tail = got;
    // Drops at most one leading number, 2110 for discrete or 2109 for continuous statistics, so
    // {2110, 2051} is compared as {2051}. The test for empty comes first because front() needs an
    // element.
    if (!tail.empty() && (tail.front() == 2110 || tail.front() == 2109)) tail.erase(tail.begin());
    EXPECT_EQ(tail, c.messages) << c.what;
  }
}

TEST_F(PMMLStatsReadTest, TolerantShapes) {
  const std::string f = fixture();
  // Without MiningSchema: empty indicator lists (all active), no statistics.
  const size_t from = f.find("<MiningSchema>");
  // Points behind the end tag, so that the cut takes out everything from MiningSchema through
  // ModelStats and leaves the closing tags of the document in balance.
  const size_t to = f.find("</ModelStats>") + std::string("</ModelStats>").size();
  ASSERT_EQ(read(f.substr(0, from) + f.substr(to)), 0);
  ASSERT_NE(result.discreteIndicators, nullptr);
  EXPECT_EQ(result.discreteIndicators->numberOfElements(), 0);
  // Reading past the end of the empty list gives 0, which means active. That is why callers can
  // look up an indicator by field index without checking the length.
  EXPECT_EQ(result.discreteIndicators->get(1), 0);
  EXPECT_EQ(result.discreteFields->get(0)->discreteStatistics, nullptr);

  // MiningFields out of order go to their fields; a second one replaces the
  // first; a field without one reads 0.
  std::string shuffled = edit(f, "<MiningField name=\"color\" usageType=\"predicted\"/>", "");
  // The new element stands behind the first one for kids, so the later usage type, group, must
  // win: -3 instead of the -1 of the unedited fixture. Color, whose element was removed, leaves a
  // gap at index 0.
  shuffled = edit(shuffled, "<MiningField name=\"income\"",
                  "<MiningField name=\"kids\" usageType=\"group\"/><MiningField name=\"income\"");
  ASSERT_EQ(read(shuffled), 0);
  EXPECT_EQ(result.discreteIndicators->get(0), 0);
  EXPECT_EQ(result.discreteIndicators->get(1), -3);
  EXPECT_EQ(result.numericIndicators->get(1), -3);

  // An unexpected tag is read as the expected element (reported on the
  // error stream); so is the element after MiningSchema.
  testing::internal::CaptureStderr();
  // The Extension is removed along with the start tag so that Stats stands directly where
  // ModelStats is expected. The end tag has to be renamed too, or the document would not parse.
  // The capture must already run when the read starts.
  ASSERT_EQ(read(edit(edit(f, "<Extension/>\n    <ModelStats>", "<Stats>"), "</ModelStats>", "</Stats>")),
            0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Expected element with tag 'ModelStats' but found '1' \n");
  EXPECT_NE(result.numericFields->get(0)->continuousStatistics, nullptr);

  // A numeric value that is no number reads as 0.0.
  ASSERT_EQ(read(edit(f, "<Value value=\"0\"/>", "<Value value=\"none\"/>")), 0);
  KROArray<double>* reals = result.discreteFields->get(1)->getAllRealValues();
  EXPECT_EQ(reals->get(0), 0.0);
  delete reals;
  // Nothing was taken before this line, so it covers all the reads of the test; the complaint
  // about the tag went to the error stream and not into these messages.
  EXPECT_EQ(reported(), Numbers{});
}

// Partition statistics land at their field's index.
TEST_F(PMMLStatsReadTest, PartitionStatistics) {
  // The fields have to be read first: a Partition names its fields but carries neither their
  // limits nor their extremes, which come from this result.
  ASSERT_EQ(read(fixture()), 0);
  // The elements stand in another order than the fields, and color appears twice, so position in
  // the text cannot decide the index. Kids has no Array, which is accepted because its total is 0.
  const std::string partition =
      "<Partition name=\"c1\" size=\"4\">"
      "<Extension/>"
      "<PartitionFieldStats field=\"income\"><Counts totalFreq=\"2\"/>"
      "<Array n=\"2\" type=\"int\"> 1 1</Array><Array n=\"2\" type=\"real\"> 50 150</Array>"
      "<Array n=\"2\" type=\"real\"> 2500 22500</Array></PartitionFieldStats>"
      "<PartitionFieldStats field=\"kids\"><Extension/><Counts totalFreq=\"0\" invalidFreq=\"0\"/>"
      "</PartitionFieldStats>"
      "<PartitionFieldStats field=\"color\"><Counts totalFreq=\"9\" invalidFreq=\"1\"/>"
      "<Array n=\"3\" type=\"int\"> 2 2 2</Array></PartitionFieldStats>"
      "<PartitionFieldStats field=\"color\"><Counts totalFreq=\"4\" invalidFreq=\"1\"/>"
      "<Array n=\"3\" type=\"int\"> 1 2 0</Array></PartitionFieldStats>"
      "<PartitionFieldStats field=\"age\"><Counts totalFreq=\"4\"/>"
      "<Array n=\"6\" type=\"int\"> 0 1 1 1 1 7</Array></PartitionFieldStats>"
      "</Partition>";
  KRODOMDocument doc;
  ASSERT_GE(parse(partition, doc), 0);
  KROArray<KRODiscreteStatistics*> disc(nullptr, 2);
  KROArray<KROContinuousStatistics*> cont(nullptr, 2);
  EXPECT_EQ(result.readPartitionXML(doc, doc.getDOMDocumentElement(), &disc, &cont), 0);
  ASSERT_EQ(disc.numberOfElements(), 2);
  ASSERT_EQ(cont.numberOfElements(), 2);
  // The total of 9 from the first element for color is gone, not added to.
  EXPECT_EQ(disc.get(0)->totalFrequency, 4);  // the second element for color
  EXPECT_EQ(disc.get(0)->frequencies->get(1), 2);
  EXPECT_EQ(disc.get(1)->totalFrequency, 0);
  EXPECT_TRUE(disc.get(1)->frequencies == nullptr ||
              disc.get(1)->frequencies->numberOfElements() == 0);
  const KROContinuousStatistics* age = cont.get(0);
  EXPECT_EQ(age->nbBuckets, 3);
  // The five counted entries 0, 1, 1, 1 and 1 make 4; the trailing 7 would break the total if it
  // were counted.
  EXPECT_EQ(age->totalFrequency, 4);
  EXPECT_EQ(age->getFrequency(4L), 1);  // the sixth entry is ignored
  EXPECT_EQ(age->minimum, 5.0);         // the extremes stay the field's
  EXPECT_EQ(age->maximum, 50.0);
  // Age has no Arrays of real numbers in this Partition, so its sums stay at zero.
  EXPECT_EQ(age->valuesSum, 0.0);
  // Income has the single limit 100, so 50 falls under index 0 and 150 under index 1; their
  // squares are 2500 and 22500.
  EXPECT_EQ(cont.get(1)->getValuesSum(1), 150.0);
  EXPECT_EQ(cont.get(1)->getSquaresSum(0), 2500.0);
  EXPECT_EQ(reported(), Numbers{});
  // The lists do not free the statistics put into them; that is left to the caller of
  // readPartitionXML.
  for (long i = 0; i < 2; ++i) {
    delete disc.get(i);
    delete cont.get(i);
  }

  struct Case {
    const char* what;
    const char* stats;
    Numbers messages;
  };
  // Here the leading 2109 or 2110 is part of the expectation. The four age frequencies of 1 make 4
  // against a total of 3, giving 2052; for kids 1 + 1 + 1 fits, but the invalid 1 on top does not,
  // giving 2083. A missing Array is refused as soon as the total is not 0.
  const Case bad[] = {
      {"unknown field", "<PartitionFieldStats field=\"cats\"><Counts totalFreq=\"0\"/></PartitionFieldStats>", {}},
      {"no frequency Array", "<PartitionFieldStats field=\"color\"><Counts totalFreq=\"3\"/></PartitionFieldStats>", {}},
      {"unreadable Array",
       "<PartitionFieldStats field=\"color\"><Counts totalFreq=\"3\"/><Array n=\"3\" type=\"int\"> 1 x 2</Array></PartitionFieldStats>",
       {}},
      {"negative frequency",
       "<PartitionFieldStats field=\"age\"><Counts totalFreq=\"3\"/><Array n=\"5\" type=\"int\"> 1 -1 0 0 0</Array></PartitionFieldStats>",
       {2109, 2051}},
      {"frequencies above total",
       "<PartitionFieldStats field=\"age\"><Counts totalFreq=\"3\"/><Array n=\"5\" type=\"int\"> 1 1 1 1 0</Array></PartitionFieldStats>",
       {2109, 2052}},
      {"discrete frequencies above total",
       "<PartitionFieldStats field=\"kids\"><Counts totalFreq=\"3\" invalidFreq=\"1\"/><Array n=\"3\" type=\"int\"> 1 1 1</Array></PartitionFieldStats>",
       {2110, 2083}},
  };
  for (const Case& c : bad) {
    KRODOMDocument d;
    ASSERT_GE(parse(std::string("<Partition>") + c.stats + "</Partition>", d), 0) << c.what;
    KROArray<KRODiscreteStatistics*> dl(nullptr, 2);
    KROArray<KROContinuousStatistics*> cl(nullptr, 2);
    // The same result serves every case, so a refused Partition must leave its fields fit for the
    // next one.
    EXPECT_EQ(result.readPartitionXML(d, d.getDOMDocumentElement(), &dl, &cl), -2) << c.what;
    EXPECT_EQ(reported(), c.messages) << c.what;
    // A refusal may come after some statistics were stored, so both lists are emptied here too;
    // deleting a null entry does nothing.
    for (long i = 0; i < dl.numberOfElements(); ++i) delete dl.get(i);
    for (long i = 0; i < cl.numberOfElements(); ++i) delete cl.get(i);
  }
}

}  // namespace
