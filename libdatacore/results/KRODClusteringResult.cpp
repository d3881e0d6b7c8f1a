/*
 * Reads, writes and maintains a clustering result in its legacy text form. loadResultsV6 sets up
 * locale and tokenizer and calls readSection, which branches to loadResultsV1 when the stream
 * begins with the section tag and otherwise reads the common header first. Both readers let the
 * base read the statistics, build one cluster per name from them and release the temporary lists
 * through cleanup. A new cluster enters the result's lists by itself, and those lists only point
 * to clusters. saveResultsV6 writes the parts in the order in which readSection expects them, so
 * the two have to change together.
 */
#include "libdatacore/results/KRODClusteringResult.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>

#include "libdatacore/datamodel/KRODNormalizedField.h"
#include "libdatacore/foundation/KROArrayIO.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROString.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODCluster.h"
#include "libdatacore/results/KRODNumericLocaleC.h"
#include "libdatacore/results/kroResultText.h"

namespace {

const char kTag[] = "KRO-CLUSTERING-RESULTS";

const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

template <class T>
long countOf(const KROArray<T>* list) {
  return list != nullptr ? list->numberOfElements() : 0;
}

// target becomes a copy of values; null or empty values leave none.
template <class T>
void replaceWithCopy(KROArray<T>*& target, const KROArray<T>* values) {
  // Copying comes before deleting, so a setter may be given the array the result already holds,
  // and a copy that throws leaves target unchanged.
  KROArray<T>* copy =
      values != nullptr && values->numberOfElements() > 0 ? new KROArray<T>(*values) : nullptr;
  delete target;
  target = copy;
}

short badFile(const char* file) {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, orEmpty(file));
}

