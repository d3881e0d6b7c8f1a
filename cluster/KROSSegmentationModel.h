#ifndef KRO_CLUSTER_KROSSEGMENTATIONMODEL_H
#define KRO_CLUSTER_KROSSEGMENTATIONMODEL_H

// The demographic clustering model: the model's fields split by kind
// (continuous, discrete numeric, categorical) and usage (active,
// supplementary), one segment per cluster, the per-field weights, value
// similarities, distances and integral tables, and the state of the record
// being scored.
//
// A model is made for application by the constructor here (then loaded from
// a clustering result and scored), or by a mining run from data. The
// members are public: the loaders, the segments and their distributions
// read and write them directly. Per-field arrays are in the order of the
// field array of the same kind.
//
// Ownership: the model owns every array it points to and, where said, the
// elements; it borrows the fields (the field arrays own only themselves),
// the statistics in the statistics arrays, the language context and the
// document bytes. No member is process-wide.

#include "cluster/KROSRecordValues.h"
#include "cluster/KROSScoreTables.h"
#include "libdatacore/datamodel/KROContinuousStatistics.h"
#include "libdatacore/datamodel/KRO_FieldType.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KRODMemData.h"
#include "libdatacore/results/KRO_OutlierTreatment.h"
#include "libdatacore/results/KRO_ClusterUseMode.h"
#include "libdatacore/results/KRO_ResultType.h"
#include "libdatacore/results/KRO_UseMode.h"
#include "libdatacore/results/KRO_WeightingType.h"

class KROCategoricalField;
class KROContinuousStatistics;
class KRODClusteringResult;
class KRODValueMapping;
class KRODataInput;
class KROInStatisticsFilter;
class KROLookasideBuffer;
class KROOutputCursor;
class KRODNormalizedField;
class KRODiscreteStatistics;
class KROField;
class KROLangContext;
class KRONumericField;
class KROSContinuousNumericWeight;
class KROSDiscreteNonNumericWeight;
class KROSDiscreteNumericWeight;
class KROSSegment;
class KROSimilarityMatrix;
class KROTriangularMatrix;
struct KROModelAssignedCluster;

// The best or the second-best segment of the record last processed.
struct KROSScoreSlot {
  double a;  // the segment's agreement measure
  double b;  // the segment's weighted similarity
  long id;   // index in the segment list; -1 for an empty slot
};

class KROSSegmentationModel {
 public:
  // An empty model for application: every pointer null, every number 0,
  // except the status figures (phase 3050, iteration 1, quality measure
  // 3060), similarity threshold 0.5, one pass, scoring mode 1, an empty
  // segment list (room 100) and empty supplementary field arrays. rc = 0.
  KROSSegmentationModel(short& rc, KRO_UseMode useMode);
  // A model of a mining run, set up from the process-wide mining
  // parameters (data source, clustering, clustering/prediction and
  // demographic clustering sections): the data source opened under the
  // run's filters, the field statistics counted, the working tables, the
  // global segment and the output fields made. rc = 0, 1 after a warning,
  // or the negative code of the step that ended the set-up (3160 without a
  // data source); what was made so far is released by the destructor.
  explicit KROSSegmentationModel(short& rc);
  // Releases everything the model owns.
  ~KROSSegmentationModel();
  KROSSegmentationModel(const KROSSegmentationModel&) = delete;
  KROSSegmentationModel& operator=(const KROSSegmentationModel&) = delete;

  // The three field-weight arrays (null when field weighting is off).
  // Borrowed. Returns 0.
  short getFieldWeightings(KROArray<double>*& continuous, KROArray<double>*& discreteNumeric,
                           KROArray<double>*& categorical);
  // The three value-weight arrays (null when value weighting is off).
  // Borrowed. Returns 0.
  short getValueWeightings(KROArray<KROSContinuousNumericWeight*>*& continuous,
                           KROArray<KROSDiscreteNumericWeight*>*& discreteNumeric,
                           KROArray<KROSDiscreteNonNumericWeight*>*& categorical);
  // The distance unit of active field index of type 1 (continuous) or 2
  // (discrete numeric); 0.0 when the model has no units of that kind. Any
  // other type: message 3109 and -1.0.
  double getDistUnit(KRO_FieldType type, long index);

