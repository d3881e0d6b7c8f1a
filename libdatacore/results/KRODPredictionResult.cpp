/*
 * Reads and writes the section of a prediction result: the statistics handled by the base class,
 * then model figures, value lists and one record per region. loadResults tells the layouts apart
 * by the first token and goes either to readV1Section or, past the common header, to
 * loadResultsV2up and readRegionRecords. Writing has a single layout, produced by saveResultsV6
 * for both save methods. The readers share the process-wide token buffer and numeric locale, so
 * two reads must not run at the same time. The order of the values is the format itself, so writer
 * and reader have to change together.
 */
#include "libdatacore/results/KRODPredictionResult.h"

#include <cstring>
#include <iomanip>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROArrayIO.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/KROUAtomicFile.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODNumericLocaleC.h"
#include "libdatacore/results/KRODRegion.h"
#include "libdatacore/results/kroResultText.h"

namespace {

const char* const kTag = "KRO-PREDICTION-RESULTS";
const char* const kOldClusteringTag = "KRO-CLUSTERING-RESULTS";

const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

short report(short severity, long msgNo, const char* a1 = nullptr) {
  return KROMsg::getInstance()->iexception(severity, KRO_COMP_DATA_ACCESS, msgNo, a1);
}

short badFile(const char* file) { return report(-2, 2038, orEmpty(file)); }

template <class T>
void replaceWithCopy(KROArray<T>*& target, const KROArray<T>* values) {
  // The copy is made before the old list is deleted, so values may be the very list held in
  // target.
  KROArray<T>* copy = values != nullptr ? new KROArray<T>(*values) : nullptr;
  delete target;
  target = copy;
}

// Takes the next character of the stream and tells whether it ends the
// line: a line feed, a CR before one (both taken), or the end of input
// (only eofbit set).
bool takeLineEnd(std::istream& in) {
  // A stream that has failed or reached its end counts as a line end, so callers skip the optional
  // values instead of trying to read them.
  if (!in.good()) return true;
  std::streambuf* sb = in.rdbuf();
  const int c = sb->sbumpc();
  if (c == std::char_traits<char>::eof()) {
    in.setstate(std::ios::eofbit);
    return true;
  }
  if (c == '\n') return true;
  if (c == '\r' && sb->sgetc() == '\n') {
    sb->sbumpc();
    return true;
  }
  // The character taken is not put back. Callers use this right after a number, where it is the
  // blank before the next item.
  return false;
}

// The rest of the line, trimmed; null for an empty rest.
// A name written as the rest of a line must hold no line feed and must not
// end with a CR, which the reader takes for part of a CR LF line end.
bool losesItsLine(const char* s) {
  if (s == nullptr) return false;
  const size_t n = std::strlen(s);
  return std::memchr(s, '\n', n) != nullptr || (n > 0 && s[n - 1] == '\r');
}

// The returned string belongs to the caller.
char* readNameLine(std::istream& in) {
  char* line = nullptr;
  kroReadResultLine(in, line, 1);
  if (line != nullptr && *line == '\0') {
    delete[] line;
    line = nullptr;
  }
  return line;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void KRODPredictionResult::setDefaults() {
  // Overwrites the pointers without freeing them, so it may run only on a new object or after
  // clearMembers has deleted what they held.
  sectionReal = 0.0;
  predictedFieldName = nullptr;
  useMode = KRO_USE_TRAINING;
  for (double& e : modelErrors) e = 0.0;
  categoricalValueCount = 1;
  legacyNumberA = 0;
  quantileLabels = nullptr;
  quantiles = nullptr;
  originalQuantiles = nullptr;
  legacyNumberB = 0;
  legacyNumberC = 0;
  legacyIntegersA = nullptr;
  legacyIntegersB = nullptr;
  legacyReals = nullptr;
  meanPredictedValue = 0.0;
  categoricalPredictedValues = nullptr;
}

void KRODPredictionResult::clearMembers() {
  delete[] predictedFieldName;
  delete quantileLabels;
  delete quantiles;
  delete originalQuantiles;
  delete legacyIntegersA;
  delete legacyIntegersB;
  delete legacyReals;
  deleteStringvalArray(categoricalPredictedValues);
  // Sets the deleted pointers to null, so that clearing twice frees nothing twice.
  setDefaults();
}

KRODPredictionResult::KRODPredictionResult() : KRODBasicDescrStatsResult() { setDefaults(); }

KRODPredictionResult::KRODPredictionResult(short& rc, const char* name, const char* resultFile,
                                           KRO_UseMode mode)
    : KRODBasicDescrStatsResult(rc, name, resultFile) {
  // Has to come before useMode is stored, because it sets the mode to training.
  setDefaults();
  useMode = mode;
  formatVersion = 6.1;
}

KRODPredictionResult::KRODPredictionResult(short& rc, const char* resultFile)
    : KRODBasicDescrStatsResult(rc, resultFile) {
  // Runs even when the base reported an error: the object will still be destroyed, and
  // clearMembers then needs null pointers.
  setDefaults();
  formatVersion = 6.1;
  if (rc < 0) return;
  // A file that cannot be opened leaves the stream failed, which loadResults reports with its
  // first test.
  std::ifstream in(resultFileName, std::ios::in | std::ios::binary);
  rc = loadResults(in);
  if (rc < 0) return;
  kroSkipLineEnd(in, 1);  // the line feed that ends the section
  loadResultRest(in);
  loadEmbeddedData(in);
}

KRODPredictionResult::KRODPredictionResult(short& rc, const char* resultFile, std::ifstream& in)
    : KRODBasicDescrStatsResult(rc, resultFile, in) {
  setDefaults();
  formatVersion = 6.1;
  // Only the section is read. What follows it stays in the stream for the caller, unlike in the
  // constructor that opens the file itself.
  if (rc >= 0) rc = loadResults(in);
}

KRODPredictionResult::KRODPredictionResult(short& rc, std::istream& in, const char* resultFile)
    : KRODBasicDescrStatsResult(rc, in, resultFile) {
  setDefaults();
  formatVersion = 6.1;
  if (rc >= 0) rc = loadResults(in);
}

short KRODPredictionResult::writePMMLFooterExtensions(KROUXMLostream&) const { return 0; }

KRODPredictionResult::~KRODPredictionResult() { clearMembers(); }

// ---------------------------------------------------------------------------
// Setters and getters

short KRODPredictionResult::setPredictedFieldName(const char* name) {
  // Copying first allows name to be the stored name itself.
  char* copy = kroNewStr(name);
  delete[] predictedFieldName;
  predictedFieldName = copy;
  // A null name just removes the stored one; the field indicators are left as they are.
  if (copy == nullptr) return 0;
  // The name stays stored whatever code comes back from here.
  return setFieldIndicator(copy, cvPredicted);
}

const char* KRODPredictionResult::getPredictedFieldName() const {
  // The stored name wins over the field marked as predicted. Either way the pointer is borrowed
  // and must not be freed by the caller.
  if (predictedFieldName != nullptr) return predictedFieldName;
  const KROField* field = findFieldByIndicator(cvPredicted);
  return field != nullptr ? field->name : nullptr;
}

void KRODPredictionResult::setQuantileLabels(const KROArray<double>* values) {
  replaceWithCopy(quantileLabels, values);
}

void KRODPredictionResult::setQuantiles(const KROArray<double>* values) {
  replaceWithCopy(quantiles, values);
}

void KRODPredictionResult::setOriginalQuantiles(const KROArray<double>* values) {
  replaceWithCopy(originalQuantiles, values);
}

KROArray<KRODRegion*>* KRODPredictionResult::getQuantileRegions() const {
  if (partitions == nullptr) return nullptr;
  // The list is new and the caller has to delete it, but the regions in it still belong to this
  // result. It is empty when no region has the quantile type, and null is returned only when there
  // are no partitions at all.
  auto* found = new KROArray<KRODRegion*>(nullptr, partitions->numberOfElements());
  for (long i = 0; i < partitions->numberOfElements(); ++i) {
    auto* region = dynamic_cast<KRODRegion*>(partitions->get(i));
    if (region != nullptr && region->type == KRO_REGION_QUANTILE) found->addAsLast(region);
  }
  return found;
}

// ---------------------------------------------------------------------------
// The legacy section

short KRODPredictionResult::saveResultsV6(std::ostream& out) const {
  // Reals get 16 significant digits, so 0.1 is written as 0.1 and not as 0.10000000000000001. The
  // setting stays on the stream after the call.
  out.precision(16);
  if (out.fail()) return report(-2, 2023, orEmpty(resultFileName));
  writeCommonHeader(out);
  out << kTag << " 6.1" << '\n';
  if (out.fail()) return report(-2, 2023, orEmpty(resultFileName));
  // Always the layout of 6.1, with its outlier-treatment line, also for a
  // result read from an older section.
  if (losesItsLine(predictedFieldName)) return exceptionMessageNL(predictedFieldName);
  // Parent names get the same check as the predicted field name, since each is the last item on
  // the first line of its region record. A line feed inside one would shift every value the reader
  // takes after it.
  for (long i = 0; i < countOf(partitions); ++i) {
    const auto* region = dynamic_cast<const KRODRegion*>(partitions->get(i));
    if (region != nullptr && losesItsLine(region->parentName))
      return exceptionMessageNL(region->parentName);
  }
  const short rc = saveSection(out, sectionReal, 1);
  if (rc < 0) return rc;

  // From here on the line breaks matter as much as the order: loadResultsV2up looks at the
  // character after certain numbers to learn whether more values follow on the line.
  out << static_cast<long>(useMode);
  for (double e : modelErrors) out << ' ' << e;
  out << ' ' << legacyNumberA << ' ' << static_cast<long>(categoricalValueCount) << '\n';
  out << legacyNumberB << ' ' << legacyNumberC;
  // Without a name the line ends right after the number, and the reader takes that as "no
  // predicted field".
  if (predictedFieldName != nullptr) out << ' ' << predictedFieldName;
  out << '\n' << meanPredictedValue << '\n';
  KROArrayIO<long>::saveNumeric(out, legacyIntegersA);
  KROArrayIO<long>::saveNumeric(out, legacyIntegersB);
  KROArrayIO<double>::saveNumeric(out, legacyReals);
  out << "quantiles\n";
  KROArrayIO<double>::saveNumeric(out, quantileLabels);
  KROArrayIO<double>::saveNumeric(out, quantiles);
  KROArrayIO<double>::saveNumeric(out, originalQuantiles);
  for (long i = 0; i < countOf(partitions); ++i) {
    const auto* region = dynamic_cast<const KRODRegion*>(partitions->get(i));
    // The record cannot be left out, because the reader expects one for each partition name in the
    // statistics section. The seven zeros stand for the type and the six reals, and the blank
    // after them is followed by an empty parent name.
    if (region == nullptr) {
      // A partition that is no region: the record of a new region.
      out << "0 0 0 0 0 0 0 \n-1\n-1\n-1\n";
      continue;
    }
    out << static_cast<long>(region->type) << ' ' << region->weight << ' ' << region->legacyValue
        << ' ' << region->rootMeanSquaredError << ' ' << region->averageError << ' '
        << region->maxError << ' ' << region->normalizedError << ' ' << region->parentName
        << '\n';
    KROArrayIO<double>::saveNumeric(out, region->centers);
    KROArrayIO<double>::saveNumeric(out, region->covariances);
    KROArrayIO<double>::saveNumeric(out, region->variances);
  }
  // The failure bits of a stream stay set, so this one test covers all the writes since the
  // section.
  if (out.fail()) return report(-2, 2023, orEmpty(resultFileName));
  return 0;
}

short KRODPredictionResult::save(std::fstream& out) const {
  if (resultFileName == nullptr || *resultFileName == '\0') return report(-2, 2024);
  // The statistics writer switches the process to the "C" numeric locale;
  // the caller's comes back afterwards.
  KRODNumericLocaleC cLocale;
  // An existing file is emptied at once, and only the section is written; the stream stays open
  // for the caller to go on. If out is open already, open sets its failbit, which saveResultsV6
  // reports as 2023.
  out.open(resultFileName, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) return report(-2, 2023, resultFileName);
  return saveResultsV6(out);
}

short KRODPredictionResult::save() const {
  if (resultFileName == nullptr || *resultFileName == '\0') return report(-2, 2024);
  KRODNumericLocaleC cLocale;
  // Everything goes to a temporary file beside the result file, which
  // replaces it only once the whole file was written.
  KROUAtomicFile file(resultFileName);
  if (!file.isOpen()) return report(-2, 2023, resultFileName);
  std::fstream& out = file.stream();
  // A return before commit leaves the old result file in place, for instance when a name with a
  // line feed is refused.
  short rc = saveResultsV6(out);
  if (rc < 0) return rc;
  saveResultRest(out);
  rc = saveEmbeddedData(out);  // reports its own failures
  if (rc < 0) return rc;
  if (!file.commit()) return report(-2, 2023, resultFileName);
  return rc;
}

short KRODPredictionResult::loadResults(std::istream& in) {
  if (in.fail()) return badFile(resultFileName);
  // The flag is shared by the whole process. Clearing it drops a token left over from an earlier
  // read, which would otherwise be taken as the first token of this section.
  KROBuffer::cvTokenInAuxBuffer = 0;
  KRODNumericLocaleC cLocale;
  // Where the section starts: the header reader reads its lines again from
  // there, so the token taken for the version-1.0 keyword goes back first.
  const std::streampos start = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
  // A section of version 1.0 starts with the tag itself, while the later ones have the common
  // header before it, so the first token decides the layout.
  if (KROBuffer::checkOptionalToken(in, kTag)) {
    if (!KROBuffer::checkToken(in, "1.0", -2)) return -2;
    formatVersion = 1.0;
    return readV1Section(in);
  }
  // After a mismatch the token waits in the auxiliary buffer and the stream is already past it.
  // The buffer is dropped and the stream set back, with clear coming first because seekg does not
  // move a failed stream. When the position could not be found, the token stays in the buffer
  // instead.
  if (start != std::streampos(-1) && KROBuffer::cvTokenInAuxBuffer == 1) {
    KROBuffer::cvTokenInAuxBuffer = 0;
    in.clear();
    in.seekg(start);
  }
  short rc = readCommonHeader(in);
  if (rc < 0) return rc;
  if (!KROBuffer::checkToken(in, kTag, -2)) return -2;
  KROString version(KROBuffer::nextToken(in));
  version.stripLeadingBlanks();
  // Any version text other than 2.0 is recorded as 6.1. The text itself is passed on, since
  // loadResultsV2up chooses the optional parts by it.
  formatVersion = version.compare(KROString("2.0")) == 0 ? 2.0 : 6.1;
  rc = loadResultsV2up(in, version);
  if (rc < 0) return rc;
  // The region loop just stops on a failed stream and keeps its code, so this is where a truncated
  // section becomes an error.
  if (in.fail()) return badFile(resultFileName);
  return rc;
}

short KRODPredictionResult::loadResultsV2up(std::istream& in, const KROString& version) {
  // Nests with the guard in loadResults: this one puts back "C" and the outer one the caller's
  // locale.
  KRODNumericLocaleC cLocale;
  const bool laterThan2 = version.compare(KROString("2.0")) > 0;

  double real = 0.0;
  KROArray<char*>* names = nullptr;
  KROArray<KROArray<KROContinuousStatistics*>*>* contStats = nullptr;
  KROArray<KROArray<KRODiscreteStatistics*>*>* discStats = nullptr;
  long fieldCount = 0;
  short rc = KRODBasicDescrStatsResult::loadResults(in, 2, real, names, contStats, discStats,
                                                     fieldCount);
  sectionReal = real;
  // The lists may be partly filled after an error, so they go through cleanup on this path too.
  if (rc < 0) {
    cleanup(fieldCount, names, contStats, discStats);
    return rc;
  }

  long mode = 0;
  in >> mode;
  useMode = static_cast<KRO_UseMode>(mode);
  for (double& e : modelErrors) kroReadArrayValue(in, e);
  // When the line ends right after the model errors, everything in this block is absent from the
  // section and the members keep their present values.
  if (!takeLineEnd(in)) {
    in >> legacyNumberA;
    // The count is optional. If the line ends after legacyNumberA, the value already held stays.
    if (!takeLineEnd(in)) in >> categoricalValueCount;
    in >> legacyNumberB >> legacyNumberC;
    delete[] predictedFieldName;
    // Must be null before the test below, which stores a name only if the line has one. For "4 0
    // income" the test takes the blank and the name is "income"; for "4 0" it takes the line end
    // and the name stays null.
    predictedFieldName = nullptr;
    if (!takeLineEnd(in)) predictedFieldName = readNameLine(in);
    if (laterThan2) kroReadArrayValue(in, meanPredictedValue);
    delete legacyIntegersA;
    legacyIntegersA = KROArrayIO<long>::loadNumeric(in);
    delete legacyIntegersB;
    legacyIntegersB = KROArrayIO<long>::loadNumeric(in);
    delete legacyReals;
    legacyReals = KROArrayIO<double>::loadNumeric(in);
  }
  // The buffer holds 10 characters and the terminator, enough for the 9 of "quantiles"; setw keeps
  // a longer word from running past it.
  if (laterThan2) {
    // The word "quantiles", unchecked.
    char word[11];
    in >> std::setw(sizeof word) >> word;
    delete quantileLabels;
    quantileLabels = KROArrayIO<double>::loadNumeric(in);
    delete quantiles;
    quantiles = KROArrayIO<double>::loadNumeric(in);
    delete originalQuantiles;
    originalQuantiles = KROArrayIO<double>::loadNumeric(in);
  }
  // A non-negative code of the statistics section is handed in, so that a warning from there is
  // combined with those of the regions.
  rc = readRegionRecords(in, rc, names, contStats, discStats);
  // Has to follow the region records, as the regions are built from these lists.
  cleanup(fieldCount, names, contStats, discStats);
  return rc;
}

short KRODPredictionResult::readRegionRecords(
    std::istream& in, short rc, KROArray<char*>* names,
    KROArray<KROArray<KROContinuousStatistics*>*>* contStats,
    KROArray<KROArray<KRODiscreteStatistics*>*>* discStats) {
  // Region i is built from entry i of all three lists, so the statistics lists must be as long as
  // the list of names.
  for (long i = 0; i < countOf(names) && !in.fail(); ++i) {
    short regionRc = 0;
    auto* region = new KRODRegion(regionRc, names->get(i), this, contStats->get(i),
                                  discStats->get(i), nullptr, nullptr, nullptr, nullptr, 0.0,
                                  KRO_REGION_BRANCH0);
    rc = KROMsg::combineRc(rc, regionRc);
    if (rc < 0) {
      // Only the region that failed is deleted; those made before it are left alone.
      delete region;
      return rc;
    }
    long type = 0;
    in >> type;
    region->type = static_cast<KRO_RegionType>(type);
    kroReadArrayValue(in, region->weight);
    kroReadArrayValue(in, region->legacyValue);
    kroReadArrayValue(in, region->rootMeanSquaredError);
    kroReadArrayValue(in, region->averageError);
    kroReadArrayValue(in, region->maxError);
    kroReadArrayValue(in, region->normalizedError);
    // Leaves before the parent name is read from a failed stream. The code is not changed here,
    // since loadResults tests the stream afterwards.
    if (in.fail()) break;
    char* parent = nullptr;
    kroReadResultLine(in, parent, 1);
    delete[] region->parentName;
    region->parentName = parent;
    region->centers = KROArrayIO<double>::loadNumeric(in);
    region->covariances = KROArrayIO<double>::loadNumeric(in);
    region->variances = KROArrayIO<double>::loadNumeric(in);
  }
  return rc;
}

short KRODPredictionResult::loadResultsV1(std::istream& in) {
  KRODNumericLocaleC cLocale;
  // For a caller that has already taken the opening tag and its version: the stream must stand at
  // the clustering tag.
  return readV1Section(in);
}

short KRODPredictionResult::readV1Section(std::istream& in) {
  if (!KROBuffer::checkToken(in, kOldClusteringTag, -2)) return -2;
  // Writable arrays, because the token list holds char* and a string literal does not convert to
  // that. The two arrays below run in parallel: "1.0" gives layout 0 and "1.1" gives layout 1 for
  // the base reader.
  char one[] = "1.0";
  char eleven[] = "1.1";
  char* versions[] = {one, eleven};
  long layouts[] = {0, 1};
  long layout = 0;
  if (!KROBuffer::checkTokens(in, 2, versions, layouts, layout, -2)) return -2;

  double real = 0.0;
  KROArray<char*>* names = nullptr;
  KROArray<KROArray<KROContinuousStatistics*>*>* contStats = nullptr;
  KROArray<KROArray<KRODiscreteStatistics*>*>* discStats = nullptr;
  long fieldCount = 0;
  short rc = KRODBasicDescrStatsResult::loadResultsV1(in, layout, real, names, contStats,
                                                       discStats, fieldCount);
  sectionReal = real;
  // One real per region; the regions are made up to the first one after
  // which the code is not 0.
  KROArray<KRODRegion*> made(nullptr, countOf(names));
  // This layout stores one real for every region first and the region records after them, so the
  // regions are kept in a list for a second pass. An error from the base skips the loop but still
  // reaches the cleanup below.
  for (long i = 0; rc >= 0 && i < countOf(names) && !in.fail(); ++i) {
    short regionRc = 0;
    auto* region = new KRODRegion(regionRc, names->get(i), this, contStats->get(i),
                                  discStats->get(i), nullptr, nullptr, nullptr, nullptr, 0.0,
                                  KRO_REGION_BRANCH0);
    rc = KROMsg::combineRc(rc, regionRc);
    if (rc < 0) {
      delete region;
      break;
    }
    // Adding at the end keeps the order of the file, so that the second pass gives each record to
    // its own region.
    made.addAsLast(region);
    kroReadArrayValue(in, region->legacyValue);
    if (rc != 0) break;
  }
  // Comes before the test of the code so that the lists are released on the error path as well.
  cleanup(fieldCount, names, contStats, discStats);
  if (rc < 0) return rc;

  for (long i = 0; i < made.numberOfElements() && !in.fail(); ++i) {
    KRODRegion* region = made.get(i);
    long type = 0;
    in >> type;
    region->type = static_cast<KRO_RegionType>(type);
    kroReadArrayValue(in, region->weight);
    if (in.fail()) break;
    char* parent = nullptr;
    kroReadResultLine(in, parent, 1);
    delete[] region->parentName;
    region->parentName = parent;
    KROArrayIO<double>::loadBasic(in, region->centers);
    KROArrayIO<double>::loadBasic(in, region->covariances);
    KROArrayIO<double>::loadBasic(in, region->variances);
  }
  // loadResults returns this code unchanged for version 1.0, so a failed stream has to be turned
  // into an error here; both loops above merely stop on it.
  if (in.fail()) return badFile(resultFileName);
  return rc;
}