// The per-cluster line " value mode": after the value, the use mode unless
// the line ends there (LF or CR LF, blanks before it allowed). Consumes the
// line end it finds.
bool lineEndsHere(std::istream& in) {
  // Looks at the stream buffer directly because >> skips line ends: after " 0.5" alone on its
  // line, reading a mode with >> would take the count of the array on the next line.
  std::streambuf* sb = in.rdbuf();
  const int eof = std::char_traits<char>::eof();
  for (;;) {
    int c = sb->sgetc();
    if (c == eof) {
      // The buffer calls do not update the stream's state, so the end is recorded by hand. eofbit
      // alone does not make fail() true: the cluster of this line is still built, and the next
      // extraction is the one that fails.
      in.setstate(std::ios::eofbit);
      return true;
    }
    if (c == '\n') {
      sb->sbumpc();
      return true;
    }
    if (c == '\r') {
      sb->sbumpc();
      // A CR counts as a line end with or without a line feed after it.
      if (sb->sgetc() == '\n') sb->sbumpc();
      return true;
    }
    // The character found stays unread, so the caller's extraction gets the whole mode.
    if (c != ' ' && c != '\t') return false;
    sb->sbumpc();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void KRODClusteringResult::setDefaults() {
  // Has to run in every constructor before anything is read and even when the base reports an
  // error: readArray, the setters and the destructor all delete what these pointers hold.
  contFieldDistanceUnits = nullptr;
  discrFieldDistanceUnits = nullptr;
  discrFieldCondorcetValues = nullptr;
  contFieldCondorcetValues = nullptr;
  clustersForApplication = nullptr;
  clustersForVisualization = nullptr;
  nbOfPasses = 0;
  accuracy = 0.0;
  modelCondorcetValue = 0.0;
  similarityTables = nullptr;
  centerFields = nullptr;
  discrFieldWeights = nullptr;
  contFieldWeights = nullptr;
  discrValueWeightingTypes = nullptr;
  contValueWeightingTypes = nullptr;
  validityMarker = cvValidityMarker;
  ownsSimilarityTables = 1;
  removedClusters_ = nullptr;
  allClusters_ = nullptr;
  formatVersion = 6.2;
}

KRODClusteringResult::KRODClusteringResult() : KRODBasicDescrStatsResult() { setDefaults(); }

KRODClusteringResult::KRODClusteringResult(short& rc, const char* name, const char* resultFile)
    : KRODBasicDescrStatsResult(rc, name, resultFile) {
  setDefaults();
}

KRODClusteringResult::KRODClusteringResult(short& rc, const char* resultFile)
    : KRODBasicDescrStatsResult(rc, resultFile) {
  setDefaults();
  if (rc < 0) return;
  // A file that cannot be opened needs no test here: the stream is then not good, and
  // loadResultsV6 reports it.
  std::ifstream in(resultFileName, std::ios::in | std::ios::binary);
  rc = loadResultsV6(in);
  if (rc < 0) return;
  // The line feed that ends the section.
  if (in.peek() != std::char_traits<char>::eof()) in.get();
  loadResultRest(in);
  loadEmbeddedData(in);
}

KRODClusteringResult::KRODClusteringResult(short& rc, const char* resultFile, std::ifstream& in)
    : KRODBasicDescrStatsResult(rc, resultFile, in) {
  setDefaults();
  if (rc >= 0) rc = loadResultsV6(in);
}

KRODClusteringResult::KRODClusteringResult(short& rc, std::istream& in, const char* resultFile)
    : KRODBasicDescrStatsResult(rc, in, resultFile) {
  setDefaults();
  if (rc >= 0) rc = loadResultsV6(in);
}

short KRODClusteringResult::writePMMLFooterExtensions(KROUXMLostream&) const { return 0; }

KRODClusteringResult::~KRODClusteringResult() {
  delete contFieldDistanceUnits;
  delete discrFieldDistanceUnits;
  delete discrFieldCondorcetValues;
  delete contFieldCondorcetValues;
  freeClusterLists();
  delete allClusters_;
  deleteFieldNorm();
  // Passing null frees the list held now, and its tables only if they belong to the result; lent
  // tables are left to their owner.
  setSimilarityTables(nullptr, 0);
  delete discrFieldWeights;
  delete contFieldWeights;
  delete discrValueWeightingTypes;
  delete contValueWeightingTypes;
  // Clusters taken out of the partition list are still the result's; the
  // others go with the partitions in the base's destructor.
  if (removedClusters_ != nullptr) {
    // These are deleted while the base part still exists, since a partition's destructor goes back
    // to the result's partition list.
    for (long i = removedClusters_->numberOfElements() - 1; i >= 0; --i)
      delete removedClusters_->get(i);
    delete removedClusters_;
  }
  validityMarker = -3;
}

// Setting the pointers to null matters as much as the deletes: the add methods make a new list
// only when they find null.
void KRODClusteringResult::freeClusterLists() {
  delete clustersForApplication;
  clustersForApplication = nullptr;
  delete clustersForVisualization;
  clustersForVisualization = nullptr;
}

// ---------------------------------------------------------------------------
// The legacy section

short KRODClusteringResult::loadResultsV6(std::istream& in) {
  if (!in.good()) return badFile(resultFileName);
  // The locale object must live until readSection has returned, since its destructor puts the
  // former locale back.
  KRODNumericLocaleC cLocale;
  // The flag is static and so outlives a read; a token left over from another stream would
  // otherwise pass for the first token of this one.
  KROBuffer::cvTokenInAuxBuffer = 0;
  return readSection(in);
}

short KRODClusteringResult::readSection(std::istream& in) {
  // Where the section starts: the header reader reads its lines again from
  // there, so a token taken for the version-1 test must be given back first.
  std::streambuf* sb = in.rdbuf();
  const std::streampos start = sb->pubseekoff(0, std::ios::cur, std::ios::in);
  if (KROBuffer::checkOptionalToken(in, kTag)) {
    // checkTokens takes non-const strings, hence the local arrays. The layout has the index of the
    // version it belongs to: "1.0" gives 0 and "1.1" gives 1.
    char one[] = "1.0";
    char eleven[] = "1.1";
    char* versions[] = {one, eleven};
    long layouts[] = {0, 1};
    long layout = 0;
    if (!KROBuffer::checkTokens(in, 2, versions, layouts, layout, -2)) return -2;
    return loadResultsV1(in, layout);
  }
  // A failed tag test leaves its token in the buffer of KROBuffer. The flag is dropped and the
  // stream goes back to start, so the header is read from its first character. clear comes first
  // because seekg does nothing while failbit is set. On a stream that cannot tell its position,
  // the token stays buffered instead.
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
  // Text other than "2.0" and "6.1" sets 6.2, unknown versions included. The test for the
  // weighting part further down compares the text and not this number, so "10.0" gives
  // formatVersion 6.2 but no weighting part.
  if (version.compare(KROString("2.0")) == 0) {
    formatVersion = 2.0;
  } else if (version.compare(KROString("6.1")) == 0) {
    formatVersion = 6.1;
  } else {
    formatVersion = 6.2;
  }

  // Clusters made below append themselves to these lists, so entries from an earlier read must be
  // gone. From here on each return has to pass through cleanup, which releases the names and
  // statistics that loadResults hands over.
  freeClusterLists();
  double real = 0.0;
  KROArray<char*>* names = nullptr;
  KROArray<KROArray<KROContinuousStatistics*>*>* contStats = nullptr;
  KROArray<KROArray<KRODiscreteStatistics*>*>* discStats = nullptr;
  long fieldCount = 0;
  rc = loadResults(in, 2, real, names, contStats, discStats, fieldCount);
  modelCondorcetValue = real;
  if (rc < 0) {
    cleanup(fieldCount, names, contStats, discStats);
    return rc;
  }

  // Made once the statistics are read, so that the counts that follow can be checked against what
  // the stream can still hold.
  const KRODStreamBound bound(in);
  bool ok = true;
  // Versions that sort after "2.0" byte by byte carry the weighting part
  // ("10.0" sorts before it and does not).
  if (version.compare(KROString("2.0")) > 0) {
    // The word "weighting-flags", unread: at most 15 characters of the line.
    for (int i = 0; i < 15 && sb->sgetc() != '\n' && sb->sgetc() != std::char_traits<char>::eof();
         ++i)
      sb->sbumpc();
    ok = readArray(in, bound, contFieldWeights) && readArray(in, bound, discrFieldWeights) &&
         readArray(in, bound, contValueWeightingTypes) &&
         readArray(in, bound, discrValueWeightingTypes);
  }
  // The chain stops at the first impossible count, for which a message is already out. A failed
  // stream is different: the readers return true for it, and the later in.fail() tests catch it.
  ok = ok && readClusterSimilarities(in, bound) && readArray(in, bound, contFieldDistanceUnits) &&
       readArray(in, bound, discrFieldDistanceUnits) &&
       readArray(in, bound, contFieldCondorcetValues) &&
       readArray(in, bound, discrFieldCondorcetValues);
  if (ok) {
    kroReadArrayValue(in, accuracy);
    in >> nbOfPasses;
  }

  const long nClusters = countOf(names);
  // Both lists are made even for zero clusters, so after such a read getClusters returns an empty
  // list for the two single-use modes, not null.
  clustersForApplication = new KROArray<KRODCluster*>(nullptr, nClusters);
  clustersForVisualization = new KROArray<KRODCluster*>(nullptr, nClusters);
  for (long i = 0; i < nClusters && ok && !in.fail(); ++i) {
    double value = 0.0;
    kroReadArrayValue(in, value);
    long mode = 0;
    // A line that holds only a value, such as " 0.5", leaves mode at 0, which puts the cluster in
    // both lists.
    if (!lineEndsHere(in)) {
      in >> mode;
      // Use modes other than the three read as 0.
      if (mode < KRO_CLUSTER_APPLICATION_AND_VISUALIZATION || mode > KRO_CLUSTER_APPLICATION_ONLY)
        mode = 0;
    }
    // No cluster is made from a value or mode that could not be read; the test after the loop
    // turns the failure into message 2038.
    if (in.fail()) break;
    // The constructor enters the cluster in the partition list and in the lists for its mode, so
    // nothing is added here. This overload copies the statistics, which is why cleanup can free
    // contStats and discStats afterwards.
    auto* cluster = new KRODCluster(rc, names->get(i), this, contStats->get(i), discStats->get(i),
                                    static_cast<KRO_ClusterUseMode>(mode));
    if (rc < 0) {
      // The clusters built before this one stay in the result, and the negative rc is what the
      // caller gets.
      releaseFailedCluster(cluster);
      break;
    }
    cluster->clusterValue = value;
    // Replaces the arrays that the constructor made; a count of -1 leaves a null pointer in the
    // cluster.
    ok = readArray(in, bound, cluster->contFieldCondorcetValues) &&
         readArray(in, bound, cluster->discrFieldCondorcetValues);
  }
  cleanup(fieldCount, names, contStats, discStats);
  if (!ok) return -2;
  // An error code from the clusters wins over the stream's state. The test is fail() and not
  // good(), because reaching the end of the data with the last number is no error.
  if (rc >= 0 && in.fail()) return badFile(resultFileName);
  // A CR before the line feed that ends the section belongs to it.
  if (sb->sgetc() == '\r') {
    // The file constructor drops exactly one character after the section, so of a CR LF pair only
    // the line feed may remain. A CR followed by something else is put back.
    sb->sbumpc();
    if (sb->sgetc() != '\n') sb->sungetc();
  }
  return rc;
}

template <class T>
bool KRODClusteringResult::readArray(std::istream& in, const KRODStreamBound& bound,
                                     KROArray<T>*& target) {
  // The old array goes first, so each early return below leaves target null and never a leftover
  // from an earlier read.
  delete target;
  target = nullptr;
  long count = 0;
  if (!(in >> count)) return true;  // the stream check reports it
  if (count == -1) return true;     // a missing array
  // Refuses a negative count other than -1, or one too large for the rest of the stream, before
  // loadAfterCount is given it.
  if (!bound.fits(count, 2)) {
    badFile(resultFileName);
    return false;
  }
  // For "2 0 1 0.5" the 2 is already consumed; the init value 0 and the elements 1 and 0.5 are
  // left for this call.
  target = KROArrayIO<T>::loadAfterCount(in, count);
  return true;
}

// The dense text form "rows cols symmetric" and the cells; the empty matrix
// is written as "0 0 0" and an empty line.
bool KRODClusteringResult::readClusterSimilarities(std::istream& in, const KRODStreamBound& bound) {
  // Empties the matrix first, so a read that stops early does not leave the former similarities in
  // place.
  clusterSimilarities = KROMatrix<double>();
  long rows = 0, cols = 0;
  if (!(in >> rows >> cols)) return true;
  char* rest = nullptr;
  // The flag is taken from the rest of the line and not with >>, so a line without one counts as
  // not symmetric and the first cell is not mistaken for the flag.
  kroReadResultLine(in, rest, 1);
  int symmetric = 0;
  int ok = 0;
  if (rest[0] != '\0') symmetric = kroStringToInteger(rest, ok);
  delete[] rest;
  // The line "0 0 0" is consumed by now; the empty line after it is skipped as white space by the
  // next extraction.
  if (rows == 0 && cols == 0) return true;
  // The order of the tests matters: rows is known to be at least 1 before it divides LONG_MAX, and
  // the product passed to fits is formed only once it cannot overflow. A symmetric matrix must be
  // square, so "2 3 1" is refused.
  if (rows < 1 || cols < 1 || (symmetric != 0 && rows != cols) || cols > LONG_MAX / rows ||
      !bound.fits(rows * cols, 2)) {
    badFile(resultFileName);
    return false;
  }
  if (clusterSimilarities.loadCells(in, rows, cols, symmetric) != 0) {
    badFile(resultFileName);
    return false;
  }
  return true;
}

short KRODClusteringResult::loadResultsV1(std::istream& in, long layout) {
  double real = 0.0;
  KROArray<char*>* names = nullptr;
  KROArray<KROArray<KROContinuousStatistics*>*>* contStats = nullptr;
  KROArray<KROArray<KRODiscreteStatistics*>*>* discStats = nullptr;
  long fieldCount = 0;
  // Unlike readSection, this method makes no new lists: the first cluster creates them, and
  // without clusters they stay null.
  freeClusterLists();
  short rc = KRODBasicDescrStatsResult::loadResultsV1(in, layout, real, names, contStats,
                                                       discStats, fieldCount);
  modelCondorcetValue = real;
  for (long i = 0; rc >= 0 && i < countOf(names); ++i) {
    // Version 1.x stores no use mode, so each cluster joins both lists. The statistics are copied
    // here too and released by cleanup.
    auto* cluster = new KRODCluster(rc, names->get(i), this, contStats->get(i),
                                    discStats->get(i), KRO_CLUSTER_APPLICATION_AND_VISUALIZATION);
    if (rc < 0) {
      releaseFailedCluster(cluster);
      break;
    }
    // Values follow the statistics in the order of the names. A failed read does not end the loop;
    // it is reported once, after cleanup.
    kroReadArrayValue(in, cluster->clusterValue);
  }
  cleanup(fieldCount, names, contStats, discStats);
  if (rc >= 0 && in.fail()) return badFile(resultFileName);
  return rc;
}

short KRODClusteringResult::saveResultsV6(std::ostream& out) const {
  writeCommonHeader(out);
  out << kTag << " 6.2\n";
  if (out.fail())
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2023,
                                             orEmpty(resultFileName));
  // A result read from an older version is written as 6.2, with the outlier
  // treatment that version carries.
  short rc = saveSection(out, modelCondorcetValue, 1);
  // Only a negative code ends the writing; any other is kept and returned at the end.
  if (rc < 0) return rc;
  out << "weighting-flags\n";
  KROArrayIO<double>::saveNumeric(out, contFieldWeights);
  KROArrayIO<double>::saveNumeric(out, discrFieldWeights);
  KROArrayIO<KRO_WeightingType>::saveNumeric(out, contValueWeightingTypes);
  KROArrayIO<KRO_WeightingType>::saveNumeric(out, discrValueWeightingTypes);
  clusterSimilarities.save(out);
  KROArrayIO<double>::saveNumeric(out, contFieldDistanceUnits);
  KROArrayIO<double>::saveNumeric(out, discrFieldDistanceUnits);
  KROArrayIO<double>::saveNumeric(out, contFieldCondorcetValues);
  KROArrayIO<double>::saveNumeric(out, discrFieldCondorcetValues);
  out << accuracy << '\n' << nbOfPasses << '\n';
  // readSection pairs the lines with the names of the statistics section by index, so the loop
  // follows the partition list and writes an entry even for a partition that is no cluster.
  // Clusters that removeEmptyClusters took out are no longer in that list.
  for (long i = 0; i < countOf(partitions); ++i) {
    const auto* cluster = dynamic_cast<const KRODCluster*>(partitions->get(i));
    if (cluster == nullptr) {
      // A partition that is no cluster: the line of a new cluster.
      out << " 0 0\n0 0\n0 0\n";
      continue;
    }
    out << ' ' << cluster->clusterValue << ' ' << static_cast<int>(cluster->useMode) << '\n';
    KROArrayIO<double>::saveNumeric(out, cluster->contFieldCondorcetValues);
    KROArrayIO<double>::saveNumeric(out, cluster->discrFieldCondorcetValues);
  }
  // A stream's failure state persists until it is cleared, so this one test covers all the writes
  // since the statistics section.
  if (out.fail())
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2023,
                                             orEmpty(resultFileName));
  return rc;
}

