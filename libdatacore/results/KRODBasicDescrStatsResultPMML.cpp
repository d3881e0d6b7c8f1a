// The PMML elements that describe the data of every model document the
// system writes (DataDictionary, MiningSchema, ModelStats, Partition, Array,
// the normalizations), and the stand-alone BivariateStats document.
//
// Layout is the XML writer's: "pretty" elements are started with
// startElemPrettyCompact, "compact" ones with startElemCompact, the others
// with startElem.
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODNormalizedField.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "libdatacore/results/kroWriteFileAtomically.h"
#include "libdatacore/results/writeArray.h"

namespace {

// A null list counts as empty, so the loops below can run over an optional list without a null
// test of their own.
template <class T>
long countOf(const KROArray<T>* list) {
  return list == nullptr ? 0 : list->numberOfElements();
}

// Null text counts as having no line feed. The callers ask this before kroIsDocumentText, so that
// a line feed is reported through exceptionMessageNL and not under 2218.
bool hasLineFeed(const char* text) { return text != nullptr && std::strchr(text, '\n') != nullptr; }

// 2218 for a text whose bytes are no characters of a document (malformed
// UTF-8, a control); its code.
short notDocumentText(const char* text) {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2218, text);
}

// Frees a value list made by a field getter, texts included.
struct TextsDeleter {
  // unique_ptr doesn't call its deleter for a null pointer, so a getter that returns no list needs
  // no special case.
  void operator()(KROArray<char*>* texts) const { KRODResult::deleteStringvalArray(texts); }
};
using Texts = std::unique_ptr<KROArray<char*>, TextsDeleter>;

}  // namespace

// Writes the discrete fields with their values, then the numeric ones. A bad text ends the method
// at once with its elements still open, so on a negative code the caller has to throw the whole
// document away, as saveModelXML does. The names are checked here and not again by the later
// writers, which is why this runs before them.
short KRODBasicDescrStatsResult::writeDataDictionary(KROUXMLostream& xml) const {
  // A document names each field once (its reader refuses a repeated name),
  // so a result holding two fields of one name writes none.
  {
    // One set covers both lists, so a discrete and a numeric field may not share a name either.
    // The index runs through the discrete fields first: with nd = 3, i = 4 is numeric field 1.
    // Fields with a null name are passed over. The check comes before the first element, so a
    // repeated name leaves nothing of the dictionary in the stream.
    std::unordered_set<std::string> names;
    const long nd = countOf(discreteFields);
    const long total = nd + countOf(numericFields);
    for (long i = 0; i < total; ++i) {
      const char* name = i < nd ? discreteFields->get(i)->name : numericFields->get(i - nd)->name;
      if (name != nullptr && !names.insert(name).second) {
        return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2511, name);
      }
    }
  }
  xml.startElemPrettyCompact("DataDictionary");
  // The writer hands its bytes over as each call returns, so a stream that
  // cannot be written shows here already.
  if (xml.stream().fail()) return -2;
  xml.writeAttr("numberOfFields", countOf(discreteFields) + countOf(numericFields));
  for (long i = 0; i < countOf(discreteFields); ++i) {
    KROField* field = discreteFields->get(i);
    xml.startElemCompact("DataField");
    if (hasLineFeed(field->name)) return exceptionMessageNL(field->name);
    if (!kroIsDocumentText(field->name)) return notDocumentText(field->name);
    xml.writeAttr("name", field->name);
    xml.writeAttr("optype", "categorical");
    // A field handled as categorical can still hold numbers. The optype can't show that, so this
    // extra attribute does.
    if (KROGeneralField::fieldTypeToDataType(field->fieldType) == KRO_DATA_REAL)
      xml.writeAttr("x-isNumeric", 1L);
    // Values and descriptions are parallel lists: entry v of one belongs to entry v of the other.
    // Both are owned here and freed at the end of each pass, also when a bad text returns early.
    Texts values(field->getAllStringValues());
    Texts descriptions(values != nullptr ? field->getAllDescriptionsOnly() : nullptr);
    for (long v = 0; v < countOf(values.get()); ++v) {
      const char* value = values->get(v);
      xml.startElemCompact("Value");
      if (hasLineFeed(value)) return exceptionMessageNL(value);
      if (!kroIsDocumentText(value)) return notDocumentText(value);
      xml.writeAttr("value", value);
      if (descriptions != nullptr) {
        const char* description = descriptions->get(v);
        if (hasLineFeed(description)) return exceptionMessageNL(description);
        if (!kroIsDocumentText(description)) return notDocumentText(description);
        xml.writeAttr("displayValue", description);
      }
      xml.endElem("Value");
    }
    xml.endElem("DataField");
  }
  // Numeric fields list no values, so the name is the one text to check.
  for (long i = 0; i < countOf(numericFields); ++i) {
    KRONumericField* field = numericFields->get(i);
    xml.startElemCompact("DataField");
    if (hasLineFeed(field->name)) return exceptionMessageNL(field->name);
    if (!kroIsDocumentText(field->name)) return notDocumentText(field->name);
    xml.writeAttr("name", field->name);
    xml.writeAttr("optype", "continuous");
    xml.endElem("DataField");
  }
  xml.endElem("DataDictionary");
  return 0;
}

