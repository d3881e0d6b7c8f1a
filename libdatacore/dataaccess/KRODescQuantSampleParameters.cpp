/*
 * Reads the settings of a basic statistics run into static members and makes the empty result
 * object that goes with them. readParameterFile lets the common reader take its section first,
 * then stores each item as it is read, in the order of the section text. Helpers signal trouble by
 * throwing ParamError, which is caught in that one method and turned into a full reset and -2. The
 * common list of statistics fields is rebuilt from this section's texts and shares their pointers,
 * so those texts must outlive its use.
 */
#include "libdatacore/dataaccess/KRODescQuantSampleParameters.h"

#include <iostream>
#include <locale>
#include <string_view>
#include <unordered_set>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"
#include "libdatacore/results/KRODDescrStatsQuantResult.h"

// The index of a keyword is the number stored in cvSampleType, so "every-nth-record" is kept as 4.
// Reordering the list changes the meaning of stored numbers, and a new keyword needs
// cvNbSampleTypes raised with it.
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

namespace {

using Params = KROMiningParameters;

// Stores a new list (or text) into a setting, freeing what it held.
void store(KROArray<char*>*& setting, KROArray<char*>* list) {
  // The caller has already read the new list when this runs. If that reading throws, the setting
  // still holds its old list and the reset can free it.
  Params::reinit(setting);
  setting = list;
}

void store(char*& setting, char* text) {
  Params::reinit(setting);
  setting = text;
}

// The common statistics fields: this section's own texts (the statistics
// fields, then the bivariate field), first occurrences only. The list
// borrows the texts; replacing it frees the array alone.
void setStatisticsFields() {
  // Statistics fields AGE and CITY with the bivariate field CITY give the list AGE, CITY.
  const KROArray<char*>* stats = KRODescQuantSampleParameters::pcvStatsFields;
  char* bivar = KRODescQuantSampleParameters::pcvBivarStatField;
  auto* fields = new KROArray<char*>(nullptr, 2);
  // Repeats are left out, not freed: the texts are borrowed.
  std::unordered_set<std::string_view> seen;
  auto add = [&](char* name) {
    // The set compares the characters, not the pointers, so two separate copies of one name count
    // as a repeat. The null test must come first, because a string_view cannot be built from a
    // null pointer.
    if (name != nullptr && seen.insert(name).second) fields->addAsLast(name);
  };
  for (long i = 0; stats != nullptr && i < stats->numberOfElements(); ++i) add(stats->get(i));
  add(bivar);
  delete Params::pcvStatisticsFields;
  Params::pcvStatisticsFields = fields;
}

// "allcolumns": the names of every field of the data source, in its order.
void setAllColumns() {
  KRODataSourceInput* source = Params::pcvDataSourceInput;
  // The names can only come from a data source that is already set up, so its absence fails the
  // section.
  if (source == nullptr) {
    KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2530, "allcolumns");
    throw Params::ParamError();
  }
  KROArray<KROField*>* fields = source->getFields();
  auto* names = new KROArray<char*>(nullptr, fields->numberOfElements());
  for (long i = 0; i < fields->numberOfElements(); ++i) {
    const KROField* field = fields->get(i);
    // Each name is copied because pcvOutputFields owns its texts and frees them on reset, while
    // the field keeps its own name.
    names->addAsLast(kroNewStr(field != nullptr ? field->name : nullptr));
  }
  // Frees only the array returned by getFields; the fields themselves are left alone.
  delete fields;
  store(KRODescQuantSampleParameters::pcvOutputFields, names);
}

long readSampleType(std::istream& in) {
  if (!KROBuffer::checkToken(in, "sample-type", -2)) throw Params::ParamError();
  char* keywords[KRODescQuantSampleParameters::cvNbSampleTypes];
  long values[KRODescQuantSampleParameters::cvNbSampleTypes];
  for (long i = 0; i < KRODescQuantSampleParameters::cvNbSampleTypes; ++i) {
    keywords[i] = const_cast<char*>(KRODescQuantSampleParameters::cvSampleTypeKeywords[i]);
    // Pairing every keyword with its own index makes checkTokens deliver the position in the table
    // as the type.
    values[i] = i;
  }
  long type = 0;
  if (!KROBuffer::checkTokens(in, KRODescQuantSampleParameters::cvNbSampleTypes, keywords,
                              values, type, -2)) {
    throw Params::ParamError();
  }
  return type;
}

// Closes the parameter stream when the reading leaves, on every path.
struct ParamStream {
  std::istream* in;
  ~ParamStream() {
    if (in != nullptr) Params::closeParamStream(in);
  }
};

}  // namespace

