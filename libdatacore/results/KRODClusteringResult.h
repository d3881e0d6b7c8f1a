// KRODClusteringResult: the result of a demographic (distribution-based) or
// neural (center-based) clustering run: the descriptive statistics of all
// fields (the base), one KRODCluster per cluster, and what a model needs to
// score: field weights, value weighting types, distance units, similarity
// tables of discrete fields, the similarities between clusters, Condorcet
// values, center fields and the number of passes.
//
// The per-field arrays are indexed by the position of the field in the
// discrete or the numeric field list; the discrete distance units by the
// position among the discrete numeric fields only.
//
// Ownership: the result owns every array, the two cluster lists (not the
// clusters: those are partitions, which the base destroys), the center
// fields with their fields, and the list of similarity tables; the tables
// themselves when ownsSimilarityTables is set (tables read from a file),
// not when they are another object's (the model export lends its
// matrices). Clusters that removeEmptyClusters takes out of the partition
// list stay the result's and are destroyed with it.
//
// The legacy section (versions 1.0 to 6.2 read, 6.2 written), after the
// common header:
//
//   KRO-CLUSTERING-RESULTS 6.2
//   ...                       the statistics section, its real being the
//                             model Condorcet value
//   weighting-flags
//   2 0 1 0.5                 continuous field weights (array: count, init,
//   -1                        elements; "-1" for none), discrete field
//   1 0 2                     weights, continuous and discrete value
//   1 0 0                     weighting types
//   2 2 1                     cluster similarities (rows, columns,
//   1 0.25 0.25 1             symmetric flag, then the cells)
//   ...                       continuous and discrete distance units,
//                             continuous and discrete Condorcet values
//   0.1                       accuracy
//   3                         number of passes
//    0.5 1                    per cluster: value and use mode, then its
//   2 0 0.1 0.2               continuous and discrete Condorcet values
//   1 0 0.3
//
// Version 1.x files have no header: the tag with "1.0" or "1.1", the layout
// 1 statistics section, one cluster value per cluster.
#ifndef KRO_RESULTS_KRODCLUSTERINGRESULT_H
#define KRO_RESULTS_KRODCLUSTERINGRESULT_H

#include <fstream>
#include <istream>
#include <ostream>

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/foundation/KRODSymmMatrix.h"
#include "libdatacore/foundation/KROMatrix.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRO_ClusterUseMode.h"
#include "libdatacore/results/KRO_WeightingType.h"

class KRODCluster;
class KRODNormalizedField;
class KROLangContext;
class KRODOMDocument;
class KRODStreamBound;

class KRODClusteringResult : public KRODBasicDescrStatsResult {
 public:
  static constexpr long cvValidityMarker = 890;

  // Each runs the matching base constructor (rc 2024 for a null or empty
  // file name) and sets the format version to 6.2.
  //
  // An empty result, to be read from a PMML document.
  KRODClusteringResult();
  // An empty result with a name and a result file name; nothing is read.
  KRODClusteringResult(short& rc, const char* name, const char* resultFile);
  // Reads the result file: the legacy section, then (past the line feed
  // that ends it) the rest text and the embedded data.
  KRODClusteringResult(short& rc, const char* resultFile);
  // Opens the file on in and reads the legacy section only.
  KRODClusteringResult(short& rc, const char* resultFile, std::ifstream& in);
  // Reads the legacy section from in; the stream stays where the section
  // ends (before its last line feed).
  KRODClusteringResult(short& rc, std::istream& in, const char* resultFile);

  short writePMMLFooterExtensions(KROUXMLostream& xml) const override;
  ~KRODClusteringResult() override;

  // ---- the legacy section --------------------------------------------------
  // The statistics section alone, as the base reads and writes it.
  using KRODBasicDescrStatsResult::loadResults;
  using KRODBasicDescrStatsResult::loadResultsV1;
  using KRODBasicDescrStatsResult::saveResultsV6;

  // Reads the section, header included, in the "C" numeric locale (the
  // locale found is restored on every path). A CR before a line feed is
  // dropped. 0, or the first error: 2038 when the stream is not good at the
  // start, when a count is negative or larger than the rest of the stream
  // could hold, or when the stream fails; 2002 for a version 1.x other than
  // 1.0 and 1.1; 2001 for a missing tag; those of the statistics section
  // and of the clusters. A cluster that cannot be made is destroyed and
  // ends the read.
  short loadResultsV6(std::istream& in);
  // The version 1.x form after its version token; layout 1 when the
  // statistics entries carry their totals (version 1.1).
  short loadResultsV1(std::istream& in, long layout);
  // Writes the header and the section in version 6.2, whatever version was
  // read. Reals at the stream's precision (the callers set 16 digits).
  // The code of the statistics writer; -2 (message 2023) when the stream
  // has failed.
  short saveResultsV6(std::ostream& out) const;

