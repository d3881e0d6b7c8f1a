/*
 * Extends the basic descriptive statistics with quantile results per field and an optional split
 * field, and writes and reads the whole as a result file. The quantile results live in an owned
 * list, with an index by field name beside it; adding and removing must change both, along with
 * the owner pointer of the result. Saving and loading follow the same order: common header,
 * keyword and version, statistics, split field, quantile results, then the rest and the embedded
 * data. Partitions join the object from within their own constructor, both when loading and when
 * updateStatsWithCreate needs a new one.
 */
#include "libdatacore/results/KRODDescrStatsQuantResult.h"

#include <cstdio>
#include <cstring>

#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRODiscreteStatistics.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUAtomicFile.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODNumericLocaleC.h"
#include "libdatacore/results/KRODPartition.h"
#include "libdatacore/results/KRODQuantileResult.h"
#include "libdatacore/results/kroResultText.h"

namespace {

const char* const kTag = "KRO-DESCR-STATS-QUANT-RESULTS";
const char* const kVersion = "2.0";

// A std::string built from a null pointer is undefined, so names pass through here before they
// become index keys.
const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

short badFile(const char* file) {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, orEmpty(file));
}

}  // namespace

KRODDescrStatsQuantResult::KRODDescrStatsQuantResult()
    : KRODBasicDescrStatsResult(), quantileResults(nullptr), bivarStatsField(nullptr) {}

KRODDescrStatsQuantResult::KRODDescrStatsQuantResult(short& rc, const char* name,
                                                     const char* resultFile)
    : KRODBasicDescrStatsResult(rc, name, resultFile),
      quantileResults(nullptr),
      bivarStatsField(nullptr) {}

KRODDescrStatsQuantResult::KRODDescrStatsQuantResult(short& rc, const char* resultFile)
    : KRODBasicDescrStatsResult(rc, resultFile),
      quantileResults(nullptr),
      bivarStatsField(nullptr) {
  if (rc < 0) return;
  std::ifstream in(resultFileName, std::ios::in | std::ios::binary);
  rc = loadResults(in);
  if (rc < 0) return;
  // Without quantile results the last thing read is their count, and that read stops in front of
  // the line end. The parts that follow are read in the order in which save writes them.
  kroSkipLineEnd(in, 1);
  loadResultRest(in);
  loadEmbeddedData(in);
}

KRODDescrStatsQuantResult::~KRODDescrStatsQuantResult() {
  // Cleared owners keep the quantile results from editing the list while
  // it is walked.
  for (long i = 0; i < countOf(quantileResults); ++i) {
    KRODQuantileResult* q = quantileResults->get(i);
    if (q == nullptr) continue;
    q->owner = nullptr;
    delete q;
  }
  delete quantileResults;
  quantileIndex_.clear();
  delete[] bivarStatsField;
}

// ---------------------------------------------------------------------------
// Quantile results, split field, partitions

short KRODDescrStatsQuantResult::addQuantileResult(KRODQuantileResult* q) {
  // Success passes q to this object, which deletes it in its destructor; after 2160 it still
  // belongs to the caller.
  if (q == nullptr) return 0;
  // The index keeps a copy of the name, so fieldName must not change while q is in the list:
  // lookup and removal depend on it. A null name counts as an empty one, so a second result
  // without a name is a duplicate.
  const std::string name = orEmpty(q->fieldName);
  if (quantileIndex_.count(name) != 0) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2160, orEmpty(resultName),
                                             name.c_str());
  }
  if (quantileResults == nullptr) quantileResults = new KROArray<KRODQuantileResult*>(nullptr, 2);
  quantileResults->addAsLast(q);
  quantileIndex_.emplace(name, q);
  q->owner = this;
  return 0;
}

// Takes q out without deleting it, so the caller owns it afterwards. A result that is not in the
// list is left untouched, its owner included.
void KRODDescrStatsQuantResult::removeQuantileResult(KRODQuantileResult* q) {
  if (q == nullptr || quantileResults == nullptr) return;
  const long i = quantileResults->find(q);
  if (i < 0) return;
  quantileResults->removeAtPosition(i);
  auto it = quantileIndex_.find(orEmpty(q->fieldName));
  // The entry is erased only when it points to q, so another result under the same name keeps its
  // own.
  if (it != quantileIndex_.end() && it->second == q) quantileIndex_.erase(it);
  q->owner = nullptr;
}

KRODQuantileResult* KRODDescrStatsQuantResult::getQuantileResult(const char* fieldName) const {
  // Results without a name are stored under the empty string; a null argument does not find them.
  if (fieldName == nullptr) return nullptr;
  auto it = quantileIndex_.find(fieldName);
  return it != quantileIndex_.end() ? it->second : nullptr;
}

short KRODDescrStatsQuantResult::setBivarStatsField(const char* name) {
  if (findFirstIndexOfField(numericFields, name) < 0 &&
      findFirstIndexOfField(discreteFields, name) < 0) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2161, orEmpty(name),
                                             orEmpty(resultName));
  }
  // A caller may pass the stored pointer itself. Deleting it first would leave nothing to copy, so
  // the same pointer is left alone.
  if (name != bivarStatsField) {
    delete[] bivarStatsField;
    bivarStatsField = kroNewStr(name);
  }
  return 0;
}

