// The legacy statistics section of KRODBasicDescrStatsResult (its layout is
// described in the header), its reader for the older layout 1, and the
// transfer of the section through a memory buffer.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROArrayIO.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRODBasicPartition.h"
#include "libdatacore/results/kroResultText.h"

namespace {

const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// A text written as one line must hold no line feed and must not end with a
// CR, which the reader would take for part of a CR LF line end.
bool hasLineFeed(const char* s) {
  if (s == nullptr) return false;
  const size_t n = std::strlen(s);
  return std::memchr(s, '\n', n) != nullptr || (n > 0 && s[n - 1] == '\r');
}

// The settings are written with their line feeds; a CR just before one of
// them or at the end would be read as part of a line end.
bool losesCarriageReturn(const char* s) {
  for (const char* c = s; *c != '\0'; ++c) {
    if (*c == '\r' && (c[1] == '\n' || c[1] == '\0')) return true;
  }
  return false;
}

// Frees an array of texts made for the caller, texts included.
struct TextsDeleter {
  void operator()(KROArray<char*>* texts) const {
    if (texts == nullptr) return;
    for (long i = 0; i < texts->numberOfElements(); ++i) delete[] texts->get(i);
    delete texts;
  }
};
using Texts = std::unique_ptr<KROArray<char*>, TextsDeleter>;

// The most buckets a histogram has: its bucket numbers stay within 32 bits.
const long kMostBuckets = 2147483646;

// Steps named in the read errors.
enum : long {
  kStepCategorical = 875,       // a categorical field's statistics
  kStepDiscreteValues = 932,    // the values of a discrete numeric field
  kStepDiscreteNumeric = 976,   // the statistics of a discrete numeric field
  kStepBuckets = 1056,          // a bucket line
  kStepBlock = 1087             // a statistics block of a continuous field
};

// "count v1 v2 ...", or the single "0" without a list.
void saveIndicators(std::ostream& out, const KROArray<long>* indicators) {
  out << countOf(indicators);
  for (long i = 0; i < countOf(indicators); ++i) out << ' ' << indicators->get(i);
  out << '\n';
}

// ---------------------------------------------------------------------------
// Reading

using Names = KROArray<char*>;
using ContLists = KROArray<KROArray<KROContinuousStatistics*>*>;
using DiscLists = KROArray<KROArray<KRODiscreteStatistics*>*>;

// The state of one read of the section: the stream, the result it fills and
// the lists it hands back.
class SectionReader {
 public:
  SectionReader(std::istream& in, KRODBasicDescrStatsResult& result, bool layout1, long layout)
      : in_(in), bound_(in), result_(result), layout1_(layout1), layout_(layout) {}

  short read(double& real, Names*& names, ContLists*& contStats, DiscLists*& discStats,
             long& fieldCount);

 private:
  short readHead(double& real, Names& names, long& fieldCount);
  short readField(ContLists& contStats, DiscLists& discStats);
  short readDiscrete(KROField* field, bool numeric, DiscLists& discStats);
  short readContinuous(KRONumericField* field, ContLists& contStats);
  short readContinuousV1(KRONumericField* field, ContLists& contStats);
  short readTail();