  // ---- PMML (defined with the PMML clustering writer and reader) ------------
  // The ClusteringModel document, element by element (layout by the XML
  // writer; reals at the stream's precision):
  //
  //   <?xml version="1.0" encoding="UTF-8" ?>
  //   <PMML version="1.1"
  //   ><Header ...></Header
  //   ><DataDictionary ...></DataDictionary
  //   ><ClusteringModel modelName="Customers" modelClass="distributionBased"
  //   numberOfClusters="2"                  (application clusters)
  //   ><MiningSchema>, <ModelStats>         (the statistics result's)
  //   ><ComparisonMeasure kind="similarity"><cityBlock/></ComparisonMeasure
  //   ><ClusteringField field="region" fieldWeight="1" compareFunction="equal"
  //   .../>                                 (not for supplementary fields)
  //   ><CenterFields>                       (with center fields only)
  //   ><Cluster name="0"><Array/><Partition>...</Cluster
  //   ></ClusteringModel
  //   ></PMML>
  //
  // Writes the whole document into xml. The code of ModelStats (0; -2 for
  // incomplete statistics, the document left unfinished there); -2 when
  // the stream has failed after the ClusteringModel start tag; the
  // DataDictionary's negative code (2213).
  short saveResultsXML(KROUXMLostream& xml) const;
  // Writes the document to the result file through kroWriteFileAtomically
  // (reals with 16 digits, "C" form). 0; 2024 without a file name; the
  // code of saveResultsXML when it fails (nothing replaced); 2023 with the
  // file name when the file cannot be written (the old one stays). A
  // result read from a legacy file is overwritten with PMML; its rest text
  // and embedded data are not written.
  short save() const;
  // The same document to fileName, without a message: the code of
  // saveResultsXML, or -2 when the file cannot be written (the old one
  // stays).
  short saveResultsXMLFile(const char* fileName) const;
  // For result types 10 to 15: ComparisonMeasure of kind "similarity" with
  // cityBlock (10 to 12) or "distance" with squaredEuclidean (13 to 15);
  // nothing for other types. 0.
  short saveComparisonMeasure(KROUXMLostream& xml) const;
  // One ClusteringField per discrete, then per numeric field that is not
  // supplementary: field, fieldWeight, similarityScale, compareFunction,
  // x-weightingType (each when its source is there), and Comparisons with
  // the field's similarity table. 0.
  short saveClusteringFields(KROUXMLostream& xml) const;
  // CenterFields with one normalization per center field; 1 and nothing
  // written without center fields.
  short saveCenterFields(KROUXMLostream& xml) const;
  // One Cluster (name, center vector, Partition) per cluster of the list;
  // 1 and nothing written for a null list.
  short saveClusters(KROUXMLostream& xml, const KROArray<KRODCluster*>* clusters) const;
  // Parses the document in memory (no validation, no external DTD or
  // entity; a null context is a default one) and reads it with the
  // document form. A negative parse code is returned (a parse warning is
  // not passed on); null data with a length gives -2 before any parse.
  short loadResults(KRODMemData document, const KROLangContext* langContext);
  // Reads a ClusteringModel document into this result, replacing what it
  // held: the statistics elements, the model class (10 for
  // "distributionBased", else 13) and name, the comparison measure (only
  // checked), the clustering fields and the clusters; center vectors,
  // CenterFields and numberOfClusters are not read. -2 without
  // ClusteringModel, the statistics reader's negative code, else the code
  // of readClustersXML.
  short loadResults(KRODOMDocument document);
  // Warnings 2505 (kind) and 2506 (measure element) when the
  // ComparisonMeasure of the model does not fit the result type; 1 after a
  // warning, 0 when it fits, -2 without the element.
  short readComparisonMeasure(KRODOMDocument document);
  // Reads the ClusteringField elements of the model: weights, distance
  // units, value weighting types and similarity tables of the active
  // fields, each set at the field's place among the active fields of its
  // list (among the active discrete numeric fields for discrete distance
  // units). Warnings 2507 (compare function) and 2509 (a table that cannot
  // be read). 1 when an element names no field or drew a warning; -2 for a
  // distribution-based model in which an active field has no element.
  short readClusteringFields(KRODOMDocument document);
  // One cluster per Cluster element of the model that has a Partition, in
  // document order, in both cluster lists. A Cluster without Partition is
  // skipped (warning 2512); one whose Partition cannot be read or whose
  // cluster cannot be made is destroyed. The worst code of all clusters;
  // -2 when none is read ("No Cluster tag" on standard error when there is
  // no Cluster element).
  short readClustersXML(KRODOMDocument document);
  // Does nothing; 0.
  short loadResultsXMLold(KRODMemData document);

