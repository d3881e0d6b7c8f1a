// KRODClassificationResult: the result of a classification run: the
// statistics of the fields, the class field, the class labels (numbered
// 0, 1, 2, ... in the order they were added), a confusion count table (per
// actual label, how many records were predicted as each label) and field
// sensitivities (a name and a real each).
//
// The legacy section it writes, numbers in the "C" form, reals with 16
// digits:
//
//   <the three common header lines>
//   KRO-CLASSIFICATION-RESULTS 2.0
//   <the statistics section, without partitions>
//   1 class             the class field ("0" when there is none)
//   2                   the labels, one whole line each
//   yes
//   no
//   2 5 1               per label its count row ("0" for none)
//   2 2 7
//   1                   the sensitivity field names
//   age
//   1                   the sensitivity values
//   0.25
//
// It also reads the older test-results section, which carries no header
// and no statistics section of its own:
//
//   KRO-CLASSIFCATION-TEST-RESULTS 1.0
//   <result name>
//   -1 class            optional: a negative number, then the class field
//   2                   the labels, rows and sensitivities as above
//   ...
//   1                   1: a clustering section follows, whose fields the
//   <clustering section> result then holds and owns
//
// Ownership: every member below belongs to the result, besides what the
// base owns. Not for sharing between threads: reading switches the
// process's numeric locale and uses the process-wide token reader.
#ifndef KRO_RESULTS_KRODCLASSIFICATIONRESULT_H
#define KRO_RESULTS_KRODCLASSIFICATIONRESULT_H

#include <fstream>
#include <istream>
#include <ostream>

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/results/KRODBasicDescrStatsResult.h"

class KROHashTable;

class KRODClassificationResult : public KRODBasicDescrStatsResult {
 public:
  // An empty result.
  KRODClassificationResult();
  // An empty result to be filled by the setters and the statistics
  // operations; nothing is read.
  KRODClassificationResult(short& rc, const char* name, const char* resultFile);
  // Reads the result file: the section (loadResults), then, past the line
  // end that closes it, the rest text and the embedded data.
  KRODClassificationResult(short& rc, const char* resultFile);
  // Opens in on the file and reads the section from it.
  KRODClassificationResult(short& rc, const char* resultFile, std::ifstream& in);
  // Reads the section from the caller's stream.
  KRODClassificationResult(short& rc, std::istream& in, const char* resultFile);
  KRODClassificationResult(const KRODClassificationResult&) = delete;
  KRODClassificationResult& operator=(const KRODClassificationResult&) = delete;
  ~KRODClassificationResult() override;

  // Replaces the class field name by a copy; null clears it.
  void setClassFieldName(const char* name);
  // Sets the labels once: 2039 when labels exist. Null: 0, nothing set.
  // Null, empty and repeated texts are skipped with warning 2042 (code 1).
  short setLabels(const KROArray<char*>* labels);
  // Adds one label; null, empty or known texts: warning 2042 (code 1).
  short addLabel(const char* label);
  // The count row of a label becomes a copy of counts (null: none). 2041
  // for a null or empty label, 2046 without labels, 2040 for an unknown one.
  short setPredictions(char* label, KROArray<long>* counts);
  // Counts one record of actual label number actual predicted as predicted.
  // 2046 without labels; 2047 for a number out of range.
  short updatePrediction(long actual, long predicted);
  // The count row of the label (the result's own), or null.
  KROArray<long>* getPredictions(char* label) const;
  // Drops the current sensitivities, then stores copies of names and values.
  // 2065 (and no sensitivities) when a name is null or empty.
  short setSensitivity(const KROArray<char*>* names, const KROArray<double>* values);

  // Reads the classification section (with its common header) or a test-
  // results section, in the "C" numeric locale (the locale found is
  // restored on every path). A CR before a line feed is dropped. Errors:
  // 2038 when the stream is not good at the start, when a count is larger
  // than the rest of the stream could hold, or when the stream has failed
  // at the end; 2001 for a wrong tag or version; those of the header, the
  // statistics section and the embedded clustering section. What was read
  // before an error stays.
  short loadResults(std::istream& in);
  using KRODBasicDescrStatsResult::loadResults;
  // The test-results section after its tag and version.
  short loadResultsV1(std::istream& in);
  using KRODBasicDescrStatsResult::loadResultsV1;
  // Writes the common header and the section, version 2.0. 2023 when the
  // stream fails; the code of the statistics section.
  short saveResultsV6(std::ostream& out) const;
  using KRODBasicDescrStatsResult::saveResultsV6;
  // Opens out on the result file (truncated) and writes the section into
  // it. 2024 without a file name; 2023 when it cannot be opened or written.
  short save(std::fstream& out) const;
  // Writes the section, with withRest also the rest text and the embedded
  // data, to the result file. An existing file is replaced only when
  // everything was written (2023 otherwise, the old file unchanged).
  short save(int withRest) const;

  // ---- members added to the base, in this order ----------------------------
  KROHashTable* labelIndex;                    // label text -> label number
  char* classFieldName;                        // may be null
  KROArray<char*>* labels;                     // with the texts; by number
  KROArray<KROArray<long>*>* predictionCounts;  // with the rows; a row may be null
  KROArray<double>* sensitivityValues;
  KROArray<char*>* sensitivityFieldNames;      // with the texts

 private:
  // The section after the common header's lines and the tag, "C" locale.
  short readSection(std::istream& in);
  short readTestSection(std::istream& in);
  // The labels (labelCount read by the caller), count rows and
  // sensitivities, as both sections carry them.
  short readLabelsAndSensitivities(std::istream& in, long labelCount);
  // Frees the labels, their index and the count rows.
  void clearLabels();
  void clearSensitivities();
  // The label number of a text, -1 when it is none.
  long labelNumber(const char* label) const;
  // Starts labels, index and rows for n labels.
  void startLabels(long n, long indexSize);
  // Interns a copy of label and stores it at its number.
  void storeLabel(const char* label);
};

#endif  // KRO_RESULTS_KRODCLASSIFICATIONRESULT_H
