// KRODBasicDescrStatsResult: the descriptive statistics of the fields of one
// mining run, and the base of every model result.
//
// It lists discrete fields (categorical, binary, discrete numeric and numeric
// not yet classified, each with its KRODiscreteStatistics) and numeric
// fields (continuous, each with its KROContinuousStatistics), one usage
// indicator per field, and named partitions (KRODBasicPartition) that keep
// the same statistics for a subset of the records.
//
// Usage indicators: 0 active, -1 supplementary, -2 predicted, -3 group,
// -4 predicted class field. An indicator list reads 0 (active) where no
// entry was set.
//
// Ownership: the field lists hold pointers only. A field belongs to the
// result when it is also in ownedFields (the legacy reader creates such
// fields); every other field belongs to the caller of initialize, who keeps
// it alive as long as the result. The name, the mining settings, both
// indicator lists, the partition list and the partitions belong to the
// result. A partition joins the partition list when it is made and leaves it
// when it is destroyed.
//
// Life of a result built from data: initialize takes the fields once;
// partitions are attached; for every record the caller updates the fields'
// own statistics and calls updateStatistics(i) for the record's partition;
// completeStatistics completes the partitions afterwards. The three reading
// constructors leave the result initialized and empty for a reader to fill.
//
// Not for sharing between threads.
#ifndef KRO_RESULTS_KRODBASICDESCRSTATSRESULT_H
#define KRO_RESULTS_KRODBASICDESCRSTATSRESULT_H

#include <fstream>
#include <istream>
#include <ostream>
#include <string_view>
#include <unordered_map>

#include "libdatacore/foundation/DOM_Element.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/results/KRODResult.h"
#include "libdatacore/results/KRO_OutlierTreatment.h"

class KRODOMDocument;

// The value that stands for a missing margin of a PMML Interval: the
// smallest positive normalized double.
extern const double kroMissingMargin;

class KROField;
class KRONumericField;
class KRODBasicPartition;
class KROContinuousStatistics;
class KRODiscreteStatistics;
class KRODChiSquareResult;
class KRODFTestResult;
class KRODNormalizedField;

class KRODBasicDescrStatsResult : public KRODResult {
 public:
  // Usage indicator values.
  enum {
    cvActive = 0,
    cvSupplementary = -1,
    cvPredicted = -2,
    cvGroup = -3,
    cvPredictedClass = -4
  };

  // Constructors read nothing. The forms with rc install the message
  // facility's out-of-memory handler and set rc to 0; a null or empty
  // result file name leaves the file name null, opens nothing and sets rc
  // to the code of error 2024.
  //
  // Uninitialized, no name, no file, an empty partition list.
  KRODBasicDescrStatsResult();
  // Uninitialized, copies of name (null stays null) and resultFile, an
  // empty partition list.
  KRODBasicDescrStatsResult(short& rc, const char* name, const char* resultFile);
  // Prepared for a reader: initialized, no partition list.
  KRODBasicDescrStatsResult(short& rc, const char* resultFile);
  // As above, and opens in on the file for reading; error 2023 when it
  // cannot be opened.
  KRODBasicDescrStatsResult(short& rc, const char* resultFile, std::ifstream& in);
  // As the form with the file name alone; in is the reader's stream.
  KRODBasicDescrStatsResult(short& rc, std::istream& in, const char* resultFile);

  // (writePMMLFooterExtensions is inherited; then the destructor.)
  // resetMembers, then the result base.
  ~KRODBasicDescrStatsResult() override;
  // Writes the stand-alone PMML document of these statistics (model element
  // BivariateStats: DataDictionary, MiningSchema, ModelStats) to fileName
  // through kroWriteFileAtomically, reals with 16 digits in the "C" form.
  // 0; -2 when the file cannot be written (the old file then stays); the
  // DataDictionary's code when it fails (2213, nothing replaced); -2 when
  // the statistics are not complete (2025): the document is then written
  // whole but without ModelStats. Subclasses inherit it unchanged.
  virtual short saveModelXML(const char* fileName) const;