  // The size estimate of the statistics section; the clustering part is
  // not counted.
  long getResultSize() const;

  // ---- setters ----------------------------------------------------------------
  // Copies m. Errors: 2080 m not symmetric; 2081 fewer rows than clusters
  // in the visualization list. The matrix is then unchanged.
  short setClusterSimilarities(const KROMatrix<double>& m);
  // Each replaces the array by a copy; null or empty leaves none. 0.
  short setContFieldDistanceUnits(const KROArray<double>* values);
  short setDiscrFieldDistanceUnits(const KROArray<double>* values);
  short setDiscrFieldCondorcetValues(const KROArray<double>* values);
  short setContFieldCondorcetValues(const KROArray<double>* values);
  short setDiscrFieldWeights(const KROArray<double>* values);
  short setContFieldWeights(const KROArray<double>* values);
  short setDiscrValueWeightingTypes(const KROArray<KRO_WeightingType>* types);
  short setContValueWeightingTypes(const KROArray<KRO_WeightingType>* types);
  short setAccuracy(double value);
  // n >= 1; else error 2079 and the passes are unchanged.
  short setNbOfPasses(long n);
  // Frees the center fields (each through its virtual destructor, then the
  // list) and takes over fields (null allowed). 0.
  short setAndManageCenterFields(KROArray<KRODNormalizedField*>* fields);
  void deleteFieldNorm();
  // Frees the list of similarity tables (and the tables when they were the
  // result's) and takes over tables; owned says whether the tables go with
  // it. The list (one entry per discrete field, null where none) becomes
  // the result's in any case.
  void setSimilarityTables(KROArray<KRODSymmMatrix<double>*>* tables, int owned);

  // ---- clusters ----------------------------------------------------------------
  // Append the cluster (the list is made when missing); null appends nothing.
  void addToClustersForApplication(KRODCluster* cluster);
  void addToClustersForVisualization(KRODCluster* cluster);
  // 1: the visualization list; 2: the application list (both the result's
  // own, may be null); 0 and any other value: all clusters in partition
  // order, in a list that the result keeps and refreshes at each such call
  // (null without a partition list).
  KROArray<KRODCluster*>* getClusters(KRO_ClusterUseMode mode) const;
  // Takes every partition with a record count below 1 out of the partition
  // list, keeping the order of the others. The clusters taken out stay in
  // the application and visualization lists and are destroyed with the
  // result.
  void removeEmptyClusters();
  // Destroys a cluster that could not be made or read: it leaves the
  // cluster lists (and, through its destructor, the partition list).
  void releaseFailedCluster(KRODCluster* cluster);

  // ---- members after the base's, in this order -------------------------------
  KROMatrix<double> clusterSimilarities;          // indexes from 1; empty when not set
  KROArray<double>* contFieldDistanceUnits;       // per numeric field
  KROArray<double>* discrFieldDistanceUnits;      // per discrete numeric field
  KROArray<double>* discrFieldCondorcetValues;    // per discrete field
  KROArray<double>* contFieldCondorcetValues;     // per numeric field
  KROArray<KRODCluster*>* clustersForApplication;    // the list owned, not the clusters
  KROArray<KRODCluster*>* clustersForVisualization;  // the list owned, not the clusters
  long nbOfPasses;
  double accuracy;
  double modelCondorcetValue;  // the real of the statistics section
  // One table per discrete field (null where none); see ownsSimilarityTables.
  KROArray<KRODSymmMatrix<double>*>* similarityTables;
  KROArray<KRODNormalizedField*>* centerFields;   // owned with its fields
  KROArray<double>* discrFieldWeights;
  KROArray<double>* contFieldWeights;
  KROArray<KRO_WeightingType>* discrValueWeightingTypes;
  KROArray<KRO_WeightingType>* contValueWeightingTypes;
  long validityMarker;         // 890 while alive, -3 after
  int ownsSimilarityTables;    // 1 (the default): the tables go with the result

 private:
  void setDefaults();
  // Frees the two cluster lists (not the clusters).
  void freeClusterLists();
  // Reads one array of the section into target (replacing what it held);
  // false after reporting a count that cannot be right.
  template <class T>
  bool readArray(std::istream& in, const KRODStreamBound& bound, KROArray<T>*& target);
  bool readClusterSimilarities(std::istream& in, const KRODStreamBound& bound);
  // The "C"-locale body of loadResultsV6.
  short readSection(std::istream& in);

  KROArray<KRODBasicPartition*>* removedClusters_;  // taken out by removeEmptyClusters
  mutable KROArray<KRODCluster*>* allClusters_;     // what getClusters(0) returned
};

#endif  // KRO_RESULTS_KRODCLUSTERINGRESULT_H
