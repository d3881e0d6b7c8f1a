/*
 * Collects, writes and reads back a classification run's labels, confusion counts and
 * sensitivities on top of the field statistics kept by the base class. The label number ties it
 * together: the hash index turns a text into that number, and the label list and count rows are
 * addressed by it, so the three are made and freed together, and counting needs labels first.
 * Reading chooses between two section layouts by the first keyword; both end in one shared reader
 * that follows the writer's order. Saving writes either straight into the result file or through a
 * temporary one.
 */
#include "libdatacore/results/KRODClassificationResult.h"

#include <cstdio>
#include <cstring>

#include "libdatacore/foundation/KROArrayIO.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROHashTable.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUAtomicFile.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODClusteringResult.h"
#include "libdatacore/results/KRODNumericLocaleC.h"
#include "libdatacore/results/kroResultText.h"

namespace {

// The writer puts out this keyword and version, and loadResults demands both, so changing either
// text makes files already saved unreadable.
const char* const kTag = "KRO-CLASSIFICATION-RESULTS";
const char* const kVersion = "2.0";
// The older section keeps its keyword as it was first written.
const char* const kTestTag = "KRO-CLASSIFCATION-TEST-RESULTS";
const char* const kTestVersion = "1.0";

const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

// A missing list counts as 0 elements, so loops bounded by countOf skip it and the writer stores
// "0" for it without a null test of its own.
template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// Passes back the code from the message system, so a caller can report and return in one
// statement; a negative code stops the operation, while a warning's 1 does not.
short report(short severity, long msgNo, const char* a1 = nullptr, const char* a2 = nullptr) {
  return KROMsg::getInstance()->iexception(severity, KRO_COMP_DATA_ACCESS, msgNo, a1, a2);
}

short badFile(const char* file) { return report(-2, 2038, orEmpty(file)); }

// Takes the pointer by reference to leave it null: a second call then finds an empty list and does
// nothing. The texts must come from new[].
void freeTexts(KROArray<char*>*& texts) {
  for (long i = 0; i < countOf(texts); ++i) delete[] texts->get(i);
  delete texts;
  texts = nullptr;
}

}  // namespace

KRODClassificationResult::KRODClassificationResult()
    : KRODBasicDescrStatsResult(),
      labelIndex(nullptr),
      classFieldName(nullptr),
      labels(nullptr),
      predictionCounts(nullptr),
      sensitivityValues(nullptr),
      sensitivityFieldNames(nullptr) {}

KRODClassificationResult::KRODClassificationResult(short& rc, const char* name,
                                                   const char* resultFile)
    : KRODBasicDescrStatsResult(rc, name, resultFile),
      labelIndex(nullptr),
      classFieldName(nullptr),
      labels(nullptr),
      predictionCounts(nullptr),
      sensitivityValues(nullptr),
      sensitivityFieldNames(nullptr) {}

// Uses a stream of its own that closes when the constructor ends. A negative rc from the base or
// from the section ends the reading, so the parts behind the section are tried only after it was
// read whole.
KRODClassificationResult::KRODClassificationResult(short& rc, const char* resultFile)
    : KRODBasicDescrStatsResult(rc, resultFile),
      labelIndex(nullptr),
      classFieldName(nullptr),
      labels(nullptr),
      predictionCounts(nullptr),
      sensitivityValues(nullptr),
      sensitivityFieldNames(nullptr) {
  if (rc < 0) return;
  std::ifstream in(resultFileName, std::ios::in | std::ios::binary);
  rc = loadResults(in);
  if (rc < 0) return;
  // The section's last number is read without its line end. That has to be passed first, or the
  // rest text would begin with it.
  kroSkipLineEnd(in, 1);
  loadResultRest(in);
  loadEmbeddedData(in);
}

// The base opens the stream here. Only the section is read, and the caller's stream is left behind
// it, so whatever follows is the caller's to read.
KRODClassificationResult::KRODClassificationResult(short& rc, const char* resultFile,
                                                   std::ifstream& in)
    : KRODBasicDescrStatsResult(rc, resultFile, in),
      labelIndex(nullptr),
      classFieldName(nullptr),
      labels(nullptr),
      predictionCounts(nullptr),
      sensitivityValues(nullptr),
      sensitivityFieldNames(nullptr) {
  if (rc >= 0) rc = loadResults(in);
}

KRODClassificationResult::KRODClassificationResult(short& rc, std::istream& in,
                                                   const char* resultFile)
    : KRODBasicDescrStatsResult(rc, in, resultFile),
      labelIndex(nullptr),
      classFieldName(nullptr),
      labels(nullptr),
      predictionCounts(nullptr),
      sensitivityValues(nullptr),
      sensitivityFieldNames(nullptr) {
  if (rc >= 0) rc = loadResults(in);
}