short KRODClusteringResult::loadResultsXMLold(KRODMemData) { return 0; }

long KRODClusteringResult::getResultSize() const {
  return KRODBasicDescrStatsResult::getResultSize();
}

// ---------------------------------------------------------------------------
// Setters

short KRODClusteringResult::setClusterSimilarities(const KROMatrix<double>& m) {
  if (!m.isSymmetrical()) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2080, orEmpty(resultName));
  }
  const long clusters = countOf(clustersForVisualization);
  // Only too few rows are an error: with 3 visualization clusters, a 4 by 4 matrix is accepted and
  // a 2 by 2 one gives 2081. A null list counts as 0 clusters.
  if (m.getNbRows() < clusters) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2081,
                                             std::to_string(m.getNbRows()).c_str(),
                                             orEmpty(resultName), std::to_string(clusters).c_str());
  }
  clusterSimilarities = m;
  return 0;
}

short KRODClusteringResult::setContFieldDistanceUnits(const KROArray<double>* values) {
  replaceWithCopy(contFieldDistanceUnits, values);
  return 0;
}

short KRODClusteringResult::setDiscrFieldDistanceUnits(const KROArray<double>* values) {
  replaceWithCopy(discrFieldDistanceUnits, values);
  return 0;
}

short KRODClusteringResult::setDiscrFieldCondorcetValues(const KROArray<double>* values) {
  replaceWithCopy(discrFieldCondorcetValues, values);
  return 0;
}