  // One Gauss integral table per active continuous field, from its entry of
  // contDistanceUnits, into integralTables (tables made before are
  // released).
  void calculateActiveContIntegralTables();

  // ---- Set-up from the fields and their statistics -----------------------
  // Whatever these make replaces (and releases) what was made before.

  // The distance matrices of the discrete numeric fields, the integral
  // tables of the continuous ones and, in scoring mode 2, segmentGrowth
  // (1 at 0) and segmentLoss, which grow with the segments (an entry not
  // written reads 0); no segment similarity matrix.
  KROSSegmentationModel& calculateSimilarityMatrices();
  // Appends to distanceMatrices one matrix per active discrete numeric
  // field: the Gauss similarity of its values by value index, with its
  // distance unit and cycle length, in the computed form (cells worked out
  // when read). A field of more than 1000 values gives warning 3146, also
  // as the status file's information message; the matrix is made anyway.
  KROSSegmentationModel& calculateDiscreteNumDistanceMatrices();
  // firstScoreBucket and extraScoreBuckets from outlierTreatment: 0 compares
  // slots 0 .. nb + 1, treatments 1 to 3 the regular buckets 1 .. nb; any
  // other treatment changes nothing.
  void calculateScoreBuckets();
  // The six statistics arrays: each field's discrete or continuous
  // statistics (borrowed), in field order.
  KROSSegmentationModel& constructArraysOfStatistics();
  // The global segment from the statistics arrays; its member count and
  // totalRecordCount are the record count of the first active categorical
  // statistics, else of the first discrete numeric ones, else of the first
  // continuous ones (0 without active fields).
  KROSSegmentationModel& constructGlobalSegment();
  // Scales each value similarity matrix (categorical fields with a mapping,
  // then the discrete numeric distance matrices) by the probability weights
  // of the field's value weight: cell (r, c) times w[c]. A field without
  // such weights is left as it is.
  void addWeightsToSimilarityMatrices();
  // Value similarity matrices from valueMappingParameters (one entry per
  // name of names, null where a field has none): valueMappingFlags and
  // valueMappings get one entry per active categorical field. A mapping of
  // an active categorical field makes its matrix (1.0 on the diagonal, 0.0
  // elsewhere; only the cells the mapping sets take memory); one of an
  // active discrete numeric field writes into its distance matrix. The
  // first name of neither kind ends the step. Each record of the mapping's
  // source sets the cell of its two values' indexes; a record whose value
  // is not in the field's table is skipped, and one whose similarity is no
  // number in [0, 1] as well, with warning 3162 once per mapping. 0, 1
  // after 3162, or -2 with 2029 when a source does not open.
  short doValueMapping(const KROArray<char*>* names);

  // ---- Mining run ---------------------------------------------------------