// Partitions can only grow by one at the end. With three partitions, i = 2 updates the third, i =
// 3 creates a fourth and updates it, and i = 4 fails with 2162 because it would leave a gap.
short KRODDescrStatsQuantResult::updateStatsWithCreate(const char* value, long i) {
  const long n = countOf(partitions);
  if (i > n) {
    char count[32];
    char index[32];
    std::snprintf(count, sizeof count, "%ld", n);
    std::snprintf(index, sizeof index, "%ld", i);
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2162, orEmpty(resultName),
                                             orEmpty(value), count, index);
  }
  if (i == n) {
    short rc = 0;
    // The constructor adds the partition to this object's list when it succeeds, so index i exists
    // for the update below and the pointer need not be kept.
    auto* partition = new KRODPartition(rc, value, this);
    if (rc < 0) {
      delete partition;  // it did not join the list
      return rc;
    }
  }
  return updateStatistics(i);
}

// ---------------------------------------------------------------------------
// The result file

short KRODDescrStatsQuantResult::saveResults(std::ostream& out) const {
  writeCommonHeader(out);
  out << kTag << ' ' << kVersion << '\n';
  if (out.fail()) return -2;
  const short rc = saveResultsV6(out, 0.0);
  if (rc < 0) return rc;
  // An empty name is written as "0", like a missing one, so it comes back as null after loading.
  if (bivarStatsField != nullptr && *bivarStatsField != '\0') {
    out << "1 " << bivarStatsField << '\n';
  } else {
    out << "0\n";
  }
  // The reader builds exactly this many quantile results, so the count must match what the loop
  // writes.
  out << countOf(quantileResults) << '\n';
  for (long i = 0; i < countOf(quantileResults); ++i) {
    if (quantileResults->get(i) != nullptr) quantileResults->get(i)->save(out);
  }
  // Only the code is returned here; save looks at the stream and reports the message with the file
  // name.
  if (out.fail()) return -2;
  return rc;
}

short KRODDescrStatsQuantResult::save() const {
  KROMsg* msg = KROMsg::getInstance();
  if (resultFileName == nullptr || *resultFileName == '\0') {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
  }
  // The statistics writer switches the process to the "C" numeric locale;
  // the caller's comes back afterwards.
  KRODNumericLocaleC cLocale;
  KROUAtomicFile file(resultFileName);
  if (!file.isOpen()) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, resultFileName);
  std::fstream& out = file.stream();
  // The default of 6 significant digits would shorten values: 12345.678 would be written as
  // 12345.7.
  out.precision(16);
  short rc = saveResults(out);
  if (rc < 0) {
    // A failed stream is reported here; other errors were reported where
    // they were found.
    return out.fail() ? msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, resultFileName) : rc;
  }
  saveResultRest(out);
  rc = saveEmbeddedData(out);  // reports its own failures
  if (rc < 0) return rc;
  // The new content replaces the result file only here, so the earlier error returns leave the old
  // file in place.
  if (!file.commit()) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, resultFileName);
  return 0;
}

short KRODDescrStatsQuantResult::loadResults(std::istream& in) {
  // The loading constructor passes its stream on without testing it, so a file that could not be
  // opened is reported here.
  if (in.fail()) return badFile(resultFileName);
  KROBuffer::cvTokenInAuxBuffer = 0;
  short rc = readCommonHeader(in);
  if (rc < 0) return rc;
  if (!KROBuffer::checkToken(in, kTag, -2)) return -2;
  if (!KROBuffer::checkToken(in, kVersion, -2)) return -2;
  KRODNumericLocaleC cLocale;
  return readSection(in);
}

short KRODDescrStatsQuantResult::readSection(std::istream& in) {
  double real = 0.0;
  KROArray<char*>* names = nullptr;
  KROArray<KROArray<KROContinuousStatistics*>*>* contStats = nullptr;
  KROArray<KROArray<KRODiscreteStatistics*>*>* discStats = nullptr;
  long fieldCount = 0;
  short rc = loadResults(in, 2, real, names, contStats, discStats, fieldCount);
  if (rc >= 0) {
    // The three lists run in parallel: entry i of each statistics list belongs to the partition
    // named by entry i of names. Either statistics list may be null.
    for (long i = 0; i < countOf(names); ++i) {
      short prc = 0;
      auto* partition = new KRODPartition(prc, names->get(i), this,
                                          contStats != nullptr ? contStats->get(i) : nullptr,
                                          discStats != nullptr ? discStats->get(i) : nullptr);
      if (prc < 0) {
        // A partition with an error has not joined the list.
        delete partition;
        rc = prc;
        break;
      }
      rc = prc;
    }
  }
  // Runs after success and failure alike, so the temporary lists are released before an error is
  // returned.
  cleanup(fieldCount, names, contStats, discStats);
  if (rc < 0) return rc;

  // "1 <split field>" or "0".
  long hasSplitField = 0;
  if (!(in >> hasSplitField)) return badFile(resultFileName);
  if (hasSplitField >= 1) {
    // The name stands on the same line as the 1, and reading the number stops at the blank between
    // them.
    kroSkipLineEnd(in, 1);
    char* name = nullptr;
    kroReadResultLine(in, name, 1);
    // The name is checked like a caller's, so a file that names an unknown field fails with 2161.
    // The setter keeps its own copy, and the text read here is deleted either way.
    const short src = setBivarStatsField(name);
    delete[] name;
    if (src < 0) return src;
  }

  // The quantile results; the count only bounds the loop, each one is read
  // from what the stream holds.
  long count = 0;
  if (!(in >> count) || count < 0) return badFile(resultFileName);
  for (long i = 0; i < count; ++i) {
    short qrc = 0;
    auto* q = new KRODQuantileResult(qrc, this, in);
    // The stream is tested before qrc, so a file that ends early is reported as 2038 with its
    // name. With a count of 1000 and three results present, the loop stops at the fourth.
    if (in.fail()) {
      delete q;
      return badFile(resultFileName);
    }
    if (qrc < 0) {
      delete q;
      return qrc;
    }
  }
  if (in.fail()) return badFile(resultFileName);
  return rc;
}