// Adds an attribute to the element the caller has just started, so it must run before that element
// gets a child or is ended. An indicator without a case here writes nothing.
short KRODBasicDescrStatsResult::writeFieldUsageType(KROUXMLostream& xml, long indicator) const {
  switch (indicator) {
    case cvSupplementary:
      xml.writeAttr("usageType", "supplementary");
      break;
    case cvPredicted:
    case cvPredictedClass:
      xml.writeAttr("usageType", "predicted");
      break;
    case cvGroup:
      // For a result of type 16 the group field is written as supplementary, so the same indicator
      // reads differently depending on the result type.
      xml.writeAttr("usageType", resultType == 16 ? "supplementary" : "group");
      break;
    default:
      break;
  }
  return 0;
}

short KRODBasicDescrStatsResult::writeOutlierTreatment(KROUXMLostream& xml,
                                                       KRO_OutlierTreatment treatment) const {
  // 0 and 1 (none) write nothing, like any unknown value.
  if (treatment == 2) xml.writeAttr("outliers", "asMissingValues");
  if (treatment == 3) xml.writeAttr("outliers", "asExtremeValues");
  return 0;
}

// Needs writeDataDictionary to have passed first, since the names are written here without another
// check. The indicator lists run parallel to the field lists: indicator i belongs to field i of
// the same kind. Either list may be null, and then no usage type is written.
short KRODBasicDescrStatsResult::writeMiningSchema(KROUXMLostream& xml) const {
  xml.startElemPrettyCompact("MiningSchema");
  for (long i = 0; i < countOf(discreteFields); ++i) {
    xml.startElemCompact("MiningField");
    xml.writeAttr("name", discreteFields->get(i)->name);
    if (discreteIndicators != nullptr) writeFieldUsageType(xml, discreteIndicators->get(i));
    xml.endElem("MiningField");
  }
  for (long i = 0; i < countOf(numericFields); ++i) {
    const KRONumericField* field = numericFields->get(i);
    xml.startElemCompact("MiningField");
    xml.writeAttr("name", field->name);
    if (numericIndicators != nullptr) writeFieldUsageType(xml, numericIndicators->get(i));
    // The treatment is one setting of the whole result, so all numeric fields carry the same
    // attribute.
    writeOutlierTreatment(xml, outlierTreatment);
    const KROContinuousStatistics* stats = field->continuousStatistics;
    // Without statistics there is no known range, and the element goes without lowValue and
    // highValue.
    if (stats != nullptr) {
      // The range of the regular buckets: the first and the last explicit
      // limit, or the lower bound of bucket 1 and the upper bound of bucket n.
      double low = 0.0, high = 0.0, ignored = 0.0;
      // With explicit limits 0, 10, 20 the range is 0 to 20. Without them, and with nbBuckets = 5,
      // it runs from the lower bound of bucket 1 to the upper bound of bucket 5. Buckets 0 and 6
      // are left out because they are open towards the outside. The variable ignored takes the
      // bound that isn't wanted from each call.
      if (countOf(stats->bucketLimits) > 0) {
        low = stats->bucketLimits->get(0);
        high = stats->bucketLimits->get(stats->bucketLimits->numberOfElements() - 1);
      } else {
        stats->getBucketLimits(1, low, ignored);
        stats->getBucketLimits(stats->nbBuckets, ignored, high);
      }
      xml.writeAttr("lowValue", low);
      xml.writeAttr("highValue", high);
    }
    xml.endElem("MiningField");
  }
  xml.endElem("MiningSchema");
  return 0;
}