  // Removes repeated names: a later active name equal to an earlier one and
  // a supplementary name equal to an active one, each with warning 3111
  // (the name); later repeats among the supplementary names silently.
  void eliminateDuplicateFields();
  // contDistanceUnits and discDistanceUnits anew, one unit per active
  // continuous and discrete numeric field of names (looked up in
  // dataInput), from distanceUnits[i] and widthUnits[i]: -1.0 (also past
  // the end) asks for 0.5 standard deviations; an absolute unit is used as
  // it stands, a stand-dev one times the field's standard deviation, a
  // range one times (maximum - minimum). Unusable units (<= 0, not finite,
  // a range of 0) give 3107 and 0.5 standard deviations; a unit of 0.0 so
  // worked out 3106 and 0.001; a unit given for a categorical field 3108.
  // 1 after a warning, else 0.
  short buildDistanceUnitArrays(KROArray<char*>* names, KROArray<double>* distanceUnits);
  // Widens the histogram of each field whose statistics' minimum or maximum
  // lies outside its bucket limits: buckets of doubling width are added
  // below (from the first bucket's width) and above (from the last one's)
  // until the range is covered, and the outermost limits become the
  // minimum and the maximum.
  void addIncreasingBuckets(KROArray<KRONumericField*>* fields);
  // outputFields: the data input's fields named by outputFieldNames, then
  // a field for each name given (cluster and second cluster categorical of
  // width 5; score, second score and confidence numeric of width 12); the
  // output cursor takes the list with the five names. Without output names
  // 0 (use mode 2: 3116 and -2); without an output cursor 3118 and -2; else
  // the cursor's code.
  short initOutputFields(const char* score, const char* cluster, const char* secondScore,
                         const char* secondCluster, const char* confidence);
  // With field weighting, the three field-weight arrays from
  // fieldWeightParameters (one entry per active name; past the end 1.0; a
  // negative or not finite weight 3151 and 1.0); with value weighting, the
  // three weighting-type arrays from types (past the end or outside 0 to 4:
  // 0), each entry going to the array of its field's kind.
  void buildWeightingArrays(const KROArray<KRO_WeightingType>* types);
  // The six field arrays anew from dataInput by the active and the
  // supplementary names.
  void retrieveFields();
  // A look-aside buffer over sourceInput becomes lookAsideBuffer and
  // dataInput; it keeps the model's fields and the numeric output fields
  // that are not model fields, up to the first categorical output field
  // that is not one. The code of setInputBufferFields.
  short initLookAsideBuffer();
  // A statistics filter over dataInput, gathering the statistics of the
  // fields of those names, becomes statisticsFilter and dataInput.
  void addInStatisticFilter(const KROArray<char*>* names);
  // processOneRecord of a model in training (use mode 0): scores the
  // record, makes new segments in pass 1 (up to maxNumberOfClusters) and,
  // in scoring mode 2 from pass 2 on, moves the record between segments,
  // its segment index kept in clusterIdField. Pass 4 scores like pass 1
  // without moving. The code of the last step that set one; 3161 and -2
  // for a segment index the lists do not hold.
  short processMiningRecord(long pass, int& created);
  // The steps of the mining-run constructor; its code.
  short setUpMiningRun();
  // Its last steps, from the working tables on, after rc so far.
  short finishMiningSetUp(short rc);
  // The input result file of a mining run: its clustering result (the
  // caller owns it), the outlier treatment by its version (3149 up to
  // 6.1), and the data input's statistics fields prepared against it. A
  // file that does not load, or holds no clustering result: 3112 and -2.
  short readMiningResultStatistics(KRODClusteringResult*& result);
  // Rewinds dataInput and makes segment 0 of its first record (which joins
  // it); in scoring mode 2 the record's index 0 is written back. No record:
  // 3101, 3102 or 3103 by the input's state (end of data, error, closed)
  // and -2.
  short buildFirstSegment();
  // Segment 0 made from the statistics of all fields; the segment's code.
  short buildGlobalSegment();
  // Sets the five output fields from the two slots (score b / (2b - a) and
  // the segment index, or -1.0 and a blank when 2b - a is not above 0;
  // confidence as scoring gives it, else -1.0) and writes the record, the
  // output cursor opened the first time. 3144 and -2 when it cannot be
  // written.
  short writeOutputFields();
  // Per active categorical and discrete numeric field message 3119 (its
  // records without a value); per continuous field 3120 (without a value,
  // and with a value outside the regular buckets).
  void printMissingValueStatistic();
  // The best records of every segment of `segments` (best first) as a data
  // sample of the active categorical, discrete numeric and continuous
  // fields, appended to the result file of exportResult and named after it.
  // The fields are set to each record in turn and keep the last one. 0, or
  // the sample's code (2024 without exportResult or its file); a record
  // that cannot be put gives 3144 and -2, and the file is not touched.
  short writeBestRecords();
  void writeParToTrace() {}
  void writeParToExc() {}

