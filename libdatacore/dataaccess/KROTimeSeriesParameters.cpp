/*
 * Fills the static settings of a similar-sequence search from a parameter stream. The file-scope
 * helpers parse one item at a time, store it in a setting and throw Failure when something is
 * wrong. The stream form of readParameterFile is the one place that catches Failure: it resets the
 * settings and turns the exception into a return code. Field names are checked against
 * KROMiningParameters::pcvDataSourceInput, so that has to be set before the section is read.
 */
#include "libdatacore/dataaccess/KROTimeSeriesParameters.h"

#include <iostream>
#include <locale>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

// The text settings own their memory: each new value replaces one that Params::reinit has just
// released, so a pointer copied from here must not be used after the next reading or reset.
char* KROTimeSeriesParameters::pcvSequenceIdField = nullptr;
char* KROTimeSeriesParameters::pcvTimeField = nullptr;
char* KROTimeSeriesParameters::pcvTimeFormat = nullptr;
char* KROTimeSeriesParameters::pcvValueField = nullptr;
double KROTimeSeriesParameters::cvWindowSize = 0.0;
long KROTimeSeriesParameters::cvGap = 0;
double KROTimeSeriesParameters::cvEpsilon = 0.0;
double KROTimeSeriesParameters::cvMatchingFraction = 0.0;
char* KROTimeSeriesParameters::pcvResultFile = nullptr;

namespace {

using Params = KROMiningParameters;
using Series = KROTimeSeriesParameters;

// A failure of the section: the code the reading returns after the reset.
struct Failure {
  short rc;
};

void require(std::istream& in, const char* keyword) {
  if (!KROBuffer::checkToken(in, keyword, -2)) throw Failure{-2};
}

// The value is parsed into a local, so the caller's setting is assigned only when the text was a
// number.
template <class T>
T number(std::istream& in, const char* keyword) {
  require(in, keyword);
  T x{};
  if (!KROField::readParameterNumber(in, x, keyword)) throw Failure{-2};
  return x;
}

// The keyword, then a trimmed line into the setting, freeing what it held;
// skipEmpty skips empty lines.
void readLine(std::istream& in, const char* keyword, char*& setting, int skipEmpty) {
  // A null keyword means that the line stands alone, as the options line does.
  if (keyword != nullptr) require(in, keyword);
  char* line = nullptr;
  const short rc = KROBuffer::getLine(in, line, skipEmpty, 0);
  // The new line is stored before rc is tested, so that whatever getLine left in it has an owner
  // when the throw follows.
  Params::reinit(setting);
  setting = line;
  if (rc != 0) throw Failure{-2};
}

// The field kinds the section checks, with the message for a field that is
// not of its kind.
enum Kind { kCategorical, kDiscreteNumeric, kContinuous };

// Stores the name, then tests that the data source has such a field of the wanted kind. The field
// found is dropped; only its name is kept.
void readField(std::istream& in, const char* keyword, char*& setting, Kind kind) {
  readLine(in, keyword, setting, 1);
  KRODataSourceInput* source = Params::pcvDataSourceInput;
  if (source == nullptr) {
    // The value iexception returns becomes the code of the whole reading.
    throw Failure{KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2530, keyword)};
  }
  KROCategoricalField* categorical = nullptr;
  KRONumericField* numeric = nullptr;
  int found = 0;
  long message = 0;
  switch (kind) {
    case kCategorical:
      found = source->getDiscreteNonNumericField(setting, categorical);
      message = 2032;
      break;
    case kDiscreteNumeric:
      found = source->getDiscreteNumericField(setting, numeric);
      message = 2033;
      break;
    case kContinuous:
      found = source->getContinuousField(setting, numeric);
      message = 2011;
      break;
  }
  if (!found) {
    throw Failure{KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, message,
                                                    source->name != nullptr ? source->name : "",
                                                    setting)};
  }
}

// Each call consumes its item from the stream, so the order of the calls is the file format: with
// two of them swapped, a valid file fails in require.
void readSection(std::istream& in) {
  readField(in, "sequence-id-field", Series::pcvSequenceIdField, kCategorical);
  readField(in, "time-field", Series::pcvTimeField, kDiscreteNumeric);
  readField(in, "value-field", Series::pcvValueField, kContinuous);
  require(in, "time-format");
  char* token = nullptr;
  KROBuffer::readToken(in, token);
  Params::reinit(Series::pcvTimeFormat);
  Series::pcvTimeFormat = token;
  if (token == nullptr || token[0] == '\0') {
    // Reported with 1, not -2, so the failure code is thrown separately instead of being taken
    // from iexception.
    KROMsg::getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2006);
    throw Failure{-2};
  }
  Series::cvEpsilon = number<double>(in, "epsilon");
  Series::cvGap = number<long>(in, "gap");
  Series::cvWindowSize = number<double>(in, "window-size");
  Series::cvMatchingFraction = number<double>(in, "matching-fraction");
  readLine(in, "result-file", Series::pcvResultFile, 1);
  // One more line, which may be empty: the kernel's options.
  readLine(in, nullptr, Params::pcvOptions, 0);
}

}  // namespace

short KROTimeSeriesParameters::readParameterFile(long argc, char** argv, const char*) {
  std::istream* in = Params::openParamStream(static_cast<int>(argc), argv);
  if (in == nullptr) return -2;
  // A bad section comes back as a code and not as a Failure, so the stream is closed on that path
  // too.
  const short rc = readParameterFile(*in, 0);
  Params::closeParamStream(in);
  return rc;
}

short KROTimeSeriesParameters::readParameterFile(std::istream& in, int noInit) {
  char section[] = "time-series";
  const short rc = Params::readParameterFile(in, section, noInit);
  // A negative common code ends the reading before readSection stores anything. A code of 0 or
  // more is kept: a common 1 is still 1 after a good section.
  if (rc < 0) return rc;
  try {
    readSection(in);
  } catch (const Failure& failure) {
    // Items before the failing one are already stored: with a bad gap, epsilon may hold 0.1 until
    // this sets it back to 0.0.
    reinitStaticVars();
    return failure.rc;
  }
  return rc;
}

void KROTimeSeriesParameters::reinitStaticVars() {
  Params::reinitStaticVars();
  Params::reinit(pcvSequenceIdField);
  Params::reinit(pcvTimeField);
  Params::reinit(pcvTimeFormat);
  Params::reinit(pcvValueField);
  Params::reinit(pcvResultFile);
  cvGap = 0;
  cvEpsilon = 0.0;
  cvWindowSize = 0.0;
  cvMatchingFraction = 0.0;
}

void KROTimeSeriesParameters::show() {
  Params::show();
  std::ostream& out = std::cout;
  // The classic locale prints 0.1 with a point whatever locale the stream had; the earlier one is
  // put back below.
  const std::locale previous = out.imbue(std::locale::classic());
  // A null char pointer must not be streamed, so an unset text is shown as empty.
  auto text = [](const char* s) { return s != nullptr ? s : ""; };
  out << "Sequence id field:     " << text(pcvSequenceIdField) << '\n'
      << "Time field:            " << text(pcvTimeField) << '\n'
      << "Value field:           " << text(pcvValueField) << '\n'
      << "Time format:           " << text(pcvTimeFormat) << '\n'
      << "Epsilon:               " << cvEpsilon << '\n'
      << "Gap:                   " << cvGap << '\n'
      << "Window size:           " << cvWindowSize << '\n'
      << "Matching fraction:     " << cvMatchingFraction << '\n'
      << "Result file:           " << text(pcvResultFile) << '\n';
  out.imbue(previous);
  out.flush();
}