// Null statistics give -2 before anything is written, so the enclosing element stays well formed
// even if the caller drops the code. closeElemEmpty ends the element, so no endElem may follow.
short KRODBasicDescrStatsResult::writeAggregateXML(KROUXMLostream& xml,
                                                   const KRODiscreteStatistics* stats) const {
  if (stats == nullptr) return -2;
  xml.startElemCompact("Counts");
  xml.writeAttr("totalFreq", stats->totalFrequency);
  xml.writeAttr("invalidFreq", stats->outOfRangeFrequency);
  xml.closeElemEmpty("Counts");
  return 0;
}

short KRODBasicDescrStatsResult::writeAggregateXML(KROUXMLostream& xml,
                                                   const KROContinuousStatistics* stats) const {
  if (stats == nullptr) return -2;
  xml.startElemCompact("Counts");
  xml.writeAttr("totalFreq", stats->totalFrequency);
  xml.closeElemEmpty("Counts");
  return 0;
}

short KRODBasicDescrStatsResult::writeDiscrFreqXML(KROUXMLostream& xml,
                                                   const KRODiscreteStatistics* stats) const {
  if (stats == nullptr) return -2;
  // The placeholder is written when there are no frequencies, so the enclosing element gets an
  // array either way.
  const KROArray<long> none(0, 2);
  writeArray(xml, countOf(stats->frequencies) > 0 ? stats->frequencies : &none);
  return 0;
}

namespace {

// One entry per bucket 0 .. last, read through the statistics' getter (the
// arrays are kept by internal slot, which need not be the bucket number).
template <class T>
KROArray<T> perBucket(long last, const KROContinuousStatistics& stats,
                      T (KROContinuousStatistics::*get)(long) const) {
  // Position in the returned list equals bucket number. With last = 6 it holds seven entries, for
  // buckets 0 to 6.
  KROArray<T> values(T(), last + 1);
  for (long b = 0; b <= last; ++b) values.addAsLast((stats.*get)(b));
  return values;
}

}  // namespace

// Writes three arrays in a fixed order: counts, sums of values, sums of squares. They carry no
// name, so their position tells them apart. A missing one is therefore replaced by a placeholder
// and not skipped.
short KRODBasicDescrStatsResult::writeContFreqXML(KROUXMLostream& xml,
                                                  const KROContinuousStatistics* stats) const {
  if (stats == nullptr) return -2;
  // Besides the regular buckets 1 to nbBuckets there is one below them, 0, and one above,
  // nbBuckets + 1.
  const long last = stats->nbBuckets + 1;
  const KROArray<long> noCounts(0, 2);
  const KROArray<double> noSums(0.0, 2);
  // The raw array is asked only whether it has entries. Its order is by internal slot, so the
  // values themselves go through perBucket.
  if (countOf(stats->frequencies) > 0) {
    KROArray<long> counts = perBucket(last, *stats, &KROContinuousStatistics::getFrequency);
    writeArray(xml, &counts);
  } else {
    writeArray(xml, &noCounts);
  }
  if (countOf(stats->bucketValuesSums) > 0) {
    KROArray<double> sums = perBucket(last, *stats, &KROContinuousStatistics::getValuesSum);
    writeArray(xml, &sums);
  } else {
    writeArray(xml, &noSums);
  }
  if (countOf(stats->bucketSquaresSums) > 0) {
    KROArray<double> sums = perBucket(last, *stats, &KROContinuousStatistics::getSquaresSum);
    writeArray(xml, &sums);
  } else {
    writeArray(xml, &noSums);
  }
  return 0;
}