  // ---- Loading a stored model -------------------------------------------------
  // A loaded model's fields point into the clustering result, which must
  // live as long as the model.

  // Reads the legacy model file fileName (the clustering result, then from
  // version 6.2 on the similarity-matrix section) and builds the model from
  // it; with complete set, the completion measures too. On success result
  // is the clustering result, which the caller owns. 0, 1 after a warning,
  // or the negative code of the first failure (result then not written).
  short loadModelV6(const char* fileName, KRODClusteringResult*& result, int complete);
  // The same for a PMML ClusteringModel document in memory (no file name;
  // no similarity-matrix section). The descriptor and the context are kept
  // in modelDocument and langContext but read only during the call: the
  // caller may free both afterwards.
  short loadModelXML(KRODMemData document, const KROLangContext* context,
                     KRODClusteringResult*& result, int complete);
  // Reads the clustering result (from inputFileName, else from the document
  // in modelDocument) and takes from it the fields, the outlier treatment,
  // the similarity-matrix section (legacy file only), distance units, field
  // weights and weighting types. The second argument is not read. 0, 1
  // after 3106, 3147 (file) or 3148 (document), 3150 or 3151, or -2 with
  // 3112.
  short readResultStatistics(KRODClusteringResult*& result, int unused);
  // Builds everything else from the read result: score buckets, distance
  // matrices and integral tables, value similarities, value weights, one
  // segment per application cluster, statistics arrays and the global
  // segment. The code of the segment construction.
  short loadModelFromResult(KRODClusteringResult* result);
  // The six field arrays anew from the result's discrete and numeric lists
  // by type and usage, in list order. 0.
  short loadAllFieldsFromResult(KRODClusteringResult* result);
  // valueMappingFlags and valueMappings from the result's similarity tables
  // (table k belongs to the k-th active discrete field); a table of a
  // discrete numeric field overwrites the lower triangle of its distance
  // matrix. A table without a row per value of its field, or with a cell
  // that is no similarity (not finite, outside [0, 1]), is not used:
  // warning 3150 and 1, else 0.
  short readValueMapping(KRODClusteringResult* result);
  // The value weight objects of the active fields by their weighting types
  // (type 0: none).
  void calculateValueWeights();
  // One segment per application cluster from the cluster's statistics of
  // the model's fields; a cluster's frequency, when not negative, is the
  // segment's member count. 3113 for a field the result does not list.
  short buildSegments(KRODClusteringResult* result);
  // The stored passes (+ 1) and accuracy, the segment similarity matrices,
  // the model's Condorcet value, the result's type and name. 0.
  short completeModel(KRODClusteringResult* result);

  // The position in a per-field list of the clustering result (field
  // weights, weighting types, distance units) of the field at `position`
  // of the result's field list of that kind, `activeBefore` of the fields
  // before it being active: a legacy file lists every field of the result's
  // list (the discrete distance units every discrete numeric field), a
  // document only the active ones. For the discrete distance units position
  // and activeBefore count discrete numeric fields only.
  long resultListPosition(long position, long activeBefore) const;

  // ---- Export to a PMML document -------------------------------------------------