  // Error 2038 with the result file name; its code.
  short badFile() const {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2038,
                                             orEmpty(result_.resultFileName));
  }
  short badStep(long step) const { return result_.exceptionRead(result_.resultFileName, step); }
  // A count read from the stream: refused (2038) when negative or larger
  // than the rest of the stream could hold; step 0 reports the file name.
  bool countOk(long count, long minChars, long step, short& rc) const {
    if (bound_.fits(count, minChars)) return true;
    rc = step != 0 ? badStep(step) : badFile();
    return false;
  }
  // An open histogram ("0 width") takes the range of its values when it is
  // completed, and the writer lists every bucket of that range on each line
  // of the field: a short text could name billions of them. The numbers
  // the writer would list beyond those this line holds must fit in the
  // rest of the text, as a bucket count read from it must (2038, step of
  // the bucket line).
  bool describable(const KROContinuousStatistics& stats, long buckets, long listed,
                   short& rc) const {
    const bool counted = !(stats.isComplete == 0 && stats.nbValidValues > 0 &&
                           stats.getSumOfFrequencies(1) == 0);
    const long lists = (counted ? 1 : 0) + (countOf(stats.bucketValuesSums) > 0 ? 1 : 0) +
                       (countOf(stats.bucketSquaresSums) > 0 ? 1 : 0);
    const long beyond = lists * (buckets + 2) - listed;
    return beyond <= 0 || countOk(beyond, 2, kStepBuckets, rc);
  }
  bool readReal(double& value) { return kroReadArrayValue(in_, value); }
  // n counts into list (which grows with what is read).
  void readLongs(long n, KROArray<long>& list) {
    for (long i = 0; i < n && in_; ++i) {
      long v = 0;
      in_ >> v;
      list.addAsLast(v);
    }
  }
  void readReals(long n, KROArray<double>& list) {
    for (long i = 0; i < n && in_; ++i) {
      double v = 0.0;
      readReal(v);
      list.addAsLast(v);
    }
  }
  short readLines(long n, Texts& lines, long step);
  short readDescriptions(KROField* field, long step);

  std::istream& in_;
  KRODStreamBound bound_;
  KRODBasicDescrStatsResult& result_;
  bool layout1_;
  long layout_;
  long statsPerField_ = 1;  // S
  // Layout 1 without totals in the entries: the record counts of the count
  // line, overall first.
  std::vector<long> recordCounts_;
};

short SectionReader::read(double& real, Names*& names, ContLists*& contStats,
                          DiscLists*& discStats, long& fieldCount) {
  KRODBasicDescrStatsResult& r = result_;
  if (!layout1_) {
    r.resetMembers();
    r.ownedFields = new KROArray<KROField*>(nullptr, 2);
  } else {
    // Layout 1 keeps the fields already owned and the mining settings.
    KROArray<KROField*>* owned = r.ownedFields;
    char* settings = r.miningSettings;
    r.ownedFields = nullptr;
    r.miningSettings = nullptr;
    r.resetMembers();
    r.ownedFields = owned != nullptr ? owned : new KROArray<KROField*>(nullptr, 2);
    r.miningSettings = settings;
  }
  r.partitions = new KROArray<KRODBasicPartition*>(nullptr, 2);
  r.discreteFields = new KROArray<KROField*>(nullptr, 2);
  r.numericFields = new KROArray<KRONumericField*>(nullptr, 2);
  names = new Names(nullptr, 2);
  contStats = new ContLists(nullptr, 2);
  discStats = new DiscLists(nullptr, 2);
  fieldCount = 0;

  short rc = readHead(real, *names, fieldCount);
  bool failed = rc < 0;
  for (long i = 0; i < fieldCount && !failed; ++i) {
    // Layout 1 has no step checks of its own: a read that failed ends the
    // fields, and the stream check below reports it.
    if (layout1_ && in_.fail()) break;
    rc = readField(*contStats, *discStats);
    if (rc < 0) {
      // A step or count error has been reported with its own 2038.
      if (rc != -1) return rc;
      failed = true;
    }
  }
  if (!failed && !layout1_) readTail();
  if (in_.fail()) return badFile();
  return failed ? -2 : 0;
}

short SectionReader::readHead(double& real, Names& names, long& fieldCount) {
  KRODBasicDescrStatsResult& r = result_;
  short rc = 0;
  // The end of the caller's tag line, then the name.
  kroSkipLineEnd(in_, 1);
  char* name = nullptr;
  kroReadResultLine(in_, name, 1);
  r.resultName = name;

  long s = 0;
  in_ >> s;
  if (!in_) return badFile();
  if (s < 1 || !countOk(s - 1, 2, 0, rc)) return s < 1 ? badFile() : rc;
  statsPerField_ = s;
  const long nParts = s - 1;
  long f = 0;
  in_ >> f;
  if (!in_) return badFile();
  if (!countOk(f, 2, 0, rc)) return rc;
  fieldCount = f;
  readReal(real);

  for (KROArray<long>** list : {&r.numericIndicators, &r.discreteIndicators}) {
    long n = 0;
    in_ >> n;
    if (!in_) return badFile();
    if (!countOk(n, 2, 0, rc)) return rc;
    if (n == 0 && layout1_) continue;
    *list = new KROArray<long>(0, 2);
    readLongs(n, **list);
  }
  if (!in_) return badFile();

  kroSkipLineEnd(in_, 1);
  for (long p = 0; p < nParts && in_; ++p) {
    char* partName = nullptr;
    kroReadResultLine(in_, partName, 1);
    names.addAsLast(partName);
  }
  for (long p = 0; p <= nParts && in_; ++p) {
    long count = 0;
    in_ >> count;
    recordCounts_.push_back(count);
  }
  if (!in_) return badFile();
  return 0;
}