KRODClassificationResult::~KRODClassificationResult() {
  clearLabels();
  delete[] classFieldName;
  clearSensitivities();
}

// ---------------------------------------------------------------------------
// Labels, counts and sensitivities

void KRODClassificationResult::clearLabels() {
  // Index, texts and rows go together because a label number means the same label in all three;
  // keeping one of them would pair old numbers with new labels.
  delete labelIndex;
  labelIndex = nullptr;
  freeTexts(labels);
  for (long i = 0; i < countOf(predictionCounts); ++i) delete predictionCounts->get(i);
  delete predictionCounts;
  predictionCounts = nullptr;
}

void KRODClassificationResult::clearSensitivities() {
  freeTexts(sensitivityFieldNames);
  delete sensitivityValues;
  sensitivityValues = nullptr;
}

// Overwrites the three pointers without freeing them, so callers either find labels null or run
// clearLabels first. They pass an index size of twice the label capacity.
void KRODClassificationResult::startLabels(long n, long indexSize) {
  labelIndex = new KROHashTable(indexSize, 0.6);
  labels = new KROArray<char*>(nullptr, n);
  predictionCounts = new KROArray<KROArray<long>*>(nullptr, n);
}

// The number the index gives the text is also its place in the list. The text must be new: a
// pointer displaced here is not freed, which is why setLabels and addLabel look the text up
// beforehand.
void KRODClassificationResult::storeLabel(const char* label) {
  const long id = labelIndex->convert(label);
  labels->replaceAtPosition(id, kroNewStr(label));
}

// Unknown texts come back negative from the index as well, so callers need only one test, number <
// 0, for no labels, null and unknown.
long KRODClassificationResult::labelNumber(const char* label) const {
  if (labelIndex == nullptr || label == nullptr) return -1;
  return labelIndex->lookup(label);
}

void KRODClassificationResult::setClassFieldName(const char* name) {
  // Given its own pointer, the method would free the text before copying it; this test keeps the
  // name as it is.
  if (name == classFieldName) return;
  delete[] classFieldName;
  classFieldName = name != nullptr ? kroNewStr(name) : nullptr;
}

// Existing labels are refused before the argument is looked at, so even null gives 2039 then. For
// yes, "", no, yes the result is yes = 0 and no = 1 with warning 2042: a skipped text uses up no
// number. A list whose texts were all skipped still counts as set.
short KRODClassificationResult::setLabels(const KROArray<char*>* newLabels) {
  if (labels != nullptr) return report(-2, 2039, orEmpty(resultName));
  if (newLabels == nullptr) return 0;
  const long n = newLabels->numberOfElements();
  startLabels(n, 2 * n);
  bool skipped = false;
  for (long i = 0; i < n; ++i) {
    const char* label = newLabels->get(i);
    if (label == nullptr || *label == '\0' || labelIndex->lookup(label) >= 0) {
      skipped = true;
      continue;
    }
    storeLabel(label);
  }
  return skipped ? report(1, 2042, orEmpty(resultName)) : 0;
}

short KRODClassificationResult::addLabel(const char* label) {
  if (label == nullptr || *label == '\0') return report(1, 2042, orEmpty(resultName));
  // The first label creates the lists, so labels can be added one at a time without setLabels, and
  // also after it.
  if (labels == nullptr) startLabels(50, 100);
  if (labelIndex->lookup(label) >= 0) return report(1, 2042, orEmpty(resultName));
  storeLabel(label);
  return 0;
}

short KRODClassificationResult::setPredictions(char* label, KROArray<long>* counts) {
  if (label == nullptr || *label == '\0') return report(-2, 2041, orEmpty(resultName));
  if (labels == nullptr) return report(-2, 2046, orEmpty(resultName));
  const long number = labelNumber(label);
  if (number < 0) return report(-2, 2040, label, orEmpty(resultName));
  // The copy is made before the old row is deleted, so counts may even be the row that
  // getPredictions returned for this label. The displaced row comes back from replaceAtPosition
  // and is freed here.
  delete predictionCounts->replaceAtPosition(
      number, counts != nullptr ? new KROArray<long>(*counts) : nullptr);
  return 0;
}