  // Writes the model as a PMML ClusteringModel document to outputFile: a
  // clustering result made from the model (initResult, then the clusters
  // for application and the rest) written by the result's PMML writer. On
  // failure the file is left as it was. 0, 1 after a warning, or the
  // negative code of the first failure (2023: the file cannot be written;
  // 2079: a model of 0 passes).
  short saveModelXML(const char* outputFile);
  // exportResult anew: the model's fields (numeric: active continuous, then
  // supplementary; discrete: active discrete numeric, active categorical,
  // supplementary discrete numeric, supplementary categorical), the outlier
  // treatment and the center fields.
  short initResult();
  // One cluster of use mode `mode` per segment that is not left out (a
  // segment without members, or in scoring mode 1 one whose count did not
  // change since its last reset; segmentOmitted is then 1), named by the
  // segment's index, with its statistics, Condorcet values and center
  // vector; the model-level Condorcet values of the fields from the global
  // segment. The code of the last cluster made (0 without one).
  short copySegmentsInResult(KRO_ClusterUseMode mode);
  // Mining settings, passes (passNumber - 1), the cluster similarities (only
  // when no segment was left out), distance units, field weights and value
  // weighting types (when on), the model's Condorcet value and the section's
  // similarity matrices (lent); then the document.
  short copyRestInResult();
  // The components of a center vector as normalized fields: per active
  // continuous field its range in the global segment onto 0 .. 1, per
  // discrete numeric field the range of its values, per categorical field
  // one indicator per value. The caller owns the list and its fields.
  KROArray<KRODNormalizedField*>* calculateCenterFields();
  // The segment's center in the order of calculateCenterFields: continuous
  // means, discrete numeric mean values, categorical shares of each value.
  // The caller owns the array.
  KROArray<double>* calculateCenterVector(KROSSegment* segment);

  // ---- Completion measures ------------------------------------------------

  // The members of first scored against second as records, weighted by the
  // member counts: per field the sums fs and fd of the scores of first's
  // values (categorical and discrete numeric value counts, continuous bucket
  // means) against second's distributions; with w the field weight and t
  // the similarity threshold, sim += w fs and acc += w (fs - t (fs + fd)).
  // dis = sim - 2 acc; returns sim / (sim + dis), 0.0 when that is 0.0.
  double calculateSegmentSimilarity(KROSSegment* first, KROSSegment* second, double& sim,
                                    double& dis);
  // Makes segmentBalanceMatrix (sim - dis) and segmentSimilarityMatrix (the
  // score) anew over every pair (i, j), j <= i, the segment of the larger
  // index first. Each segment keeps its per-value score sums, so a model of
  // S segments with k-value fields costs O(S k^2 + S^2 k).
  KROSSegmentationModel& calculateSegmentSimilarityMatrix();
  // Sums the segments' Condorcet values (scoring modes 1 to 3, else 0.0);
  // ratio = numerator / denominator, 0.0 for a denominator of 0.0. Also
  // kept in the model.
  void calculateCondorcetOfModel(double& numerator, double& denominator, double& ratio);
  // The Condorcet measure of plain statistics, one entry per active field of
  // each kind: categorical sum of c^2 over sum of N^2; discrete numeric and
  // continuous pair similarities over pair counts. Ratio 0.0 for a
  // denominator of 0.0.
  void calculateCondorcetOfSegment(KROArray<KRODiscreteStatistics*>* categorical,
                                   KROArray<KRODiscreteStatistics*>* discreteNumeric,
                                   KROArray<KROContinuousStatistics*>* continuous,
                                   double& numerator, double& denominator, double& ratio);
  // 1 when the model's Condorcet value changed by less than accuracy (as a
  // share of it) since the previous pass; 0 in the first pass. Keeps the
  // value for the next pass.
  int isAccurateEnough();
  // Trace entries 3022 (level 1): every segment's Condorcet value of every
  // active field.
  void writeFieldCondorcetValues();
  // Does nothing.
  void mergeSimilarSegments(KROArray<KROSSegment*>* segments, KROTriangularMatrix* similarities);

  // ---- Scoring one record -------------------------------------------------

  // Scores the current values of the active fields against every segment of
  // the model's own list (segmentList is not read) and keeps the best and the
  // second-best segment in best and second, ranked on a alone: a segment
  // whose a equals the best takes the best slot (the later segment wins); one
  // whose a equals the second's, below the best, leaves the second slot to
  // the earlier segment. A segment whose a is not finite is passed over.
  // created = 0. Returns 0, or 1 with both slots {0.0, 0.0, -1} when a
  // segment could score no field of the record, when the model has no
  // segments or when no segment was left to rank.
  short processOneRecord(KROArray<KROSSegment*>* segmentList, long pass, int& created);
  // processOneRecord, then the assignment of the two slots: a slot is valid
  // when d = 2b - a > 0.0, its score b / d; the confidence
  // ((a1/d1 - a2/d2) + 1.0) * 0.5 when both are valid. What is not valid is
  // DBL_MIN with flag 0 (ids -1). The caller owns the new record (delete).
  // Returns 0.
  short scoreCurrentRecord(KROModelAssignedCluster*& assignment);
  // The same into a record the caller keeps; the record is written only
  // after the ranking, so an exception leaves it as it was. Returns 0.
  short scoreCurrentRecordInto(KROModelAssignedCluster& record);
  // processOneRecord of a model not in training, after created = 0.
  short scoreLoadedRecord();