// One field. -1 for an error whose message names no step (the caller
// reports nothing more); another negative code for one that was reported
// as 2038 and ends the read at once.
short SectionReader::readField(ContLists& contStats, DiscLists& discStats) {
  KRODBasicDescrStatsResult& r = result_;
  kroSkipLineEnd(in_, -1);
  char* name = nullptr;
  kroReadResultLine(in_, name, 1);
  std::unique_ptr<char[]> nameHolder(name);
  long type = 0;
  in_ >> type;
  // The input ended before the field: reported as a failed categorical
  // field (type 0 is what a failed read gives).
  if (!in_) return layout1_ ? -1 : badStep(kStepCategorical);
  if (type == KRO_FIELD_CATEGORICAL || type == KRO_FIELD_BINARY) {
    auto* field = new KROCategoricalField(name, 0, static_cast<KRO_FieldType>(type));
    r.ownedFields->addAsLast(field);
    r.discreteFields->addAsLast(field);
    return readDiscrete(field, false, discStats);
  }
  if (type == KRO_FIELD_DISCRETE_NUMERIC || type == KRO_FIELD_NUMERIC) {
    auto* field = new KRONumericField(name, 0, static_cast<KRO_FieldType>(type));
    r.ownedFields->addAsLast(field);
    r.discreteFields->addAsLast(field);
    return readDiscrete(field, true, discStats);
  }
  if (type == KRO_FIELD_CONTINUOUS) {
    auto* field = new KRONumericField(name, 0, KRO_FIELD_CONTINUOUS);
    r.ownedFields->addAsLast(field);
    r.numericFields->addAsLast(field);
    return layout1_ ? readContinuousV1(field, contStats) : readContinuous(field, contStats);
  }
  KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2003,
                                    std::to_string(type).c_str());
  return -1;
}

short SectionReader::readLines(long n, Texts& lines, long step) {
  short rc = 0;
  if (!countOk(n, 1, step, rc)) return rc;
  kroSkipLineEnd(in_, -1);
  lines.reset(new KROArray<char*>(nullptr, 2));
  for (long i = 0; i < n && in_; ++i) {
    char* line = nullptr;
    kroReadResultLine(in_, line, 0);
    lines->addAsLast(line);
  }
  return 0;
}

short SectionReader::readDescriptions(KROField* field, long step) {
  long n = 0;
  in_ >> n;
  if (!in_) return layout1_ ? 0 : badStep(step);
  Texts descriptions;
  short rc = readLines(n, descriptions, step);
  if (rc < 0) return rc;
  if (n > 0) field->setDescriptions(descriptions.get());
  return 0;
}