short KRODClassificationResult::updatePrediction(long actual, long predicted) {
  if (labels == nullptr) return report(-2, 2046, orEmpty(resultName));
  const long n = labels->numberOfElements();
  // Both numbers are checked before anything changes, so a bad predicted number does not leave a
  // new empty row behind for the actual one.
  for (long number : {actual, predicted}) {
    if (number < 0 || number >= n) {
      char text[32];
      std::snprintf(text, sizeof text, "%ld", number);
      return report(-2, 2047, text, orEmpty(resultName));
    }
  }
  KROArray<long>* row = predictionCounts->get(actual);
  // Rows are made on the first record of their label; until then the label has a null row, which
  // the writer stores as "0".
  if (row == nullptr) {
    row = new KROArray<long>(0, n);
    predictionCounts->replaceAtPosition(actual, row);
  }
  // With a row of 5 and 1, a record of actual 0 predicted as 1 makes it 5 and 2.
  row->replaceAtPosition(predicted, row->get(predicted) + 1);
  return 0;
}

// Null stands both for an unknown label and for a label without counts. The pointer is borrowed
// and ends with the next setPredictions for the label or the next reading of a section.
KROArray<long>* KRODClassificationResult::getPredictions(char* label) const {
  const long number = labelNumber(label);
  return number >= 0 && predictionCounts != nullptr ? predictionCounts->get(number) : nullptr;
}

short KRODClassificationResult::setSensitivity(const KROArray<char*>* names,
                                               const KROArray<double>* values) {
  // The old lists are freed before the arguments are read, so names and values must not be this
  // result's own lists.
  clearSensitivities();
  // All names are tested before the first is copied, so a bad one leaves both lists empty rather
  // than half filled.
  for (long i = 0; i < countOf(names); ++i) {
    if (names->get(i) == nullptr || *names->get(i) == '\0') return report(-2, 2065);
  }
  sensitivityFieldNames = new KROArray<char*>(nullptr, countOf(names));
  for (long i = 0; i < countOf(names); ++i) sensitivityFieldNames->addAsLast(kroNewStr(names->get(i)));
  sensitivityValues = values != nullptr ? new KROArray<double>(*values) : nullptr;
  return 0;
}

// ---------------------------------------------------------------------------
// The legacy section

short KRODClassificationResult::saveResultsV6(std::ostream& out) const {
  // The precision stays set on the stream, so it also governs the sensitivity values written at
  // the end of the section.
  out.precision(16);
  if (out.fail()) return report(-2, 2023, orEmpty(resultFileName));
  writeCommonHeader(out);
  out << kTag << ' ' << kVersion << std::endl;
  if (out.fail()) return report(-2, 2023, orEmpty(resultFileName));
  // This is the base's two-argument overload, which writes the statistics section; it does not
  // call this method again.
  const short rc = saveResultsV6(out, 0.0);
  if (rc < 0) return rc;

  if (classFieldName != nullptr) {
    out << "1 " << classFieldName << std::endl;
  } else {
    out << "0" << std::endl;
  }
  const long n = countOf(labels);
  out << n << std::endl;
  for (long i = 0; i < n; ++i) out << orEmpty(labels->get(i)) << std::endl;
  // A row starts with its own length: 5 and 1 are written as "2 5 1". An empty row and a missing
  // one both start with "0", and the reader makes a null row of either.
  for (long i = 0; i < n; ++i) {
    const KROArray<long>* row = predictionCounts != nullptr ? predictionCounts->get(i) : nullptr;
    if (row == nullptr) {
      out << "0" << std::endl;
      continue;
    }
    out << row->numberOfElements() << ' ';
    for (long j = 0; j < row->numberOfElements(); ++j) out << row->get(j) << ' ';
    out << std::endl;
  }
  out << countOf(sensitivityFieldNames) << std::endl;
  for (long i = 0; i < countOf(sensitivityFieldNames); ++i) {
    out << orEmpty(sensitivityFieldNames->get(i)) << std::endl;
  }
  out << countOf(sensitivityValues) << std::endl;
  for (long i = 0; i < countOf(sensitivityValues); ++i) out << sensitivityValues->get(i) << std::endl;
  // A failed stream stays failed until it is cleared, so this one test covers every write since
  // the statistics section.
  if (out.fail()) return report(-2, 2023, orEmpty(resultFileName));
  return 0;
}

short KRODClassificationResult::save(std::fstream& out) const {
  if (resultFileName == nullptr || *resultFileName == '\0') return report(-2, 2024);
  // The statistics writer switches the process to the "C" numeric locale;
  // the caller's comes back afterwards.
  KRODNumericLocaleC cLocale;
  // Truncation happens at opening, so the previous content is gone even if the writing then fails;
  // save(int) is the variant that keeps it. The stream stays open for the caller.
  out.open(resultFileName, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) return report(-2, 2023, resultFileName);
  return saveResultsV6(out);
}