short KRODBasicDescrStatsResult::writeUnivarStatsDiscr(KROUXMLostream& xml, const KROField* field,
                                                       const KRODiscreteStatistics* stats) const {
  if (field == nullptr || stats == nullptr) return -2;
  xml.startElemCompact("UnivariateStats");
  xml.writeAttr("field", field->name);
  // The code can be dropped: its one failure is null statistics, which were ruled out above.
  writeAggregateXML(xml, stats);
  if (countOf(stats->frequencies) > 0) {
    xml.startElem("DiscrStats");
    writeArray(xml, stats->frequencies);
    xml.endElem("DiscrStats");
  }
  xml.endElem("UnivariateStats");
  return 0;
}

short KRODBasicDescrStatsResult::writeUnivarStatsCont(KROUXMLostream& xml,
                                                      const KRONumericField* field,
                                                      const KROContinuousStatistics* stats) const {
  if (field == nullptr || stats == nullptr) return -2;
  xml.startElemCompact("UnivariateStats");
  xml.writeAttr("field", field->name);
  // The same content as writeAggregateXML writes, but started with startElem, so calling that
  // method here would change the layout of the document.
  xml.startElem("Counts");
  xml.writeAttr("totalFreq", stats->totalFrequency);
  xml.closeElemEmpty("Counts");
  saveNumericInfoXML(xml, stats);
  saveContStatsXML(xml, stats);
  xml.endElem("UnivariateStats");
  return 0;
}

short KRODBasicDescrStatsResult::saveNumericInfoXML(KROUXMLostream& xml,
                                                    const KROContinuousStatistics* stats) const {
  if (stats == nullptr) return -2;
  xml.startElemCompact("NumericInfo");
  xml.writeAttr("minimum", stats->minimum);
  xml.writeAttr("maximum", stats->maximum);
  xml.endElem("NumericInfo");
  return 0;
}

short KRODBasicDescrStatsResult::saveContStatsXML(KROUXMLostream& xml,
                                                  const KROContinuousStatistics* stats) const {
  if (stats == nullptr) return -2;
  xml.startElemCompact("ContStats");
  xml.writeAttr("totalValuesSum", stats->valuesSum);
  xml.writeAttr("totalSquaresSum", stats->squaresSum);
  // The totals are attributes and must be written before this first child. The returned bucket
  // number goes on to saveContStatsMoments, so intervals and arrays cover the same buckets and
  // entry b of an array belongs to interval b.
  const long last = writeBucketLimitIntervals(xml, stats);
  saveContStatsMoments(xml, last, stats);
  xml.endElem("ContStats");
  return 0;
}

