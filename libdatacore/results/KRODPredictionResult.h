// KRODPredictionResult: the result of a value prediction with radial basis
// functions: the statistics of the fields (the base), the regions of the
// model as its partitions (KRODRegion), the predicted field, the use mode,
// four error measures of the model, the mean predicted value, three
// quantile arrays and legacy values that are only carried from a read to a
// write.
//
// The legacy section it writes (version 6.1), numbers in the "C" form,
// reals with 16 digits:
//
//   <the three common header lines>
//   KRO-PREDICTION-RESULTS 6.1
//   <the statistics section; its partition names are the region names>
//   0 0.5 0.25 1 0.125 0 1      use mode, 4 model errors, number A, count
//   0 0 price                   numbers B and C, the predicted field if any
//   12.5                        the mean predicted value
//   -1                          integers A, integers B, reals ("-1": none;
//   -1                          else "count init e1 .. eN")
//   -1
//   quantiles
//   3 0 0.25 0.5 0.75           quantile labels, quantiles, original ones
//   -1
//   -1
//   1 0.5 0 0 0 0 0 root        per region: type, weight, legacy value, the
//   2 0 1.5 2                   four errors, parent name (a root's line ends
//   -1                          in a blank); centers, covariances, variances
//   -1
//
// Version 2.0 has no mean and no quantile part; when the error line ends
// after the four errors, the values of the next three lines are not there.
// Version 1.0 has no common header, starts "KRO-PREDICTION-RESULTS 1.0
// KRO-CLUSTERING-RESULTS 1.0" (or 1.1) with the older statistics section,
// then one real per region, then per region "type weight parent" and its
// arrays as "init count e1 .. eN".
//
// Its PMML form is an RBFModel document (saveResultsXML, loadResultXML).
//
// Ownership: every pointer member belongs to the result, besides what the
// base owns. Not for sharing between threads: reading switches the
// process's numeric locale and uses the process-wide token reader.
#ifndef KRO_RESULTS_KRODPREDICTIONRESULT_H
#define KRO_RESULTS_KRODPREDICTIONRESULT_H

#include <cstdint>
#include <fstream>
#include <istream>
#include <ostream>

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/foundation/KROUXMLostream.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"
#include "libdatacore/results/KRO_UseMode.h"

class KRODOMDocument;
class KRODRegion;
class KROLangContext;
class KROString;

class KRODPredictionResult : public KRODBasicDescrStatsResult {
 public:
  // An empty result, format version 0.0.
  KRODPredictionResult();
  // An empty result to be filled by a mining run, format version 6.1;
  // nothing is read.
  KRODPredictionResult(short& rc, const char* name, const char* resultFile, KRO_UseMode useMode);
  // Reads the result file: the section (loadResults), then, past the line
  // end that closes it, the rest text and the embedded data.
  KRODPredictionResult(short& rc, const char* resultFile);
  // Opens in on the file and reads the section from it.
  KRODPredictionResult(short& rc, const char* resultFile, std::ifstream& in);
  // Reads the section from the caller's stream.
  KRODPredictionResult(short& rc, std::istream& in, const char* resultFile);
  KRODPredictionResult(const KRODPredictionResult&) = delete;
  KRODPredictionResult& operator=(const KRODPredictionResult&) = delete;

  // Writes nothing; 0.
  short writePMMLFooterExtensions(KROUXMLostream& xml) const override;
  // Frees what the result owns; the base then deletes the regions.
  ~KRODPredictionResult() override;

  // ---- the legacy section -----------------------------------------------------
  // Reads the section (with its common header, or a version 1.0 section
  // without one) in the "C" numeric locale; the locale found is restored on
  // every path. Errors: 2038 when the stream has failed at the start or
  // after the section; 2001 for a wrong keyword; 2002 for an unknown
  // clustering version of a 1.0 section; those of the header, the
  // statistics section and the regions. What was read before an error
  // stays.
  short loadResults(std::istream& in);
  using KRODBasicDescrStatsResult::loadResults;
  // The section of versions 2.0 and later, after its keyword and version.
  // A version comparing greater than "2.0" byte by byte carries the mean
  // and the quantile part ("10.0" does not).
  short loadResultsV2up(std::istream& in, const KROString& version);
  // The section of version 1.0, after "KRO-PREDICTION-RESULTS 1.0".
  short loadResultsV1(std::istream& in);
  using KRODBasicDescrStatsResult::loadResultsV1;
  // Writes the common header and the section, version 6.1. 2023 when the
  // stream fails; the code of the statistics section.
  short saveResultsV6(std::ostream& out) const;
  using KRODBasicDescrStatsResult::saveResultsV6;
  // Opens out on the result file (truncated) and writes the section into
  // it. 2024 without a file name; 2023 when it cannot be opened or written.
  short save(std::fstream& out) const;
  // Writes the section, the rest text and the embedded data to the result
  // file. An existing file is replaced only when everything was written
  // (2023 otherwise, the old file unchanged).
  short save() const;