short KRODClusteringResult::setContFieldCondorcetValues(const KROArray<double>* values) {
  replaceWithCopy(contFieldCondorcetValues, values);
  return 0;
}

short KRODClusteringResult::setDiscrFieldWeights(const KROArray<double>* values) {
  replaceWithCopy(discrFieldWeights, values);
  return 0;
}

short KRODClusteringResult::setContFieldWeights(const KROArray<double>* values) {
  replaceWithCopy(contFieldWeights, values);
  return 0;
}

short KRODClusteringResult::setDiscrValueWeightingTypes(const KROArray<KRO_WeightingType>* types) {
  replaceWithCopy(discrValueWeightingTypes, types);
  return 0;
}

short KRODClusteringResult::setContValueWeightingTypes(const KROArray<KRO_WeightingType>* types) {
  replaceWithCopy(contValueWeightingTypes, types);
  return 0;
}

short KRODClusteringResult::setAccuracy(double value) {
  accuracy = value;
  return 0;
}

short KRODClusteringResult::setNbOfPasses(long n) {
  // The limit applies to this setter alone: a new result starts with 0 passes, and readSection
  // stores the number it finds.
  if (n < 1) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2079,
                                             std::to_string(n).c_str(), orEmpty(resultName));
  }
  nbOfPasses = n;
  return 0;
}