  // Frees the name, the two field-list arrays (not their fields), every
  // owned field (last first) and the owned list, both indicator lists, the
  // mining settings, and every partition (last first) with the partition
  // list; each is null afterwards. Version, initialized flag, outlier
  // treatment, test counts and cursors stay as they are.
  void resetMembers();

  // Replaces the name by a copy; null clears it.
  void updateName(const char* name);
  // Replaces the result file name by a copy. Null or empty: error 2024, the
  // old name kept.
  short updateResultFile(const char* file);

  // Takes the fields of a statistics pass: copies of the given lists without
  // their null entries, and copies of the indicator lists (all 0 when not
  // given). The lists stay the caller's, and so do the fields. Errors: 2115
  // already initialized; 2068 no field; for discrete fields 2111 (no
  // statistics) and 2114 (type 4 with incomplete statistics); only when
  // those are fine, for numeric fields 2112 (no statistics) and 2113
  // (neither basic statistics nor first-pass frequencies). After an error
  // the result is as it was and the last code is returned.
  short initialize(const KROArray<KRONumericField*>* numeric, const KROArray<KROField*>* discrete,
                   const KROArray<long>* numericIndicators,
                   const KROArray<long>* discreteIndicators);

  // Index of the first field of list named name (byte comparison); -1 when
  // name or list is null, or no field matches.
  long findFirstIndexOfField(const KROArray<KROField*>* list, const char* name) const;
  long findFirstIndexOfField(const KROArray<KRONumericField*>* list, const char* name) const;
  // The discrete field of that name, else the numeric one, else null.
  KROField* findFieldByName(const char* name) const;
  // The first numeric field with that indicator, else the first discrete
  // one; a missing indicator list is not searched. Null when none.
  KROField* findFieldByIndicator(int value) const;

  // Sets the indicator of the field of that name, looked up among the
  // numeric fields first; the indicator list is made when missing. Error
  // 2118 when neither list has the name.
  short setFieldIndicator(const char* name, long value);
  // setFieldIndicator for every name; the last negative code, else 0.
  short setFieldIndicators(const KROArray<char*>* names, long value);

  // 1 when every discrete field's statistics are complete and every
  // numeric field's statistics hold basic statistics, else 0; with report
  // the first field that fails is reported (error 2025).
  int basicStatsComplete(int report) const;

  // Error 2213 with text (a text to be written holds a line break); its
  // code.
  short exceptionMessageNL(const char* text) const;

  // Partition i counts the current record; error 2027 when i is not the
  // index of a partition.
  short updateStatistics(long i);
  // Completes every partition. The fields' own statistics are completed by
  // the caller.
  void completeStatistics();
  // The largest total count among the statistics of all fields; 0 without
  // fields.
  long getTotalFrequency() const;
  // Replaces the mining settings by a copy; null clears them. 0.
  short setMiningSettings(const char* text);

  // Estimate, in characters, of the legacy statistics section of this
  // result (used to size a transfer buffer). The outlier-treatment line and
  // the mining settings are not counted.
  long getResultSize() const;

  // Prepares the fields of a record source to be counted against the
  // result: each input is matched by name with a discrete field
  // (checkTypeAndSetDiscrStats(input, field, 1, 0)), else a numeric one
  // (checkTypeAndSetContStats(input, field, 1, 0)), else error 2118. The
  // last negative code, else 0.
  short checkFieldsForStatistic(const KROArray<KROField*>* inputs) const;
  // Makes input match the discrete resultField: a type-4 input becomes type
  // 2 when the result field is; error 2117 when the types then differ. With
  // setValues the input's value range is fixed to the result field's values
  // and, unless keepStatistics, its statistics become a copy of the result
  // field's.
  short checkTypeAndSetDiscrStats(KROField* input, const KROField* resultField, int setValues,
                                  int keepStatistics) const;
  // Makes input match the numeric resultField: a type-4 input is made
  // continuous; error 2117 when the types then differ. With copyStatistics
  // the input's statistics become a copy of the result field's, cleared
  // (layout kept) when reset is set.
  short checkTypeAndSetContStats(KROField* input, const KRONumericField* resultField,
                                 int copyStatistics, int reset) const;
  // Selects the inputs that match the active fields of the result, for
  // applying a model. discreteOut and numericOut are set to new lists (null
  // for a kind the result has no field of) that the caller owns, fields
  // excepted. Missing indicator lists are made (all active). Errors: 2116
  // not initialized (outputs untouched); 2120 an active field is missing
  // from the inputs; those of the two checks. Warnings: 2216 an input name
  // repeated (the first is used), 2119 an input that is a numeric field of
  // the result but not active, 2118 any other input that is not an active
  // field of the result.
  short checkFieldsForApplication(KROArray<KROField*>* inputs, KROArray<KROField*>*& discreteOut,
                                  KROArray<KRONumericField*>*& numericOut, int setValues,
                                  int flag);
  // Checks field against the predicted field (indicator -2 or -4) of that
  // name, discrete first; error 2125 when there is none.
  short checkPredictedField(KROField* field, int setValues, int flag);