// Writes one interval per bucket, the two outer ones included, and returns the number of the last.
// With nbBuckets = 2 that is four intervals: bucket 0 with a right margin only, buckets 1 and 2
// with both, bucket 3 with a left margin only, and the result is 3. Null statistics give -1.
long KRODBasicDescrStatsResult::writeBucketLimitIntervals(
    KROUXMLostream& xml, const KROContinuousStatistics* stats) const {
  if (stats == nullptr) return -1;
  const long n = stats->nbBuckets;
  for (long b = 0; b <= n + 1; ++b) {
    double low = 0.0, high = 0.0;
    stats->getBucketLimits(b, low, high);
    xml.startElem("Interval");
    // Bucket 0 has no left margin that could be closed. The others include their lower limit, so a
    // value equal to a limit is described as part of the bucket above it.
    xml.writeAttr("closure", b == 0 ? "openOpen" : "closedOpen");
    if (b > 0) xml.writeAttr("leftMargin", low);
    if (b <= n) xml.writeAttr("rightMargin", high);
    xml.endElem("Interval");
  }
  return n + 1;
}

// Unlike writeContFreqXML, this leaves a missing array out and writes no placeholder.
short KRODBasicDescrStatsResult::saveContStatsMoments(KROUXMLostream& xml, long lastBucket,
                                                      const KROContinuousStatistics* stats) const {
  if (stats == nullptr) return -2;
  // Incomplete statistics that counted valid values into no bucket never
  // filled their histogram: they have no frequencies to show.
  const bool neverFilled =
      stats->isComplete == 0 && stats->nbValidValues > 0 && stats->getSumOfFrequencies(1) == 0;
  // Incomplete statistics with 40 valid values and a frequency sum of 0 get no counts, since a row
  // of zeros would contradict the 40. With no valid values the zeros are true and are written.
  if (!neverFilled) {
    KROArray<long> counts = perBucket(lastBucket, *stats, &KROContinuousStatistics::getFrequency);
    writeArray(xml, &counts);
  }
  if (countOf(stats->bucketValuesSums) > 0) {
    KROArray<double> sums = perBucket(lastBucket, *stats, &KROContinuousStatistics::getValuesSum);
    writeArray(xml, &sums);
  }
  if (countOf(stats->bucketSquaresSums) > 0) {
    KROArray<double> sums = perBucket(lastBucket, *stats, &KROContinuousStatistics::getSquaresSum);
    writeArray(xml, &sums);
  }
  return 0;
}

short KRODBasicDescrStatsResult::saveResultsXML(KROUXMLostream& xml) const {
  // Tested before the element is started, so the -2 leaves no trace in the document and
  // saveModelXML can go on to close it properly.
  if (!basicStatsComplete(1)) return -2;
  xml.startElemPrettyCompact("ModelStats");
  for (long i = 0; i < countOf(discreteFields); ++i) {
    const KROField* field = discreteFields->get(i);
    // A field without statistics makes the helper return -2 with nothing written. That code is
    // dropped, and the field is simply absent from ModelStats.
    writeUnivarStatsDiscr(xml, field, field->discreteStatistics);
  }
  for (long i = 0; i < countOf(numericFields); ++i) {
    const KRONumericField* field = numericFields->get(i);
    writeUnivarStatsCont(xml, field, field->continuousStatistics);
  }
  xml.endElem("ModelStats");
  return 0;
}

// The partition's statistics carry no names here. They are matched by index with the field lists
// of this result, so both must keep the same order. A null partition writes nothing.
void KRODBasicDescrStatsResult::savePartitionXML(KROUXMLostream& xml,
                                                 const KRODBasicPartition* partition) const {
  if (partition == nullptr) return;
  xml.startElemCompact("Partition");
  xml.writeAttr("name", partition->partitionName);
  xml.writeAttr("size", partition->getFrequency());
  const KROArray<KRODiscreteStatistics*>* discrete = partition->discreteStatistics;
  for (long i = 0; i < countOf(discrete); ++i) {
    const KRODiscreteStatistics* stats = discrete->get(i);
    // Skipping still advances i, so a gap in the statistics doesn't shift the names of the fields
    // after it. Entries beyond the field list have no name to go by and are left out.
    if (stats == nullptr || i >= countOf(discreteFields)) continue;
    xml.startElem("PartitionFieldStats");
    xml.writeAttr("field", discreteFields->get(i)->name);
    writeAggregateXML(xml, stats);
    writeDiscrFreqXML(xml, stats);
    xml.endElem("PartitionFieldStats");
  }
  const KROArray<KROContinuousStatistics*>* continuous = partition->continuousStatistics;
  // The index starts again at 0, because the continuous statistics are matched with numericFields
  // alone.
  for (long i = 0; i < countOf(continuous); ++i) {
    const KROContinuousStatistics* stats = continuous->get(i);
    if (stats == nullptr || i >= countOf(numericFields)) continue;
    xml.startElem("PartitionFieldStats");
    xml.writeAttr("field", numericFields->get(i)->name);
    writeAggregateXML(xml, stats);
    writeContFreqXML(xml, stats);
    xml.endElem("PartitionFieldStats");
  }
  xml.endElem("Partition");
}