short KRODClusteringResult::setAndManageCenterFields(KROArray<KRODNormalizedField*>* fields) {
  // Handing in the list already held must not free it, or centerFields would point to deleted
  // memory.
  if (fields != centerFields) deleteFieldNorm();
  centerFields = fields;
  return 0;
}

void KRODClusteringResult::deleteFieldNorm() {
  if (centerFields == nullptr) return;
  for (long i = 0; i < centerFields->numberOfElements(); ++i) delete centerFields->get(i);
  delete centerFields;
  centerFields = nullptr;
}

void KRODClusteringResult::setSimilarityTables(KROArray<KRODSymmMatrix<double>*>* tables,
                                               int owned) {
  // Passing the list already held frees nothing and only changes who owns the tables. For another
  // list, the old ownership flag decides about the old tables, so it must be read before it is
  // overwritten below.
  if (similarityTables != nullptr && similarityTables != tables) {
    if (ownsSimilarityTables != 0) {
      for (long i = 0; i < similarityTables->numberOfElements(); ++i)
        delete similarityTables->get(i);
    }
    delete similarityTables;
  }
  similarityTables = tables;
  ownsSimilarityTables = owned;
}

// ---------------------------------------------------------------------------
// Clusters

void KRODClusteringResult::addToClustersForApplication(KRODCluster* cluster) {
  // The list is made even when cluster is null. Duplicates are not checked, so a cluster must be
  // added once per list; its constructor already does this according to the use mode.
  if (clustersForApplication == nullptr)
    clustersForApplication = new KROArray<KRODCluster*>(nullptr, 2);
  if (cluster != nullptr) clustersForApplication->addAsLast(cluster);
}

