// KROBStatisticModel: the basic statistics model. Over a record source it
// gathers descriptive statistics of chosen fields, optionally split by the
// values (or histogram buckets) of one field, quantiles and extreme values
// of numeric fields, a data sample and a copy of the records to an output
// cursor, and saves them as a statistics-with-quantiles result.
//
// A class without instances: every member is static and exported, so one
// statistics run exists per process, unguarded. A kernel reads the
// parameter file (KRODescQuantSampleParameters::readParameterFile), calls
// initialize, opens pivDataInput, sets ivTotalNumRecords, and calls
// doPrepass until a pass ends with ivLastStatPass at 1 or a negative code,
// rewinding pivDataInput itself after each pass that ends with
// ivLastStatPass at 0 (doPrepass rewinds only after the pass that completes
// the statistics); with ivStat at 0 it calls doPassWithoutStats once. Then
// it closes pivDataInput. The clustering mining run instead sets
// pivDataInput, pivStatFilter, pivStatFldNames, ivStat and
// ivTotalNumRecords itself and calls doPass.
//
// Ownership: what initialize takes from the parameters (record source,
// output cursor, result, texts, name lists, limits) stays the parameters'.
// What it makes -- its own arrays of the name texts (the texts are
// borrowed), the field arrays, the filters stacked on the record source,
// the data sample, the extreme-value arrays -- the model owns until the
// next initialize undoes it (or the process ends). Statics a caller set
// itself (those of the mining run, ivSeed, ivTotalNumRecords) are never
// freed by the model.
#ifndef KRO_STATISTIC_KROBSTATISTICMODEL_H
#define KRO_STATISTIC_KROBSTATISTICMODEL_H

#include "libdatacore/foundation/KROArray.h"

class KRODataInput;
class KROOutputCursor;
class KROInStatisticsFilter;
class KROInSampleFilter;
class KROInSortFilter;
class KRODDescrStatsQuantResult;
class KRODDataSample;
class KRODPartition;
class KROField;
class KRONumericField;

class KROBStatisticModel {
 public:
  KROBStatisticModel() = delete;

  // ---- set-up -------------------------------------------------------------

  // Takes the settings of the mining parameters and of the statistics
  // section, decides what is wanted, and stacks the filters on the record
  // source (sample filter first for sample type 12 or "-explore", then
  // statistics, sort, and otherwise the sample filter on top). First undoes
  // what an earlier initialize made. 0, or -2: 2531 without a record
  // source, or without a result when statistics or quantiles are wanted
  // (nothing is made then); 7603, 7605 to 7608 for what cannot be run; 7613
  // for a negative number of extreme values; 7611 for output fields without
  // an output cursor; 7610 for a quantile percentage outside [0, 100]; the
  // code of a sampling operation or of the data sample. What was made
  // before a failure stays until the next initialize.
  static short initialize();
  // The discrete and the continuous fields of the statistics names from
  // pivDataInput, and the split field.
  static void retrieveFields();
  // The usage indicators (-3 for the split field among the fields of its
  // kind) and the result's initialize with the statistics fields; its
  // code. -2 with 2531 without a result.
  static short initializeResult();

  // ---- passes -------------------------------------------------------------

  // One pass over pivDataInput. The pass that completes the statistics
  // (ivLastStatPass 1) also builds the partitions of the split field,
  // writes the output and the sample, keeps the extreme values, and at its
  // end closes the output, rewinds the input and saves the result and the
  // sample. 0, or the first negative code.
  static short doPrepass();
  // A counting pass for the statistics filter alone, then a rewind. The
  // checkState code; the argument is not used.
  static short doPass(long unused);
  // Output and sample only. -2 when a write failed (the pass still reads
  // every record), else the sample's close code or 0; a negative code of
  // the set-up, the state check or the closes is returned.
  static short doPassWithoutStats();
  // By the state of pivDataInput at the end of a pass: 7614 when it ended
  // without a record, 7600 in error, 7601 closed (each -2); else 0.
  static short checkState();
  // Sets the status file's progress when it moved by more than 0.01.
  static void handleProgressIndication();
  // Writes the current record to the output cursor; 0, or -2 when it failed.
  static short writeOutputFields();
  // Takes the current values of the quantile fields into the lists of the
  // ivNumExtrValues largest and smallest.
  static void keepExtremeValues();
  // Fills the result: partition "0" without a split field, the quantile
  // results, the split field and the mining settings; saves it. The code of
  // the save, or the first negative code before it.
  static short printResult();

  // ---- helpers ------------------------------------------------------------

  // Removes every later entry equal to an earlier one (first kept, order
  // kept); the texts are not freed. Null does nothing.
  static void eliminateDuplicateFields(KROArray<char*>* names);
  // Seeds the standard generator with the time and returns its next value.
  static int DQS_randTime();

  // ---- statics --------------------------------------------------------------

  static KRODataInput* pivDataSourceInput;  // the record source of the parameters
  static KRODataInput* pivDataInput;        // the top of the filter stack
  static KROOutputCursor* pivOutputCursor;
  static KROInStatisticsFilter* pivStatFilter;
  static KROInSampleFilter* pivSampleFilter;
  static KROInSortFilter* pivSortFilter;
  static char* pivMiningSettings;
  static char* pivSettingsName;
  static char* pivResultFileName;
  static KRODDescrStatsQuantResult* pivResult;
  static KRODDataSample* pivSampleResult;
  static KROArray<char*>* pivOutputFldNames;
  static KROArray<char*>* pivStatFldNames;
  static KROArray<char*>* pivSampleFldNames;
  static KROArray<char*>* pivQuantFldNames;
  static char* pivSplitFldName;
  static KROArray<KROField*>* pivDiscFields;
  static KROArray<KRONumericField*>* pivContFields;
  static KROArray<KROField*>* pivOutputFields;
  static KROArray<KROField*>* pivSampleFields;
  static KROArray<KRONumericField*>* pivQuantFields;
  static KROField* pivSplitField;
  static KROArray<long>* pivContInd;
  static KROArray<long>* pivDiscInd;
  static KROArray<KRODPartition*>* pivSegments;  // the result owns the partitions
  static KROArray<double>* pivQuantLimits;
  static KROArray<KROArray<double>*>* pivHighValues;  // largest first
  static KROArray<KROArray<double>*>* pivLowValues;   // smallest first
  static KROArray<int>* pivValidValues;
  static char* pivOptions;
  static int ivStat;
  static int ivSampl;
  static int ivQuant;
  static int ivOutput;
  static int ivLastStatPass;
  static long ivRecNumber;
  static int ivSampleType;  // 1 at load time
  static long ivSampleSize;
  static long ivSeed;
  static long ivNumExtrValues;
  static long ivTotalNumRecords;
  static double ivProgress;
  // Exported with the others; the model does not use them.
  static KROArray<double>* pivQuantValues;
  static int ivMasterTaskId;
  static int ivTaskId;
  static int ivNumSlaves;
  static int ivIsMaster;
  static long ivTotalRecordsAllNodes;
};

#endif  // KRO_STATISTIC_KROBSTATISTICMODEL_H
