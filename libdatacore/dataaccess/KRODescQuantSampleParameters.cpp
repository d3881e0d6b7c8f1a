#include "libdatacore/dataaccess/KRODescQuantSampleParameters.h"

#include "libdatacore/results/KRODDescrStatsQuantResult.h"

const char* const KRODescQuantSampleParameters::cvSampleTypeKeywords[cvNbSampleTypes] = {
    "no-sampling",           "first-records",          "last-records",
    "first-last-records",    "every-nth-record",       "random-percent-rep",
    "random-percent-nonrep", "random-nth-rep",         "random-nth-nonrep",
    "random-fixed-size-rep", "random-fixed-size-nonrep", "browse-sample",
    "explore-sample"};

KROArray<char*>* KRODescQuantSampleParameters::pcvStatsFields = nullptr;
char* KRODescQuantSampleParameters::pcvBivarStatField = nullptr;
long KRODescQuantSampleParameters::cvComputeFTest = 0;
KROArray<char*>* KRODescQuantSampleParameters::pcvQuantileFields = nullptr;
KROArray<double>* KRODescQuantSampleParameters::pcvQuantileLimits = nullptr;
long KRODescQuantSampleParameters::cvNbExtremeValues = 0;
KROArray<char*>* KRODescQuantSampleParameters::pcvOutputFields = nullptr;
KROArray<char*>* KRODescQuantSampleParameters::pcvSampleFields = nullptr;
long KRODescQuantSampleParameters::cvSampleSize = 0;
long KRODescQuantSampleParameters::cvSampleType = 0;
long KRODescQuantSampleParameters::cvComplementOfSample = 0;
char* KRODescQuantSampleParameters::pcvResultFile = nullptr;
KRODDescrStatsQuantResult* KRODescQuantSampleParameters::pcvResult = nullptr;