// The category decides the form: with one, the field becomes a NormDiscrete for that value, and
// without one a NormContinuous. Nothing to write gives 1, a positive code, where the statistics
// writers give -2.
short KRODBasicDescrStatsResult::writeNormalizedField(
    KROUXMLostream& xml, const KRODNormalizedField* normalization) const {
  if (normalization == nullptr || normalization->field == nullptr) return 1;
  if (normalization->category != nullptr) {
    xml.startElemCompact("NormDiscrete");
    xml.writeAttr("field", normalization->field->name);
    xml.writeAttr("value", normalization->category);
    xml.endElem("NormDiscrete");
    return 0;
  }
  xml.startElemCompact("NormContinuous");
  xml.writeAttr("field", normalization->field->name);
  // originals and normalized are parallel and must both hold nbPoints entries. The points 0 to 0
  // and 50 to 1 become two LinearNorm elements, in the order in which they are kept.
  for (long i = 0; i < normalization->nbPoints; ++i) {
    xml.startElem("LinearNorm");
    xml.writeAttr("orig", normalization->originals.get(i));
    xml.writeAttr("norm", normalization->normalized.get(i));
    xml.endElem("LinearNorm");
  }
  xml.endElem("NormContinuous");
  return 0;
}

void KRODBasicDescrStatsResult::saveDiscrFieldXML(
    std::ostream& out, long nValues, KROArray<const KRODiscreteStatistics*>* stats) const {
  saveDiscrField(out, nValues, stats);
}

// Two codes are kept apart: rc for the content of the document and written for the file. Returning
// false from the callback gives the document up, while returning true keeps it even if rc is
// negative.
short KRODBasicDescrStatsResult::saveModelXML(const char* fileName) const {
  short rc = 0;
  const short written = kroWriteFileAtomically(fileName, [&](std::ostream& out) {
    KROUXMLostream xml(out);
    writeCommonXMLHeader(xml, resultType);
    xml.startElemPrettyCompact("PMML");
    xml.writeAttr("version", "1.1");
    writePMMLHeader(xml);
    // Comes first among the parts that describe the fields, because its checks on the names also
    // cover the writers after it.
    rc = writeDataDictionary(xml);
    if (rc < 0) return false;  // an unfinished document replaces nothing
    xml.startElemPrettyCompact("BivariateStats");
    xml.writeAttr("modelName", resultName != nullptr ? resultName : "");
    // Catches a stream that failed since the dictionary was begun, before the rest is written in
    // vain.
    if (out.fail()) {
      rc = -2;
      return false;
    }
    writeMiningSchema(xml);
    // Incomplete statistics leave ModelStats out of a document that is
    // still whole; the code tells the caller.
    rc = saveResultsXML(xml);
    xml.endElem("BivariateStats");
    xml.endElem("PMML");
    return true;
  });
  // rc goes first, or a successful write would hide that ModelStats is missing. With incomplete
  // statistics the callback returns true and the caller still gets -2, so a negative code doesn't
  // prove that no file was written.
  if (rc < 0) return rc;
  return written;
}