  // ---- the legacy statistics section -----------------------------------------
  // The section is text, numbers in the "C" numeric locale, reals at the
  // stream's precision (the callers set 16 digits). S is 1 + the number of
  // partitions, F the number of fields:
  //
  //   Shoppers                  result name (an empty line without one)
  //   2 2                       S F
  //   0                         the caller's real
  //   1 0                       numeric usage indicators: count, values
  //   1 -1                      discrete usage indicators
  //   young                     one line per partition name
  //   10 4                      record counts: overall, then per partition
  //   colour                    per discrete field: name, type, V, V value
  //   0                         lines, the description count and lines,
  //   2                         then S lines "total outOfRange f1 .. fV "
  //   red                       (the field's own, then each partition's)
  //   blue
  //   0
  //   10 1 6 3
  //   4 0 3 1
  //   age                       per numeric field: name, type, the bucket
  //   1                         line ("-m l1 .. lm" explicit limits, "n low
  //   2 0 10                    high" n equal buckets, "0 width"; then the
  //   1 9 20 134                width unit when not 0), then S blocks of two
  //   10 0 2 2 0 - -            lines: "min max sum sumOfSquares" and "total
  //   1 4 5 17                  f0 .. fB+1 " or "total -1 valid ", then "+ "
  //   4 0 2 0 0 - -             and B + 2 value sums or "- ", the same for
  //   0                         the squares; the outlier treatment (format
  //   -1                        version 6.0 on); the mining settings: "-1", or
  //                             the number of line feeds, the text, a line feed.
  //
  // Writes the section at the stream's position. Switches the process's
  // numeric locale to "C" and leaves it so. -2 when the statistics are not
  // complete (2025) or the stream has failed after the name line; 2213 for
  // a name, value or description holding a line feed or ending with a CR,
  // or mining settings with a CR before a line feed or at their end (texts
  // the reader would read back otherwise; the section is then left
  // incomplete). Later stream failures are left to the caller.
  short saveResultsV6(std::ostream& out, double real) const;
  // Each count followed by a blank; the number written.
  long saveFrequencies(std::ostream& out, KROArray<long>* counts) const;
  // One statistics line per element (null: a line of zeros).
  static void saveDiscrField(std::ostream& out, long valueCount,
                             KROArray<const KRODiscreteStatistics*>* stats);
  // One two-line block per element, for bucketCount regular buckets.
  static void saveContField(std::ostream& out, long bucketCount,
                            KROArray<const KROContinuousStatistics*>* stats);