  // ---- Fields of the model ----------------------------------------------
  KROArray<KRONumericField*>* activeContFields;  // array owned, fields not
  KROArray<KRONumericField*>* activeDiscNumFields;
  KROArray<KROCategoricalField*>* activeCatFields;
  KROArray<KRONumericField*>* supplContFields;
  KROArray<KRONumericField*>* supplDiscNumFields;
  KROArray<KROCategoricalField*>* supplCatFields;
  KROArray<char*>* activeFieldNames;  // arrays and texts owned
  KROArray<char*>* supplementaryFieldNames;
  KROArray<char*>* statisticsFieldNames;
  KROArray<char*>* outputFieldNames;
  KROArray<KROField*>* outputFields;  // owned with the fields
  // The fields' statistics for the global segment; arrays owned, entries not.
  KROArray<KRODiscreteStatistics*>* activeCatStatistics;
  KROArray<KRODiscreteStatistics*>* activeDiscNumStatistics;
  KROArray<KROContinuousStatistics*>* activeContStatistics;
  KROArray<KRODiscreteStatistics*>* supplCatStatistics;
  KROArray<KRODiscreteStatistics*>* supplDiscNumStatistics;
  KROArray<KROContinuousStatistics*>* supplContStatistics;

  // ---- Segments and scoring state -----------------------------------------
  KROArray<KROSSegment*>* segments;      // owned with the segments
  KROArray<KROSSegment*>* nextSegments;  // owned with the segments
  KROSSegment* globalSegment;            // owned
  long maxNumberOfClusters;
  KROSScoreSlot best;
  KROSScoreSlot second;
  double similarityThreshold;
  KRO_OutlierTreatment outlierTreatment;
  long firstScoreBucket;
  long extraScoreBuckets;
  long missingWarningCount;
  // The current record's values of the active fields, taken once per record
  // and scored against every segment.
  KROSRecordValues currentRecord;
  // Grows with every change of a segment or of a distribution's counts (new
  // or released segments, members added, taken back or merged, sums kept):
  // what was worked out from the segments before is to be made anew.
  unsigned long scoreEpoch = 0;
  // The segments' scores laid out for scoring a record field by field; made
  // at the end of loading and again whenever the segments change.
  KROSScoreTables scoreTables;

  // ---- Weights, similarities and distances (owned) -------------------------
  int fieldWeighting;
  KROArray<double>* catFieldWeights;
  KROArray<double>* discNumFieldWeights;
  KROArray<double>* contFieldWeights;
  int valueWeighting;
  KROArray<KRO_WeightingType>* catWeightingTypes;
  KROArray<KRO_WeightingType>* discNumWeightingTypes;
  KROArray<KRO_WeightingType>* contWeightingTypes;
  KROArray<KROSDiscreteNonNumericWeight*>* catValueWeights;  // owned with the weights
  KROArray<KROSDiscreteNumericWeight*>* discNumValueWeights;
  KROArray<KROSContinuousNumericWeight*>* contValueWeights;
  KROArray<int>* valueMappingFlags;
  KROArray<KROTriangularMatrix*>* valueMappings;     // owned with the matrices
  KROArray<KROTriangularMatrix*>* distanceMatrices;  // owned with the matrices
  KROArray<double*>* integralTables;                 // owned with the tables (delete[])
  KROArray<double>* contDistanceUnits;
  KROArray<double>* discDistanceUnits;
  KROArray<KROSimilarityMatrix*>* catSimilarityMatrices;      // owned with the matrices
  KROArray<KROSimilarityMatrix*>* discNumSimilarityMatrices;  // owned with the matrices
  KROTriangularMatrix* segmentSimilarityMatrix;  // owned
  KROTriangularMatrix* segmentBalanceMatrix;     // owned
  double modelCondorcetNumerator;
  double modelCondorcetDenominator;
  double modelCondorcet;
  double previousCondorcet;
  long totalRecordCount;