short SectionReader::readDiscrete(KROField* field, bool numeric, DiscLists& discStats) {
  const long valuesStep = numeric ? kStepDiscreteValues : kStepCategorical;
  const long statsStep = numeric ? kStepDiscreteNumeric : kStepCategorical;
  short rc = 0;
  long nValues = 0;
  in_ >> nValues;
  if (!in_ && !layout1_) return badStep(valuesStep);
  if (!countOk(nValues, 2, valuesStep, rc)) return rc;
  if (numeric) {
    KROArray<double> values(0.0, 2);
    readReals(nValues, values);
    if (!in_ && !layout1_) return badStep(kStepDiscreteValues);
    static_cast<KRONumericField*>(field)->setValueRange(&values);
  } else {
    Texts values;
    rc = readLines(nValues, values, kStepCategorical);
    if (rc < 0) return rc;
    static_cast<KROCategoricalField*>(field)->setValueRange(values.get());
  }
  rc = readDescriptions(field, statsStep);
  if (rc < 0) return rc;

  // S entries: the field's own statistics, then one per partition.
  for (long p = 0; p < statsPerField_; ++p) {
    long total = 0;
    long outOfRange = 0;
    if (!layout1_) {
      in_ >> total >> outOfRange;
    } else if (layout_ == 1) {
      in_ >> total;
    } else {
      total = p < static_cast<long>(recordCounts_.size()) ? recordCounts_[p] : 0;
    }
    KROArray<long> frequencies(0, 2);
    readLongs(nValues, frequencies);
    if (!in_ && !layout1_) return badStep(statsStep);
    if (p == 0) {
      if (field->setStatistics(&frequencies, outOfRange, total) != 0) return -1;
      continue;
    }
    short one = 0;
    auto* stats = new KRODiscreteStatistics(one, &frequencies, outOfRange, total, field->name);
    if (one != 0) {
      delete stats;
      return -1;
    }
    KROArray<KRODiscreteStatistics*>* list = discStats.get(p - 1);
    if (list == nullptr) {
      list = new KROArray<KRODiscreteStatistics*>(nullptr, 2);
      discStats.replaceAtPosition(p - 1, list);
    }
    list->addAsLast(stats);
  }
  return 0;
}

short SectionReader::readContinuous(KRONumericField* field, ContLists& contStats) {
  short rc = 0;
  // The bucket line.
  long k = 0;
  in_ >> k;
  if (!in_) return badStep(kStepBuckets);
  std::unique_ptr<KROArray<double>> limits;
  double width = 0.0, lowest = 0.0, highest = 0.0;
  long nBuckets = 0;
  if (k < 0) {
    if (k == std::numeric_limits<long>::min() || !countOk(-k, 2, kStepBuckets, rc)) {
      return rc != 0 ? rc : badStep(kStepBuckets);
    }
    limits.reset(new KROArray<double>(0.0, 2));
    for (long i = 0; i < -k && in_; ++i) {
      double limit = 0.0;
      readReal(limit);
      // Limits go up; equal neighbours are kept.
      if (in_ && i > 0 && limit < limits->get(i - 1)) return badStep(kStepBuckets);
      limits->addAsLast(limit);
    }
    nBuckets = -k - 1;
  } else if (k == 0) {
    readReal(width);
  } else {
    // Bucket numbers stay within 32 bits: no histogram has more buckets.
    // Whether the text holds their frequencies is checked line by line: a
    // line of statistics that counted no buckets ("-1 valid") lists none.
    if (k > kMostBuckets) return badStep(kStepBuckets);
    readReal(lowest);
    readReal(highest);
    nBuckets = k;
  }
  if (!in_) return badStep(kStepBuckets);
  char* rest = nullptr;
  kroReadResultLine(in_, rest, 1);
  long unit = rest[0] != '\0' ? std::strtol(rest, nullptr, 10) : 0;
  delete[] rest;
  if (unit < KRO_WIDTH_ABSOLUTE || unit > KRO_WIDTH_NICE_RANGE) return badStep(kStepBuckets);
  const KRO_WidthUnit widthUnit = static_cast<KRO_WidthUnit>(unit);
  std::unique_ptr<KROContinuousStatistics> layout(
      limits ? new KROContinuousStatistics(limits.get(), widthUnit)
             : new KROContinuousStatistics(k, width, lowest, highest, widthUnit));

  long written = 0;  // the bucket count the writer takes from the own statistics
  for (long p = 0; p < statsPerField_; ++p) {
    double minimum = 0.0, maximum = 0.0, sum = 0.0, squares = 0.0;
    long total = 0;
    readReal(minimum);
    readReal(maximum);
    readReal(sum);
    readReal(squares);
    in_ >> total;
    if (!in_) return badStep(kStepBlock);
    long valid = 0;
    long first = 0;
    in_ >> first;
    std::unique_ptr<KROArray<long>> frequencies;
    long listed = 0;  // per-bucket numbers on this line
    if (first < 0) {
      in_ >> valid;
    } else {
      // The rest of the text must hold the frequencies the bucket line counts.
      if (!countOk(nBuckets + 1, 2, kStepBuckets, rc)) return rc;
      frequencies.reset(new KROArray<long>(0, 2));
      frequencies->addAsLast(first);
      readLongs(nBuckets + 1, *frequencies);
      listed += nBuckets + 2;
    }
    std::unique_ptr<KROArray<double>> sums[2];
    for (auto& list : sums) {
      char mark = 0;
      in_ >> mark;
      if (mark != '+') continue;
      if (!countOk(nBuckets + 2, 2, kStepBuckets, rc)) return rc;
      list.reset(new KROArray<double>(0.0, 2));
      readReals(nBuckets + 2, *list);
      listed += nBuckets + 2;
    }
    if (!in_) return badStep(kStepBlock);

    auto stats = std::make_unique<KROContinuousStatistics>(*layout);
    if (stats->set(p == 0 ? field->name : nullptr, total, valid, minimum, maximum, sum, squares,
                   frequencies.get(), sums[0].get(), sums[1].get()) != 0) {
      return -1;
    }
    // Statistics that counted valid values but no buckets come back as they
    // were: not complete. Completed, they would be written with empty
    // buckets, which read back as no valid values.
    if (frequencies == nullptr && valid > 0) stats->isComplete = 0;
    if (p == 0) written = limits ? nBuckets : stats->nbBuckets >= 1 ? stats->nbBuckets : 0;
    if (!describable(*stats, written, listed, rc)) return rc;
    if (p == 0) {
      field->setStatistics(*stats);
      continue;
    }
    KROArray<KROContinuousStatistics*>* list = contStats.get(p - 1);
    if (list == nullptr) {
      list = new KROArray<KROContinuousStatistics*>(nullptr, 2);
      contStats.replaceAtPosition(p - 1, list);
    }
    list->addAsLast(stats.release());
  }
  return 0;
}