  // Reads the section from the stream, which stands right after the
  // caller's tag and version. The result is emptied first (resetMembers)
  // and then holds the fields read (owned), name, indicators, outlier
  // treatment and mining settings, also after an error; its partition list
  // is empty. names, contStats and discStats receive the partition names
  // and per partition one statistics list (null where none was read); they
  // and fieldCount are the caller's, to be freed with cleanup. version is
  // not used; formatVersion says whether the outlier treatment is there.
  // A CR before a line feed is dropped. Errors (-2): 2038 with the step of
  // a failed read (exceptionRead), or a count below 0 or larger than the
  // rest of the stream could hold; 2003 for an unknown field type; the
  // messages of the statistics restored; 2038 with the file name when the
  // stream has failed at the end.
  short loadResults(std::istream& in, long version, double& real, KROArray<char*>*& names,
                    KROArray<KROArray<KROContinuousStatistics*>*>*& contStats,
                    KROArray<KROArray<KRODiscreteStatistics*>*>*& discStats, long& fieldCount);
  // Reads the older layout 1: no out-of-range counts, equal-width buckets
  // only, no value or square sums, no outlier treatment, no mining
  // settings. With layout 1 each statistics entry starts with its total
  // count; otherwise the totals are those of the record-count line. An
  // indicator count of 0 leaves that list null. A bucket count below 1 is
  // error 2038 (step 1056): the current layout could not write such a
  // field. Otherwise as loadResults.
  short loadResultsV1(std::istream& in, long layout, double& real, KROArray<char*>*& names,
                      KROArray<KROArray<KROContinuousStatistics*>*>*& contStats,
                      KROArray<KROArray<KRODiscreteStatistics*>*>*& discStats, long& fieldCount);
  // Frees what the readers returned: the names, every statistics object
  // and list. Null arguments are skipped.
  static void cleanup(long fieldCount, KROArray<char*>* names,
                      KROArray<KROArray<KROContinuousStatistics*>*>* contStats,
                      KROArray<KROArray<KRODiscreteStatistics*>*>* discStats);
  // Error 2038 with "file  (step)"; its code. The steps: 875 a categorical
  // field's statistics, 932 the values and 976 the statistics of a discrete
  // numeric field, 1056 a bucket line, 1087 a statistics block.
  short exceptionRead(const char* file, long step) const;

  // The section, after a line feed, at precision 16, in a new buffer
  // (delete[]) that the caller owns, NUL-terminated; length is its size
  // with the NUL. The buffer is sized from the text written and handed over
  // in any case; after the writer's negative code (returned) it holds the
  // text written up to the error.
  short saveToBuffer(char*& buffer, long& length) const;
  // Reads what saveToBuffer wrote (on a result of the same format version)
  // into this result, with one KRODBasicPartition per partition read; a
  // partition that cannot be made is destroyed and ends the loop. The
  // reader's negative code, else the last partition's.
  short loadFromBuffer(const char* buffer);

  // ---- loading by result type ---------------------------------------------------
  // Reads the result type of a legacy result file (type) and makes the
  // result class of that type read the whole file (result, which the
  // caller deletes, also when the code is negative): clustering for types
  // 10 to 15, statistics with quantiles for 20 and 29. Any other type, a
  // PMML document and a file without the common header give no result and
  // 0. Errors (-2): 2024 for a null or empty name, 2038 for a file that
  // cannot be opened or is a directory; those of the reading constructor.
  // Classification (4 to 9) and prediction (16 to 19) results are not
  // built yet: 2038 and no result.
  static short load(const char* fileName, KRODBasicDescrStatsResult*& result,
                    KRO_ResultType& type);

  // ---- statistical tests -------------------------------------------------------
  // The test counts (testNb...) are the numbers of numeric fields, discrete
  // fields and partitions; the cursors run over the numeric fields first,
  // then the discrete fields.

  // Sets the test counts that are still unset (-1) from the current lists.
  void initFTestChiSquareVars();

  // The chi-square test of the field of that name (numeric fields first,
  // then discrete ones) across the partitions: one row per partition that
  // counted the field, one column per entry of the field's own frequency
  // array (a value index, or a histogram bucket). The result keeps copies
  // of the rows, so it stays readable after the partitions change. Errors:
  // 2170 null name, 2118 no such field, and those of computeChiSquareTest.
  short chiSquareTest(const char* fieldName, KRODChiSquareResult& result);
  // The number of numeric and discrete fields with at least 2 partitions,
  // else 0 (counts taken afresh).
  long numberOfChiSquareResults();
  // Test every field in turn: 1 when a field was tested (its code in rc), 0
  // when none is left or there are fewer than 2 partitions. The first call
  // takes the counts afresh.
  int getFirstChiSquareResult(short& rc, KRODChiSquareResult& result);
  int getNextChiSquareResult(short& rc, KRODChiSquareResult& result);