short KRODClassificationResult::save(int withRest) const {
  if (resultFileName == nullptr || *resultFileName == '\0') return report(-2, 2024);
  KRODNumericLocaleC cLocale;
  // Everything goes to a temporary file beside the result file, which
  // replaces it only once the whole file was written.
  KROUAtomicFile file(resultFileName);
  if (!file.isOpen()) return report(-2, 2023, resultFileName);
  std::fstream& out = file.stream();
  short rc = saveResultsV6(out);
  if (rc < 0) return rc;
  if (withRest != 0) {
    // Rest text first, then embedded data: the constructor that opens the file itself reads them
    // back in this order.
    saveResultRest(out);
    rc = saveEmbeddedData(out);  // reports its own failures
    if (rc < 0) return rc;
  }
  if (!file.commit()) return report(-2, 2023, resultFileName);
  return rc;
}

short KRODClassificationResult::loadResults(std::istream& in) {
  if (in.fail()) return badFile(resultFileName);
  // The token reader is shared by the whole process. A token held over from an earlier reading
  // would otherwise be taken for the first keyword of this stream.
  KROBuffer::cvTokenInAuxBuffer = 0;
  KRODNumericLocaleC cLocale;
  // Where the section starts: the header reader reads its lines again from
  // there, so the token taken for the test-results keyword goes back first.
  const std::streampos start = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
  if (KROBuffer::checkOptionalToken(in, kTestTag)) {
    if (!KROBuffer::checkToken(in, kTestVersion, -2)) return -2;
    return readTestSection(in);
  }
  // If the stream cannot tell its position, the token stays in the shared buffer instead.
  // Otherwise the buffer is emptied together with the step back, or the same token would be seen
  // twice.
  if (start != std::streampos(-1) && KROBuffer::cvTokenInAuxBuffer == 1) {
    KROBuffer::cvTokenInAuxBuffer = 0;
    // Looking for the keyword may have run into the end of the stream; seekg does not move a
    // stream that is marked as failed.
    in.clear();
    in.seekg(start);
  }
  short rc = readCommonHeader(in);
  if (rc < 0) return rc;
  if (!KROBuffer::checkToken(in, kTag, -2)) return -2;
  if (!KROBuffer::checkToken(in, kVersion, -2)) return -2;
  return readSection(in);
}

// For a caller that has already consumed the tag and version. It does not pass through
// loadResults, so it has to switch the numeric locale itself.
short KRODClassificationResult::loadResultsV1(std::istream& in) {
  KRODNumericLocaleC cLocale;
  return readTestSection(in);
}

short KRODClassificationResult::readSection(std::istream& in) {
  // The statistics section; a classification result keeps no partitions.
  double real = 0.0;
  KROArray<char*>* names = nullptr;
  KROArray<KROArray<KROContinuousStatistics*>*>* contStats = nullptr;
  KROArray<KROArray<KRODiscreteStatistics*>*>* discStats = nullptr;
  long fieldCount = 0;
  short rc = loadResults(in, 2, real, names, contStats, discStats, fieldCount);
  // Frees the partition lists before the code is tested, so they are released on the error path
  // too.
  cleanup(fieldCount, names, contStats, discStats);
  if (rc < 0) return rc;

  setClassFieldName(nullptr);
  // Starting from 0, a failed read looks like "no class field". The stream stays failed, and the
  // shared reader reports 2038 at its end.
  long hasClassField = 0;
  in >> hasClassField;
  if (hasClassField > 0) {
    kroSkipLineEnd(in, 1);
    char* name = nullptr;
    kroReadResultLine(in, name, 1);
    delete[] classFieldName;
    classFieldName = name;
  }
  long labelCount = 0;
  in >> labelCount;
  return readLabelsAndSensitivities(in, labelCount);
}

