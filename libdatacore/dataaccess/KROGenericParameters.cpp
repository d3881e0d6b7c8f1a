/*
 * Reads the generic-kernel section item by item, in file order, into static settings. The common
 * section comes first, through KROMiningParameters, whose helpers also read the texts and the
 * string list; the record lists share one template that builds each record straight from the
 * stream. A ParamError at any item ends in one catch that resets everything, so a failed section
 * leaves no half-read settings behind. The settings are shared without a lock, so reading,
 * resetting and listing must not overlap.
 */
#include "libdatacore/dataaccess/KROGenericParameters.h"

#include <iostream>

#include "libdatacore/dataaccess/KRODFieldParameters.h"
#include "libdatacore/dataaccess/KRODFieldUsage.h"
#include "libdatacore/dataaccess/KRODGlobalParameter.h"
#include "libdatacore/dataaccess/KRODOutputFieldParameter.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/dataaccess/kroCountLine.h"
#include "libdatacore/foundation/KROBuffer.h"

char* KROGenericParameters::pcvType = nullptr;
char* KROGenericParameters::pcvSubtype = nullptr;
KROArray<KRODFieldUsage*>* KROGenericParameters::pcvFieldUsages = nullptr;
KROArray<KRODFieldParameters*>* KROGenericParameters::pcvFieldParameters = nullptr;
KROArray<KRODGlobalParameter*>* KROGenericParameters::pcvGlobalParameters = nullptr;
KROArray<char*>* KROGenericParameters::pcvOutputFields = nullptr;
KROArray<KRODOutputFieldParameter*>* KROGenericParameters::pcvOutputFieldParameters = nullptr;
char* KROGenericParameters::pcvResultFile = nullptr;

namespace {

using Params = KROMiningParameters;

// The array is taken by reference so that the setting itself becomes null; a second call then
// finds nothing to delete.
template <class R>
void deleteRecords(KROArray<R*>*& records) {
  if (records == nullptr) return;
  for (long i = 0; i < records->numberOfElements(); ++i) delete records->get(i);
  delete records;
  records = nullptr;
}

// The keyword, a count at the end of its line, then that many records on
// the following lines, into the setting (freeing what it held). A record
// cut by the end of the input, or a count that is no number, fails the
// section; the records read whole so far go with the reset.
template <class R>
void readRecords(std::istream& in, const char* keyword, KROArray<R*>*& setting) {
  if (!KROBuffer::checkToken(in, keyword, -2)) throw Params::ParamError();
  long n = 0;
  if (!kroReadCountLine(in, n, keyword)) throw Params::ParamError();
  // The old records stay until the new keyword and count have been read.
  deleteRecords(setting);
  // The array grows with the records read, never with the count.
  setting = new KROArray<R*>(nullptr, 2);
  // A count of 0 leaves an empty array, not null, so a list read as empty differs from one never
  // read.
  for (long i = 0; i < n; ++i) {
    auto* record = new R(in);
    // A constructor returns no code, so only the stream tells that the record was cut. The record
    // is not in the array yet and no reset would reach it, hence the delete before the throw.
    if (in.fail()) {
      delete record;
      throw Params::ParamError();
    }
    setting->addAsLast(record);
  }
}

// Takes over text without copying it. The argument is read before the call, so a throw while
// reading leaves the old setting in place for the reset to free.
void store(char*& setting, char* text) {
  Params::reinit(setting);
  setting = text;
}

template <class R>
void showRecords(const KROArray<R*>* records) {
  const long n = records != nullptr ? records->numberOfElements() : 0;
  for (long i = 0; i < n; ++i) {
    if (records->get(i) != nullptr) records->get(i)->show();
  }
}

// Closes the parameter stream when the reading leaves, on every path.
struct ParamStream {
  std::istream* in;
  ~ParamStream() {
    if (in != nullptr) Params::closeParamStream(in);
  }
};

}  // namespace

short KROGenericParameters::readParameterFile(long argc, char** argv, const char*) {
  // The guard holds the stream from here on, so every return and throw below closes it; a null
  // stream is left alone.
  ParamStream stream{Params::openParamStream(static_cast<int>(argc), argv)};
  if (stream.in == nullptr) return -2;
  std::istream& in = *stream.in;
  char section[] = "generic-kernel";
  const short rc = Params::readParameterFile(in, section, 0);
  if (rc < 0) return rc;
  try {
    // Each call reads on from where the one before stopped, so these calls must keep the order of
    // the items in the file.
    store(pcvType, Params::readString("type", in, 0));
    store(pcvSubtype, Params::readString("subtype", in, 0));
    readRecords(in, "field-usages", pcvFieldUsages);
    readRecords(in, "field-parameters", pcvFieldParameters);
    readRecords(in, "global-parameters", pcvGlobalParameters);
    // Held in a local first: if the reading throws, pcvOutputFields still points to its old list.
    KROArray<char*>* outputFields = Params::readArrayOfStrings("output-fields", in);
    Params::reinit(pcvOutputFields);
    pcvOutputFields = outputFields;
    readRecords(in, "output-field-parameters", pcvOutputFieldParameters);
    store(pcvResultFile, Params::readString("result-file", in, 1));
  } catch (const Params::ParamError&) {
    reinitStaticVars();
    return -2;
  }
  return rc;
}

void KROGenericParameters::reinitStaticVars() {
  Params::reinitStaticVars();
  Params::reinit(pcvType);
  Params::reinit(pcvSubtype);
  deleteRecords(pcvFieldUsages);
  deleteRecords(pcvFieldParameters);
  deleteRecords(pcvGlobalParameters);
  Params::reinit(pcvOutputFields);
  deleteRecords(pcvOutputFieldParameters);
  Params::reinit(pcvResultFile);
}

void KROGenericParameters::show() {
  Params::show();
  std::ostream& out = std::cout;
  // Unset texts print as empty, since a null char pointer must not be streamed.
  auto text = [](const char* s) { return s != nullptr ? s : ""; };
  out << "Type:    " << text(pcvType) << '\n' << "Subtype: " << text(pcvSubtype) << '\n';
  out << "Field usages: " << '\n';
  showRecords(pcvFieldUsages);
  out << "Field parameters: " << '\n';
  showRecords(pcvFieldParameters);
  out << "Global parameters: " << '\n';
  showRecords(pcvGlobalParameters);
  Params::showParam("Output fields: ", pcvOutputFields);
  out << "Output field parameters: " << '\n';
  showRecords(pcvOutputFieldParameters);
  out << "Result file:            " << text(pcvResultFile) << '\n';
  out.flush();
}