short SectionReader::readContinuousV1(KRONumericField* field, ContLists& contStats) {
  short rc = 0;
  long nBuckets = 0;
  double lowest = 0.0, highest = 0.0;
  in_ >> nBuckets;
  if (in_ && !countOk(nBuckets, 2, kStepBuckets, rc)) return rc;
  // Equal-width buckets between two limits: at least one (the current
  // layout has no form for none, so such a field could not be written).
  if (in_ && nBuckets < 1) return badStep(kStepBuckets);
  readReal(lowest);
  readReal(highest);
  for (long p = 0; p < statsPerField_ && in_; ++p) {
    double minimum = 0.0, maximum = 0.0, sum = 0.0, squares = 0.0;
    readReal(minimum);
    readReal(maximum);
    readReal(sum);
    readReal(squares);
    long total = 0;
    if (layout_ == 1) {
      in_ >> total;
    } else {
      total = p < static_cast<long>(recordCounts_.size()) ? recordCounts_[p] : 0;
    }
    // No counts below the lowest and above the highest limit in this layout.
    KROArray<long> frequencies(0, 2);
    frequencies.addAsLast(0);
    readLongs(nBuckets, frequencies);
    frequencies.addAsLast(0);
    if (!in_) break;
    if (p == 0) {
      if (field->setStatistics(minimum, maximum, sum, nullptr, squares, nullptr, lowest, highest,
                               nullptr, &frequencies, total, 0, 1) != 0) {
        return -1;
      }
      continue;
    }
    short one = 0;
    auto stats = std::make_unique<KROContinuousStatistics>(
        one, minimum, maximum, sum, nullptr, squares, nullptr, lowest, highest, nullptr,
        &frequencies, total, field->name, 0, 1);
    if (one != 0) return -1;
    KROArray<KROContinuousStatistics*>* list = contStats.get(p - 1);
    if (list == nullptr) {
      list = new KROArray<KROContinuousStatistics*>(nullptr, 2);
      contStats.replaceAtPosition(p - 1, list);
    }
    list->addAsLast(stats.release());
  }
  return 0;
}