short KRODClassificationResult::readTestSection(std::istream& in) {
  // The section has no statistics of its own: what an earlier read left
  // goes, and the fields come from the clustering section that may follow.
  resetMembers();
  setClassFieldName(nullptr);
  kroSkipLineEnd(in, 1);
  char* name = nullptr;
  kroReadResultLine(in, name, 1);
  resultName = name;

  // A negative number is a marker, not a count. With "-1 class" followed by "2", the first number
  // leads to the class field and the second is the label count; a section starting with "2" has no
  // class field.
  long labelCount = 0;
  in >> labelCount;
  if (labelCount < 0) {
    kroSkipLineEnd(in, 1);
    char* className = nullptr;
    kroReadResultLine(in, className, 0);
    classFieldName = className;
    labelCount = 0;
    in >> labelCount;
  }
  short rc = readLabelsAndSensitivities(in, labelCount);
  if (rc < 0) return rc;

  // The flag has to be present even without a clustering section: input that ends before it leaves
  // the stream failed, which gives 2038 below.
  long hasClustering = 0;
  in >> hasClustering;
  if (hasClustering == 1 && !in.fail()) {
    short crc = 0;
    auto* clustering = new KRODClusteringResult(crc, resultName, resultFileName);
    // The clustering reader reads its header lines again from where it
    // starts, so it starts on the line after the flag.
    kroSkipLineEnd(in, -1);
    if (crc >= 0) crc = clustering->loadResultsV6(in);
    if (crc < 0) {
      delete clustering;  // with the fields it created
      return crc;
    }
    initialized = 0;
    rc = initialize(clustering->numericFields, clustering->discreteFields, nullptr, nullptr);
    if (rc >= 0 && clustering->ownedFields != nullptr) {
      // The fields the clustering result created now live as long as this
      // result, which frees them once.
      if (ownedFields == nullptr) {
        ownedFields = clustering->ownedFields;
      } else {
        ownedFields->append(clustering->ownedFields);
        delete clustering->ownedFields;
      }
      // Deleting the clustering result frees the fields it still owns; without this line the
      // fields just handed over would be freed with it.
      clustering->ownedFields = nullptr;
    }
    delete clustering;
    if (rc < 0) return rc;
  }
  if (in.fail()) return badFile(resultFileName);
  return 0;
}

short KRODClassificationResult::readLabelsAndSensitivities(std::istream& in, long labelCount) {
  // Emptying first makes a second reading replace the lists rather than add to them. With a label
  // count of 0 they stay null, and setLabels may still be called.
  clearLabels();
  clearSensitivities();
  // Counts are checked against what is left of the stream before anything
  // is made for them: a line per label or name, two characters per number.
  const KRODStreamBound bound(in);
  if (labelCount >= 1 && !in.fail()) {
    if (!bound.fits(labelCount, 1)) return badFile(resultFileName);
    startLabels(labelCount, 2 * labelCount);
    kroSkipLineEnd(in, -1);
    for (long i = 0; i < labelCount && !in.fail(); ++i) {
      char* label = nullptr;
      kroReadResultLine(in, label, 0);
      // The index numbers the texts in reading order and the list appends them in the same order,
      // so with distinct labels number and position agree.
      labelIndex->convert(label);
      labels->addAsLast(label);
    }
    for (long i = 0; i < labelCount && !in.fail(); ++i) {
      long m = 0;
      in >> m;
      KROArray<long>* row = nullptr;
      if (m > 0 && !in.fail()) {
        // 300 counts need at least 600 characters, so against a bound of 500 the row is refused
        // before memory is taken for it.
        if (!bound.fits(m, 2)) return badFile(resultFileName);
        row = new KROArray<long>(0, m);
        for (long j = 0; j < m; ++j) {
          // After a failed read the remaining counts are stored as 0. The loop still ends, since m
          // was bounded, and the failure is reported at the end.
          long count = 0;
          in >> count;
          row->addAsLast(count);
        }
      }
      // A null row is appended as well; skipping it would move the rows of all later labels up by
      // one number.
      predictionCounts->addAsLast(row);
    }
  }

  long nameCount = 0;
  in >> nameCount;
  if (nameCount > 0 && !in.fail()) {
    if (!bound.fits(nameCount, 1)) return badFile(resultFileName);
    sensitivityFieldNames = new KROArray<char*>(nullptr, nameCount);
    for (long i = 0; i < nameCount && !in.fail(); ++i) {
      char* name = nullptr;
      // Empty lines are skipped; the end of input gives an empty name.
      while (kroReadResultLine(in, name, 1) == 0 && *name == '\0') {
        delete[] name;
        name = nullptr;
      }
      sensitivityFieldNames->addAsLast(name);
    }
  }

  long valueCount = 0;
  in >> valueCount;
  if (valueCount > 0 && !in.fail()) {
    if (!bound.fits(valueCount, 2)) return badFile(resultFileName);
    sensitivityValues = new KROArray<double>(0.0, valueCount);
    for (long i = 0; i < valueCount; ++i) {
      double value = 0.0;
      if (!kroReadArrayValue(in, value)) break;
      sensitivityValues->addAsLast(value);
    }
  }
  // The loops above stop or run on quietly when the stream fails, so this is where a truncated
  // section turns into an error code. The lists read so far are kept.
  if (in.fail()) return badFile(resultFileName);
  return 0;
}