short KRODescQuantSampleParameters::readParameterFile(long argc, char** argv, const char*) {
  ParamStream stream{Params::openParamStream(static_cast<int>(argc), argv)};
  if (stream.in == nullptr) return -2;
  std::istream& in = *stream.in;
  char section[] = "desc-quant-sample";
  short rc = Params::readParameterFile(in, section, 0);
  // A negative code from the common section goes back unchanged, before any setting of this class
  // is touched.
  if (rc < 0) return rc;
  try {
    store(pcvStatsFields, Params::readArrayOfStrings("statistics-fields", in));
    store(pcvBivarStatField, Params::readOptionalString("bivar-stat-field", in, 1));
    // Must follow both stores above, since it borrows the pointers they have just put in place.
    setStatisticsFields();
    cvComputeFTest = Params::readOptionalBoolean("compute-ftest", in, 0);
    store(pcvQuantileFields, Params::readArrayOfStrings("quantile-fields", in));
    // The store helpers take only texts and text lists, so the same steps are written out here:
    // read first, then free the old array, then assign.
    KROArray<double>* limits = Params::readArrayOfReals("quantiles", in);
    Params::reinit(pcvQuantileLimits);
    pcvQuantileLimits = limits;
    cvNbExtremeValues = Params::readInteger("nb-extreme-values", in);
    store(pcvOutputFields, Params::readArrayOfStrings("output-fields", in));
    // Comes after the output-fields list is stored, because it replaces that list. "output-fields
    // 0" followed by "allcolumns" ends with one name per field of the data source.
    if (KROBuffer::checkOptionalToken(in, "allcolumns")) setAllColumns();
    store(pcvSampleFields, Params::readArrayOfStrings("sample-fields", in));
    cvSampleSize = Params::readInteger("sample-size", in);
    cvSampleType = readSampleType(in);
    cvComplementOfSample = Params::readOptionalBoolean("sample-complement", in, 0);
    store(pcvResultFile, Params::readString("result-file", in, 1));

    // The old result goes first and the pointer is cleared, so that a failure below does not leave
    // the reset deleting it a second time.
    delete pcvResult;
    pcvResult = nullptr;
    // The constructor reports through rc. The object exists even when rc is negative, so it is
    // deleted by hand before the throw, and pcvResult is set only once the result is complete.
    auto* result = new KRODDescrStatsQuantResult(rc, Params::pcvSettingsName, pcvResultFile);
    if (rc < 0) {
      delete result;
      throw Params::ParamError();
    }
    result->resultType = Params::cvResultType;
    pcvResult = result;
  } catch (const Params::ParamError&) {
    // Items before the failing one are already stored, so everything is put back to its default,
    // the common settings included.
    reinitStaticVars();
    return -2;
  }
  return rc;
}

void KRODescQuantSampleParameters::reinitStaticVars() {
  // The common reset runs before the texts below are freed, since the common list of statistics
  // fields borrows them.
  Params::reinitStaticVars();
  Params::reinit(pcvStatsFields);
  Params::reinit(pcvQuantileFields);
  Params::reinit(pcvOutputFields);
  Params::reinit(pcvSampleFields);
  Params::reinit(pcvBivarStatField);
  Params::reinit(pcvResultFile);
  Params::reinit(pcvQuantileLimits);
  cvComputeFTest = 0;
  cvNbExtremeValues = 0;
  cvSampleSize = 0;
  cvSampleType = 0;
  cvComplementOfSample = 0;
  delete pcvResult;
  pcvResult = nullptr;
}

void KRODescQuantSampleParameters::show() {
  Params::show();
  std::ostream& out = std::cout;
  // The classic locale prints numbers with a decimal point and no digit grouping, whatever locale
  // the stream had. The previous one is put back at the end for other users of standard output.
  const std::locale previous = out.imbue(std::locale::classic());
  // Streaming a null char pointer is undefined, so an unset text prints as empty.
  auto text = [](const char* s) { return s != nullptr ? s : ""; };
  Params::showParam("Stats fields:        ", pcvStatsFields);
  out << "Bivar stat field:      " << text(pcvBivarStatField) << '\n'
      << "Compute FTest:         " << cvComputeFTest << '\n';
  Params::showParam("Quantile fields: ", pcvQuantileFields);
  Params::showParam("QuantileLimits: ", pcvQuantileLimits);
  out << "Nb extreme values:     " << cvNbExtremeValues << '\n';
  Params::showParam("Output fields: ", pcvOutputFields);
  Params::showParam("Sample fields: ", pcvSampleFields);
  out << "Sample size:            " << cvSampleSize << '\n'
      << "Sample type:            " << cvSampleType << '\n'
      << "Complement of sample:   " << cvComplementOfSample << '\n'
      << "result file:            " << text(pcvResultFile) << '\n';
  out.imbue(previous);
  out.flush();
}