void KRODClusteringResult::addToClustersForVisualization(KRODCluster* cluster) {
  if (clustersForVisualization == nullptr)
    clustersForVisualization = new KROArray<KRODCluster*>(nullptr, 2);
  if (cluster != nullptr) clustersForVisualization->addAsLast(cluster);
}

KROArray<KRODCluster*>* KRODClusteringResult::getClusters(KRO_ClusterUseMode mode) const {
  if (mode == KRO_CLUSTER_VISUALIZATION_ONLY) return clustersForVisualization;
  if (mode == KRO_CLUSTER_APPLICATION_ONLY) return clustersForApplication;
  if (partitions == nullptr) return nullptr;
  // The partition list holds partitions: the clusters among them, in its
  // order, in a list of clusters.
  if (allClusters_ == nullptr) allClusters_ = new KROArray<KRODCluster*>(nullptr, 2);
  // One list object serves all such calls: a pointer from an earlier call sees the new contents,
  // and the caller must not delete it. Partitions that are no clusters are left out, so an index
  // here can differ from the one in the partition list.
  allClusters_->removeAll();
  for (long i = 0; i < partitions->numberOfElements(); ++i) {
    auto* cluster = dynamic_cast<KRODCluster*>(partitions->get(i));
    if (cluster != nullptr) allClusters_->addAsLast(cluster);
  }
  return allClusters_;
}