  // The F-test of two fields that are numeric, or discrete with a real
  // data type (the first of each name; the names may be equal). Errors:
  // 2170 a null name, 2171 no such field, and those of computeFTest.
  short fTest(const char* name1, const char* name2, KRODFTestResult& result);
  // n (n - 1) / 2 for the n fields the F-test can use (counts taken afresh).
  long numberOfFTestResults();
  // Test every pair of those fields once, in the order (1, 2), (1, 3), ...,
  // (2, 3), ...: 1 when a pair was tested (its code in rc), 0 when no pair
  // is left (rc untouched). The first call takes the counts afresh.
  int getFirstFTestResult(short& rc, KRODFTestResult& result);
  int getNextFTestResult(short& rc, KRODFTestResult& result);
  // The names of the next pair (borrowed) and 1, or 0.
  int getNextFTestFields(const char*& name1, const char*& name2);

  // ---- reading the statistics elements of a PMML document ------------------
  // The readers never look at the PMML version; Extension elements are
  // skipped everywhere, and an element with an unexpected tag is reported
  // on standard error (XWrongType) and read as the expected one. After a
  // failure the result keeps what was read so far.
  //
  // resetResults, then DataDictionary (none: -2), MiningSchema and the
  // element after it that is no Extension, read as ModelStats. Without
  // MiningSchema, or without an element after it, no statistics are read
  // and the code is 0. 0 or the first negative code.
  short readDataDictionaryMiningSchemaModelStats(KRODOMDocument& doc);
  // resetResults, then one owned field per DataField: "categorical" with
  // x-isNumeric="1" a discrete numeric field, other "categorical" a
  // categorical one, both with their Values as value range; "continuous" a
  // continuous field. Errors (-2): any other optype (9999), a name given
  // twice (2511), a value given twice or a categorical Value without text
  // (2510).
  short readDataDictionary(KRODOMDocument& doc, DOM_Element dataDictionary);
  // The usage indicator of each MiningField goes to its field's index in
  // the indicator list of the field's kind (made when missing; a field
  // without MiningField reads 0); a numeric field's "outliers" becomes the
  // outlier treatment. -2 for a name that is no field of the result.
  short readMiningSchema(KRODOMDocument& doc, DOM_Element miningSchema);
  // Each UnivariateStats gives its field a copy of the statistics read. -2
  // for an unknown field or statistics that cannot be built (their
  // messages are reported).
  short readModelStats(KRODOMDocument& doc, DOM_Element modelStats);
  // New statistics of one UnivariateStats element, owned by the caller;
  // null when they cannot be built.
  KRODiscreteStatistics* readUnivariateStatsDiscr(KRODOMDocument& doc, DOM_Element stats) const;
  // The bucket limits come from the Interval elements (limits that go down:
  // error 1293); a Counts invalidFreq is checked (2082, 2083) and the rest
  // counts as valid.
  KROContinuousStatistics* readUnivariateStatsCont(KRODOMDocument& doc, DOM_Element stats) const;
  // The margins of an Interval; an absent one gives kroMissingMargin. 0.
  short readInterval(KRODOMDocument& doc, DOM_Element interval, double& left,
                     double& right) const;
  // The statistics of one Partition element, each put at its field's index
  // in discrete or continuous (filled with null entries up to the number of
  // fields; a second element for a field replaces the first). The new
  // statistics belong to the caller. Continuous statistics are the field's
  // own layout, extremes kept, with the counts read. 0; -2 for an unknown
  // field, a missing or unreadable frequency Array (the reader's code) or
  // statistics that cannot be built.
  short readPartitionXML(KRODOMDocument& doc, DOM_Element partition,
                         KROArray<KRODiscreteStatistics*>* discrete,
                         KROArray<KROContinuousStatistics*>* continuous);
  // Usage indicator of a usageType text: null or "active" 0, "group" -3,
  // "predicted" -4 with kind "class", else -2; any other text -1.
  long cvtFieldUsageType(const char* usageType, const char* kind) const;
  // null 0, "asMissingValues" 2, "asExtremeValues" 3, any other text 0.
  KRO_OutlierTreatment cvtOutlierTreatment(const char* text) const;
  // resetMembers, then empty partition, field and owned-field lists. 0.
  short resetResults();