  // ---- Loading context and settings ---------------------------------------
  KRO_UseMode useMode;
  int scoringMode;
  long maxNumberOfPasses;
  long passNumber;
  double accuracy;
  char* inputFileName;                // owned
  KRODMemData modelDocument;          // the caller's descriptor, copied
  const KROLangContext* langContext;  // borrowed
  double resultVersion;
  KRO_ResultType resultType;
  const char* resultName;              // points into the loaded result
  char* miningSettings;                // owned copy (mining run); null otherwise
  char* outputFileName;                // owned
  KRODClusteringResult* exportResult;  // owned unless ownsExportResult is 0
  int segmentOmitted;
  long statusPhase;
  long statusIteration;
  double statusProgress;
  long qualityMeasure;
  double qualityValue;
  long statusInfoMessage;

  // ---- Positions of the active fields in the result's per-field lists -------
  // Made by loadAllFieldsFromResult (resultListPosition); one entry per
  // active field of the kind, in field order; owned.
  KROArray<long>* catListPositions;      // discrete field weights and types
  KROArray<long>* discNumListPositions;  // discrete field weights and types
  KROArray<long>* discNumUnitPositions;  // discrete distance units
  KROArray<long>* contListPositions;     // continuous weights, types and units

  // ---- Mining run only (null for a model made for application) -----------
  // The model keeps copies of the texts and arrays it takes from the
  // mining parameters and frees only those; the data source, the output
  // cursor, the value mappings and the parameters' result stay theirs.
  KROArray<long>* segmentGrowth;  // records added per segment; owned
  KROArray<long>* segmentLoss;    // records removed per segment; owned
  KRODataInput* sourceInput;      // the parameters' data source; borrowed
  KRODataInput* dataInput;        // top of the filter stack; not freed itself
  KROInStatisticsFilter* statisticsFilter;  // owned
  KROLookasideBuffer* lookAsideBuffer;      // owned
  KROOutputCursor* outputCursor;            // borrowed
  char* options;                            // owned copy
  char* workingDirectory;                   // owned copy
  // The five output fields made by initOutputFields (null where no name
  // was given); owned. outputFields lists them after the data input's
  // output fields, which stay the input's.
  KRONumericField* scoreField;
  KROCategoricalField* clusterField;
  KRONumericField* secondScoreField;
  KROCategoricalField* secondClusterField;
  KRONumericField* confidenceField;
  KROArray<double>* fieldWeightParameters;                // owned copy
  KROArray<KRO_WeightingType>* weightingTypeParameters;  // owned copy
  KROArray<KRO_WidthUnit>* widthUnits;                   // owned copy
  KROArray<double>* distanceUnitParameters;              // owned copy
  // One entry per active field name, null where a field has none; the
  // array is owned, the mappings are not.
  KROArray<KRODValueMapping*>* valueMappingParameters;
  // The record's current segment index, kept in the look-aside buffer, and
  // the list holding it; both owned.
  KRONumericField* clusterIdField;
  KROArray<KRONumericField*>* updatableFields;
  // 0 while exportResult is the parameters' result (not freed).
  int ownsExportResult;
  // 0.5 times the number of active fields, worked out at the first record.
  double startScore;
  // 1 once writeOutputFields has opened the output cursor.
  int outputOpened;
};

#endif  // KRO_CLUSTER_KROSSEGMENTATIONMODEL_H