// The outlier treatment (format version 6.0 on) and the mining settings.
short SectionReader::readTail() {
  KRODBasicDescrStatsResult& r = result_;
  if (r.formatVersion >= 6.0) {
    in_ >> r.outlierTreatment;
    kroSkipLineEnd(in_, 1);
  }
  char* settings = nullptr;
  if (kroReadCountedText(in_, settings) != 0) {
    delete[] settings;
    settings = nullptr;
  }
  r.miningSettings = settings;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing

short KRODBasicDescrStatsResult::saveResultsV6(std::ostream& out, double real) const {
  return saveSection(out, real, formatVersion >= 6.0 ? 1 : 0);
}

short KRODBasicDescrStatsResult::saveSection(std::ostream& out, double real,
                                             int withOutlierTreatment) const {
  std::setlocale(LC_NUMERIC, "C");
  if (basicStatsComplete(1) == 0) return -2;
  if (hasLineFeed(resultName)) return exceptionMessageNL(resultName);
  out << orEmpty(resultName) << '\n';
  if (out.fail()) return -2;

  const long nParts = countOf(partitions);
  long nFields = 0;
  for (long i = 0; i < countOf(discreteFields); ++i) nFields += discreteFields->get(i) != nullptr;
  for (long i = 0; i < countOf(numericFields); ++i) nFields += numericFields->get(i) != nullptr;
  out << nParts + 1 << ' ' << nFields << '\n';
  out << real << '\n';
  saveIndicators(out, numericIndicators);
  saveIndicators(out, discreteIndicators);
  for (long p = 0; p < nParts; ++p) {
    const KRODBasicPartition* partition = partitions->get(p);
    const char* name = partition != nullptr ? partition->partitionName : nullptr;
    if (hasLineFeed(name)) return exceptionMessageNL(name);
    out << orEmpty(name) << '\n';
  }

  // The record counts: overall (the first field's own total), then each
  // partition's.
  KROArray<long> counts(0, nParts + 1);
  long overall = 0;
  if (countOf(discreteFields) > 0 && discreteFields->get(0) != nullptr) {
    overall = discreteFields->get(0)->discreteStatistics->totalFrequency;
  } else if (countOf(numericFields) > 0 && numericFields->get(0) != nullptr) {
    overall = numericFields->get(0)->continuousStatistics->totalFrequency;
  }
  counts.addAsLast(overall);
  for (long p = 0; p < nParts; ++p) {
    const KRODBasicPartition* partition = partitions->get(p);
    counts.addAsLast(partition != nullptr ? partition->getFrequency() : 0);
  }
  saveFrequencies(out, &counts);
  out << '\n';

  for (long i = 0; i < countOf(discreteFields); ++i) {
    KROField* field = discreteFields->get(i);
    if (field == nullptr) continue;
    if (hasLineFeed(field->name)) return exceptionMessageNL(field->name);
    out << orEmpty(field->name) << '\n' << static_cast<int>(field->fieldType) << '\n';
    Texts values(field->getAllStringValues());
    const long nValues = countOf(values.get());
    for (long v = 0; v < nValues; ++v) {
      if (hasLineFeed(values->get(v))) return exceptionMessageNL(values->get(v));
    }
    out << nValues << '\n';
    for (long v = 0; v < nValues; ++v) out << orEmpty(values->get(v)) << '\n';
    Texts descriptions(field->getAllDescriptionsOnly());
    const long nDescriptions = countOf(descriptions.get());
    for (long d = 0; d < nDescriptions; ++d) {
      if (hasLineFeed(descriptions->get(d))) return exceptionMessageNL(descriptions->get(d));
    }
    out << nDescriptions << '\n';
    for (long d = 0; d < nDescriptions; ++d) out << orEmpty(descriptions->get(d)) << '\n';

    KROArray<const KRODiscreteStatistics*> stats(nullptr, nParts + 1);
    stats.addAsLast(field->discreteStatistics);
    for (long p = 0; p < nParts; ++p) {
      const KRODBasicPartition* partition = partitions->get(p);
      stats.addAsLast(partition != nullptr && partition->discreteStatistics != nullptr
                          ? partition->discreteStatistics->get(i)
                          : nullptr);
    }
    saveDiscrField(out, nValues, &stats);
  }

  for (long i = 0; i < countOf(numericFields); ++i) {
    const KRONumericField* field = numericFields->get(i);
    if (field == nullptr) continue;
    if (hasLineFeed(field->name)) return exceptionMessageNL(field->name);
    out << orEmpty(field->name) << '\n' << static_cast<int>(field->fieldType) << '\n';
    const KROContinuousStatistics* own = field->continuousStatistics;
    long nBuckets = 0;
    const long nLimits = countOf(own->bucketLimits);
    if (nLimits >= 1) {
      out << -nLimits;
      for (long l = 0; l < nLimits; ++l) out << ' ' << own->bucketLimits->get(l);
      nBuckets = nLimits - 1;
    } else if (own->nbBuckets >= 1) {
      out << own->nbBuckets << ' ' << own->lowestLimit << ' ' << own->highestLimit;
      nBuckets = own->nbBuckets;
    } else {
      out << "0 " << own->bucketWidth;
    }
    if (own->widthUnit != KRO_WIDTH_ABSOLUTE) out << ' ' << static_cast<int>(own->widthUnit);
    out << '\n';

    KROArray<const KROContinuousStatistics*> stats(nullptr, nParts + 1);
    stats.addAsLast(own);
    for (long p = 0; p < nParts; ++p) {
      const KRODBasicPartition* partition = partitions->get(p);
      stats.addAsLast(partition != nullptr && partition->continuousStatistics != nullptr
                          ? partition->continuousStatistics->get(i)
                          : nullptr);
    }
    saveContField(out, nBuckets, &stats);
  }

  if (withOutlierTreatment != 0) out << outlierTreatment << '\n';
  if (miningSettings == nullptr) {
    out << "-1\n";
  } else {
    if (losesCarriageReturn(miningSettings)) return exceptionMessageNL(miningSettings);
    long lineFeeds = 0;
    for (const char* c = miningSettings; *c != '\0'; ++c) lineFeeds += *c == '\n';
    out << lineFeeds << '\n' << miningSettings << '\n';
  }
  return 0;
}

long KRODBasicDescrStatsResult::saveFrequencies(std::ostream& out, KROArray<long>* counts) const {
  const long n = countOf(counts);
  for (long i = 0; i < n; ++i) out << counts->get(i) << ' ';
  return n;
}

// Per element: "total outOfRange f1 .. fV " and a line end; statistics
// without frequencies count 0 for every value.
void KRODBasicDescrStatsResult::saveDiscrField(std::ostream& out, long valueCount,
                                               KROArray<const KRODiscreteStatistics*>* stats) {
  for (long s = 0; s < countOf(stats); ++s) {
    const KRODiscreteStatistics* one = stats->get(s);
    const KROArray<long>* frequencies = one != nullptr ? one->frequencies : nullptr;
    out << (one != nullptr ? one->totalFrequency : 0) << ' '
        << (one != nullptr ? one->outOfRangeFrequency : 0) << ' ';
    for (long v = 0; v < valueCount; ++v) {
      out << (frequencies != nullptr ? frequencies->get(v) : 0) << ' ';
    }
    out << '\n';
  }
}

// Per element two lines:
//   1 9 20 134                  minimum maximum sum sumOfSquares
//   4 0 2 2 0 - -               total, buckets 0 .. B + 1, value sums, square sums
// Statistics that counted valid values but no buckets (not complete) write
// "-1 valid " for the buckets; sums are "+ " and B + 2 values, or "- ".
void KRODBasicDescrStatsResult::saveContField(std::ostream& out, long bucketCount,
                                              KROArray<const KROContinuousStatistics*>* stats) {
  const KROContinuousStatistics empty;
  for (long s = 0; s < countOf(stats); ++s) {
    const KROContinuousStatistics* one = stats->get(s) != nullptr ? stats->get(s) : &empty;
    out << one->minimum << ' ' << one->maximum << ' ' << one->valuesSum << ' ' << one->squaresSum
        << '\n';
    out << one->totalFrequency << ' ';
    if (one->isComplete == 0 && one->nbValidValues > 0 && one->getSumOfFrequencies(1) == 0) {
      out << "-1 " << one->nbValidValues << ' ';
    } else {
      for (long b = 0; b <= bucketCount + 1; ++b) out << one->getFrequency(b) << ' ';
    }
    if (countOf(one->bucketValuesSums) > 0) {
      out << "+ ";
      for (long b = 0; b <= bucketCount + 1; ++b) out << one->getValuesSum(b) << ' ';
    } else {
      out << "- ";
    }
    if (countOf(one->bucketSquaresSums) > 0) {
      out << "+ ";
      for (long b = 0; b <= bucketCount + 1; ++b) out << one->getSquaresSum(b) << ' ';
    } else {
      out << "- ";
    }
    out << '\n';
  }
}

// ---------------------------------------------------------------------------
// Reading

short KRODBasicDescrStatsResult::loadResults(std::istream& in, long, double& real,
                                             KROArray<char*>*& names,
                                             KROArray<KROArray<KROContinuousStatistics*>*>*& contStats,
                                             KROArray<KROArray<KRODiscreteStatistics*>*>*& discStats,
                                             long& fieldCount) {
  SectionReader reader(in, *this, false, 0);
  return reader.read(real, names, contStats, discStats, fieldCount);
}

short KRODBasicDescrStatsResult::loadResultsV1(
    std::istream& in, long layout, double& real, KROArray<char*>*& names,
    KROArray<KROArray<KROContinuousStatistics*>*>*& contStats,
    KROArray<KROArray<KRODiscreteStatistics*>*>*& discStats, long& fieldCount) {
  SectionReader reader(in, *this, true, layout);
  return reader.read(real, names, contStats, discStats, fieldCount);
}

void KRODBasicDescrStatsResult::cleanup(long, KROArray<char*>* names,
                                        KROArray<KROArray<KROContinuousStatistics*>*>* contStats,
                                        KROArray<KROArray<KRODiscreteStatistics*>*>* discStats) {
  TextsDeleter()(names);
  // Every object is freed, whatever the field count says.
  if (contStats != nullptr) {
    for (long p = 0; p < contStats->numberOfElements(); ++p) {
      KROArray<KROContinuousStatistics*>* list = contStats->get(p);
      for (long i = 0; i < countOf(list); ++i) delete list->get(i);
      delete list;
    }
    delete contStats;
  }
  if (discStats != nullptr) {
    for (long p = 0; p < discStats->numberOfElements(); ++p) {
      KROArray<KRODiscreteStatistics*>* list = discStats->get(p);
      for (long i = 0; i < countOf(list); ++i) delete list->get(i);
      delete list;
    }
    delete discStats;
  }
}

short KRODBasicDescrStatsResult::exceptionRead(const char* file, long step) const {
  const std::string text = std::string(orEmpty(file)) + "  (" + std::to_string(step) + ")";
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, text.c_str());
}