  // ---- setters and getters ------------------------------------------------------
  // Replaces the name by a copy (null: none) and marks that field predicted
  // (indicator -2; a name that is no field gives 2118 and only the name is
  // kept). The code of setFieldIndicator, 0 for null.
  short setPredictedFieldName(const char* name);
  // The stored name; else the name of the first field with indicator -2;
  // else null. Borrowed.
  const char* getPredictedFieldName() const;
  // Each replaces its own array by a copy (null: none).
  void setQuantileLabels(const KROArray<double>* values);
  void setQuantiles(const KROArray<double>* values);
  void setOriginalQuantiles(const KROArray<double>* values);
  // The regions of type 4 in partition order, in a new array the caller
  // owns (not the regions); null without a partition list.
  KROArray<KRODRegion*>* getQuantileRegions() const;

  // ---- the RBFModel document ------------------------------------------------------
  // Writes the document to fileName, reals with 16 digits, through a
  // temporary file that replaces the target only when the whole document
  // was written. The code of saveResultsXML; -2 (no message) when it is
  // negative or the file cannot be made, written or closed: the target is
  // then left as it was.
  short saveResultsXMLFile(const char* fileName) const;
  // The whole document. 0; -2 when the stream has failed before the model's
  // content; the negative code of ModelStats, the regions or the value
  // Array, the document then unfinished.
  short saveResultsXML(KROUXMLostream& out) const;
  // The Region elements (regions of type 4 left out): the code of the last
  // Array written, 0 when none. A region without an array gets an empty one.
  short saveRegionsXML(KROUXMLostream& out) const;
  // The QuantileRegion elements of the regions of type 4. 0.
  short saveQuantilesXML(KROUXMLostream& out) const;
  // Reads an RBFModel document into the result. What an earlier read left
  // goes first. 0; the parser's or the statistics readers' code; -2 without
  // RBFModel or Region elements, or for a Region that cannot be read.
  short loadResultXML(KRODMemData document, const KROLangContext* context);
  // One region per Region element. "No Region tag" on standard output and
  // -2 when there is none.
  short readRegionsXML(KRODOMDocument& document);
  // QuantileLabels, QuantileValues and one type-4 region per QuantileRegion.
  // 0 without QuantileLabels.
  short readQuantilesXML(KRODOMDocument& document);

  // ---- members added to the base, in this order ----------------------------
  double sectionReal;         // the statistics section's real, only carried
  char* predictedFieldName;   // may be null
  KRO_UseMode useMode;        // 0 training, 1 test, 2 application
  double modelErrors[4];      // -1.0 each after a document read
  int32_t categoricalValueCount;
  long legacyNumberA;
  KROArray<double>* quantileLabels;
  KROArray<double>* quantiles;
  KROArray<double>* originalQuantiles;
  long legacyNumberB;
  long legacyNumberC;
  KROArray<long>* legacyIntegersA;
  KROArray<long>* legacyIntegersB;
  KROArray<double>* legacyReals;
  double meanPredictedValue;
  KROArray<char*>* categoricalPredictedValues;  // with the texts

 private:
  void setDefaults();
  // Frees the members above and sets them to their defaults.
  void clearMembers();
  // The section after the tag, in the "C" locale.
  short readSection(std::istream& in);
  short readV1Section(std::istream& in);
  // The region records of the version 2.0 and later sections.
  short readRegionRecords(std::istream& in, short rc, KROArray<char*>* names,
                          KROArray<KROArray<KROContinuousStatistics*>*>* contStats,
                          KROArray<KROArray<KRODiscreteStatistics*>*>* discStats);
  // The document once parsed.
  short readDocument(KRODOMDocument& doc);
  // New indicators of the active fields after a document read.
  void renumberActiveFields();
};

#endif  // KRO_RESULTS_KRODPREDICTIONRESULT_H
