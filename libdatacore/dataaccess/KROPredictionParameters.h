// KROPredictionParameters: the prediction section of the mining parameter
// file, read after the clustering/prediction section
// (KROClusPredParameters):
//   value-field                  optional line
//   VALUE
//   max-number-of-passes 3
//   result-file                  a line
//   /runs/1/prediction.res
//   input-result-file ...        optional line
//   predicted-field              a line; not read in use mode application
//   INCOME
//   in-fraction 70
//   out-fraction 30
//   produce-gain-chart 1         integers read as flags
//   compute-quantiles 1
//   lower-quantile-field ...     optional lines
//   upper-quantile-field ...
//   quantiles 3 10 50 90         a count and that many reals
// After "result-file" the reader makes the empty prediction result the run
// fills. The predicted field joins the statistics fields of the run. An
// option "-quantiles" in the common options text replaces the quantiles.
//
// Static settings, process-wide and unguarded; texts, the quantile list
// and the result belong to the class and are freed by the reset.
#ifndef KRO_DATAACCESS_KROPREDICTIONPARAMETERS_H
#define KRO_DATAACCESS_KROPREDICTIONPARAMETERS_H

#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODPredictionResult;

class KROPredictionParameters {
 public:
  KROPredictionParameters() = delete;

  // The clustering/prediction section, then this one. Every failure throws
  // KROMiningParameters::ParamError; a result whose constructor fails is
  // deleted first. Returns 0.
  static short readParameterFile(std::istream& in, const char* sectionKeyword);
  // The clustering/prediction reset, then the defaults below; the result
  // is deleted.
  static void reinitStaticVars();
  static void show();

  // With "-quantiles" in the options text, the quantile list becomes the
  // numbers that follow its first occurrence, in order: ";" separates like
  // a blank, and every word after it that is a number counts, so
  // "-quantiles 25;75 -maxpasses 3" gives 25, 75 and 3. Without an options
  // text or without "-quantiles" nothing changes.
  static void checkQuantilePowerOption(const char* options);

  static char* pcvValueField;          // null
  static char* pcvPredictedField;      // null
  static long cvInFraction;            // 0
  static long cvOutFraction;           // 0
  static long cvMaxNumberOfPasses;     // 0
  static char* pcvResultFile;          // null
  static char* pcvInputResultFile;     // null
  static long cvProduceGainChart;      // 0
  static KRODPredictionResult* pcvResult;  // null
  static long cvComputeQuantiles;      // 0
  static char* pcvLowerQuantileField;  // null
  static char* pcvUpperQuantileField;  // null
  static KROArray<double>* pcvQuantileLimits;  // null
};

#endif  // KRO_DATAACCESS_KROPREDICTIONPARAMETERS_H