// ---------------------------------------------------------------------------
// Buffer transfer

short KRODBasicDescrStatsResult::saveToBuffer(char*& buffer, long& length) const {
  std::ostringstream out;
  out.precision(16);
  out << '\n';
  short rc = saveResultsV6(out, 0.0);
  if (rc >= 0 && out.fail()) rc = -2;
  // The text written, also after an error, always terminated.
  const std::string text = out.str();
  length = static_cast<long>(text.size()) + 1;
  buffer = new char[length];
  std::memcpy(buffer, text.c_str(), static_cast<size_t>(length));
  return rc < 0 ? rc : 0;
}

short KRODBasicDescrStatsResult::loadFromBuffer(const char* buffer) {
  KROBuffer::cvTokenInAuxBuffer = 0;
  if (buffer == nullptr) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2038,
                                             orEmpty(resultFileName));
  }
  std::istringstream in{std::string(buffer)};
  double real = 0.0;
  KROArray<char*>* names = nullptr;
  KROArray<KROArray<KROContinuousStatistics*>*>* contStats = nullptr;
  KROArray<KROArray<KRODiscreteStatistics*>*>* discStats = nullptr;
  long fieldCount = 0;
  short rc = loadResults(in, 2, real, names, contStats, discStats, fieldCount);
  if (rc >= 0) {
    for (long i = 0; i < countOf(names); ++i) {
      short one = 0;
      auto* partition =
          new KRODBasicPartition(one, names->get(i), this, contStats->get(i), discStats->get(i));
      rc = one;
      if (one < 0) {
        // Not in the partition list: nobody else would free it.
        delete partition;
        break;
      }
    }
  }
  cleanup(fieldCount, names, contStats, discStats);
  return rc;
}