  // ---- PMML elements ----------------------------------------------------------
  // Each writes into the document that xml is writing; reals take the
  // stream's format (the document writers set 16 digits). The lists and
  // statistics are only read.
  //
  //   <DataDictionary numberOfFields="2"
  //   ><DataField name="KIND" optype="categorical"><Value value="a"/></DataField>
  //   <DataField name="AGE" optype="continuous"/>
  //   </DataDictionary>
  // Discrete fields (optype "categorical", x-isNumeric="1" for a field of
  // real data type, one Value per value index with displayValue when the
  // field has descriptions), then numeric fields ("continuous"). 0; -2 when
  // the stream has failed at the start, or -2 (2213) at the first name,
  // value or description holding a line feed, the element left unfinished.
  short writeDataDictionary(KROUXMLostream& xml) const;
  // usageType of the open MiningField: nothing for 0 (active) and unknown
  // values, "supplementary" for -1, "predicted" for -2 and -4, "group" for
  // -3 ("supplementary" in a result of type 16). 0.
  short writeFieldUsageType(KROUXMLostream& xml, long indicator) const;
  // outliers of the open MiningField: "asMissingValues" for 2,
  // "asExtremeValues" for 3, nothing for any other value. 0.
  short writeOutlierTreatment(KROUXMLostream& xml, KRO_OutlierTreatment treatment) const;
  // One MiningField per discrete field (name, usageType), then per numeric
  // field (name, usageType, outliers, lowValue and highValue: the range of
  // the regular buckets; left out for a field without statistics). 0.
  short writeMiningSchema(KROUXMLostream& xml) const;
  // <Counts totalFreq="9" invalidFreq="1"/>, continuous statistics without
  // invalidFreq. 0; -2 and nothing written for null statistics (so for
  // every writer below that takes statistics).
  short writeAggregateXML(KROUXMLostream& xml, const KRODiscreteStatistics* stats) const;
  short writeAggregateXML(KROUXMLostream& xml, const KROContinuousStatistics* stats) const;
  // The value frequencies as an int Array (empty without frequencies). 0.
  short writeDiscrFreqXML(KROUXMLostream& xml, const KRODiscreteStatistics* stats) const;
  // Bucket frequencies (int), value sums and square sums (real), each with
  // one entry per bucket 0 .. n + 1, or empty when not kept. 0.
  short writeContFreqXML(KROUXMLostream& xml, const KROContinuousStatistics* stats) const;
  // UnivariateStats of a discrete field: Counts and, with frequencies,
  // DiscrStats with their Array. 0.
  short writeUnivarStatsDiscr(KROUXMLostream& xml, const KROField* field,
                              const KRODiscreteStatistics* stats) const;
  // UnivariateStats of a numeric field: Counts, NumericInfo, ContStats. 0.
  short writeUnivarStatsCont(KROUXMLostream& xml, const KRONumericField* field,
                             const KROContinuousStatistics* stats) const;
  // <NumericInfo minimum=".." maximum=".."/>. 0.
  short saveNumericInfoXML(KROUXMLostream& xml, const KROContinuousStatistics* stats) const;
  // ContStats: the two sums, one Interval per bucket, the bucket Arrays. 0.
  short saveContStatsXML(KROUXMLostream& xml, const KROContinuousStatistics* stats) const;
  // Interval per bucket 0 .. n + 1:
  //   <Interval closure="openOpen" rightMargin="L0"/>
  //   <Interval closure="closedOpen" leftMargin="L0" rightMargin="L1"/>  ..
  //   <Interval closure="closedOpen" leftMargin="Ln"/>
  // n + 1, the number of the last bucket (-1 for null statistics).
  long writeBucketLimitIntervals(KROUXMLostream& xml, const KROContinuousStatistics* stats) const;
  // Arrays of buckets 0 .. lastBucket: the frequencies (left out when the
  // statistics are incomplete, hold valid values and no bucket was ever
  // counted), the value sums and the square sums (each when kept). 0.
  short saveContStatsMoments(KROUXMLostream& xml, long lastBucket,
                             const KROContinuousStatistics* stats) const;
  // ModelStats: one UnivariateStats per discrete field, then per numeric
  // field. -2 and nothing written when the statistics are not complete
  // (reported as 2025); else 0.
  short saveResultsXML(KROUXMLostream& xml) const;
  // Partition (name, size) with one PartitionFieldStats per statistics
  // object (Counts and frequencies); nothing for a null partition.
  void savePartitionXML(KROUXMLostream& xml, const KRODBasicPartition* partition) const;
  // NormDiscrete (field, value) for a category indicator, else
  // NormContinuous with one LinearNorm (orig, norm) per point. 0; 1 and
  // nothing written without a field.
  short writeNormalizedField(KROUXMLostream& xml, const KRODNormalizedField* normalization) const;
  // Not XML: per statistics object the line
  //   total invalid f0 f1 .. f(nValues-1) <line feed>
  // with a blank after each number and 0 for every value without
  // frequencies (the discrete lines of the legacy section).
  void saveDiscrFieldXML(std::ostream& out, long nValues,
                         KROArray<const KRODiscreteStatistics*>* stats) const;