void KRODClusteringResult::removeEmptyClusters() {
  if (partitions == nullptr) return;
  // One pass that keeps the order of the others.
  const long n = partitions->numberOfElements();
  // kept is the next place to fill and never runs ahead of i, so no unread entry is overwritten.
  // With record counts 5, 0, 3 the first stays at 0, the second moves to removedClusters_, the
  // third goes to position 1, and the list ends with 2 elements. Null entries are kept.
  long kept = 0;
  for (long i = 0; i < n; ++i) {
    KRODBasicPartition* partition = partitions->get(i);
    if (partition != nullptr && partition->getFrequency() < 1) {
      if (removedClusters_ == nullptr)
        removedClusters_ = new KROArray<KRODBasicPartition*>(nullptr, 2);
      // The base destroys only what is in the partition list, so without this entry nobody would
      // free the partition.
      removedClusters_->addAsLast(partition);
      continue;
    }
    partitions->putAtPosition(kept++, partition);
  }
  KRODBasicPartition* none = nullptr;
  // The places past kept still hold pointers that were moved down or taken out; they are set to
  // null before the list is shortened.
  for (long i = kept; i < n; ++i) partitions->putAtPosition(i, none);
  partitions->setNumberOfElements(kept);
}

void KRODClusteringResult::releaseFailedCluster(KRODCluster* cluster) {
  if (cluster == nullptr) return;
  // The cluster has to leave the lists before it is deleted, because its destructor does not do so
  // and they would keep a dangling pointer. One that failed in its constructor may be in neither,
  // hence the test of the position.
  for (KROArray<KRODCluster*>* list : {clustersForApplication, clustersForVisualization}) {
    long at = list != nullptr ? list->find(cluster) : -1;
    if (at >= 0) list->removeAtPosition(at);
  }
  // An entry left here would be deleted a second time by the result's destructor.
  if (removedClusters_ != nullptr) {
    long at = removedClusters_->find(cluster);
    if (at >= 0) removedClusters_->removeAtPosition(at);
  }
  delete cluster;
}