  // ---- members after the result base, in this order ------------------------
  KROArray<KROField*>* ownedFields;   // fields the result created; owned with them
  char* resultName;                   // owned; may be null
  // Format version of the legacy section; 0.0 here, set by subclasses and
  // their readers. From 6.0 on the section carries the outlier treatment.
  double formatVersion;
  long initialized;                   // 1 once fields may be counted or read
  KROArray<KROField*>* discreteFields;        // types 0, 5, 2 and 4
  KROArray<KRONumericField*>* numericFields;  // type 1
  KROArray<long>* discreteIndicators;         // by discrete field index
  KROArray<long>* numericIndicators;          // by numeric field index
  KROArray<KRODBasicPartition*>* partitions;  // in creation order
  // Counts as the statistical-test iterators see them; -1 until filled.
  long testNbNumericFields;
  long testNbDiscreteFields;
  long testNbPartitions;
  long fTestField1;       // the F-test iterator's current field pair
  long fTestField2;
  long chiSquareField;    // the chi-square iterator's current field
  KRO_OutlierTreatment outlierTreatment;  // 0 when not set
  char* miningSettings;   // owned; the run's settings text, may be null

 protected:
  // The index of the first field of each name in the discrete and in the
  // numeric field list, as findFirstIndexOfField gives it, for readers
  // that look many names up. Made from the lists as they are; the names
  // are borrowed from the fields, so it is used while the lists stay.
  class FieldPlaces {
   public:
    explicit FieldPlaces(const KRODBasicDescrStatsResult& result);
    long discrete(const char* name) const { return find(discrete_, name); }
    long numeric(const char* name) const { return find(numeric_, name); }

   private:
    typedef std::unordered_map<std::string_view, long> Map;
    static long find(const Map& map, const char* name);
    Map discrete_;
    Map numeric_;
  };
  // readPartitionXML with the field names looked up in places.
  short readPartitionXML(KRODOMDocument& doc, DOM_Element partition,
                         KROArray<KRODiscreteStatistics*>* discrete,
                         KROArray<KROContinuousStatistics*>* continuous,
                         const FieldPlaces& places);
  // The section of saveResultsV6, with the outlier-treatment line when
  // withOutlierTreatment is set, whatever the format version.
  short saveSection(std::ostream& out, double real, int withOutlierTreatment) const;

 private:
  // The members of the table, without touching the result base.
  void setDefaults();
  // Copies resultFile into the file name; error 2024 for null or empty.
  short takeResultFile(const char* resultFile);
  // The three test counts from the current lists.
  void refreshTestCounts();
  // Field number i of the tests' order (numeric fields, then discrete
  // ones), read within both the counts and the current lists; null beyond.
  KROField* testField(long i) const;
  // Whether the F-test can use field number i.
  bool fTestEligible(long i) const;
};

#endif  // KRO_RESULTS_KRODBASICDESCRSTATSRESULT_H
