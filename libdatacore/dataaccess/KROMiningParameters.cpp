/*
 * Reads the common section of a parameter input, keyword by keyword, into process-wide statics,
 * and can reset and list them. One readParameterFile opens the file named on the command line and
 * hands its stream to the other, which checks the version and then lets readCommonSection call the
 * typed readers in the order of the input. Those readers throw ParamError when a keyword or value
 * fails, and the stream overload turns that into a full reset and -2. The statics own their texts,
 * arrays and cursors, so values go in through store and out through reinit or delete. The message
 * and status facilities are started midway, once their file names are known.
 */
#include "libdatacore/dataaccess/KROMiningParameters.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "libdatacore/dataaccess/KRODMPI.h"
#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"
#include "libdatacore/dataaccess/KROOutputCursor.h"
#include "libdatacore/dataaccess/kroCountLine.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRODDiscretization.h"
#include "libdatacore/datamodel/KRODNameMapping.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/foundation/kroEnvChecks.h"
#include "libdatacore/foundation/kroStringUtil.h"

KRODataSourceInput* KROMiningParameters::pcvDataSourceInput = nullptr;
KRODataInput* KROMiningParameters::pcvDataCursorX = nullptr;
char* KROMiningParameters::pcvSettingsName = nullptr;
char* KROMiningParameters::pcvParameterFileName = nullptr;
char* KROMiningParameters::pcvMessageFileName = nullptr;
char* KROMiningParameters::pcvLastMessageFileName = nullptr;
char* KROMiningParameters::pcvTraceFileName = nullptr;
char* KROMiningParameters::pcvStatusFileName = nullptr;
long KROMiningParameters::pcvTraceLevel = 0;
// A reference, not a second pointer: setting the stream under either name changes it for both
// classes.
std::ofstream*& KROMiningParameters::cvStatusStream = KROMsg::cvStatusStream;
long KROMiningParameters::cvMclType = 0;
KROArray<char*>* KROMiningParameters::pcvCallStack = nullptr;
char* KROMiningParameters::pcvWorkingDirectory = nullptr;
char* KROMiningParameters::pcvTempDirectory = nullptr;
char* KROMiningParameters::pcvOptions = nullptr;
long KROMiningParameters::cvResultType = 0;
long KROMiningParameters::cvMemorySize = 0;
long KROMiningParameters::cvMaxNbOfNumericValues = 50;
char* KROMiningParameters::pcvMiningSettings = nullptr;
char* KROMiningParameters::pcvZQVersion = nullptr;
KROArray<char*>* KROMiningParameters::pcvStatisticsFields = nullptr;
KROOutputCursor* KROMiningParameters::pcvOutputCursor = nullptr;
long KROMiningParameters::cvOutputType = 0;
// Borrowed from KROMsg, unlike the other texts here, so neither store nor reinit may be applied to
// it.
const char* KROMiningParameters::pcvCatalogPath = KROMsg::defaultCatalogPath;
// The name copies last handed to KROMsg::initStatus, with their count; initStatusFile alone
// replaces them.
char** KROMiningParameters::cvStatusNames = nullptr;
long KROMiningParameters::cvStatusNameCount = 0;

namespace {

using ParamError = KROMiningParameters::ParamError;

// Used when the keyword is absent and again on reset; the static above starts with the same 50, so
// a change has to be made in both places.
constexpr long kDefaultMaxNbOfNumericValues = 50;

// Streaming a null char pointer, or building a std::string from one, is undefined, so texts that
// may be null pass through here first.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

// An empty file name means "no file" to the message facility.
const char* fileOrNull(const char* name) { return name != nullptr && *name != '\0' ? name : nullptr; }

// Frees what slot held and stores value there.
void store(char*& slot, char* value) {
  // The new value is computed before this call, so a reader that throws leaves the old text in the
  // slot, still owned. Storing a slot's own pointer again would leave it pointing at freed memory.
  delete[] slot;
  slot = value;
}

// The string array version also frees the texts in the old array, so none of them may be shared
// with the new one.
void store(KROArray<char*>*& slot, KROArray<char*>* value) {
  KROMiningParameters::reinit(slot);
  slot = value;
}

// Owns a string array with its texts while it is being read.
struct StringArrayDeleter {
  // Takes the pointer by value; reinit sets only this local copy to null, which is enough because
  // the unique_ptr is finished with it.
  void operator()(KROArray<char*>* a) const { KROMiningParameters::reinit(a); }
};
using StringArrayPtr = std::unique_ptr<KROArray<char*>, StringArrayDeleter>;

// For keywords that must come next. The exception passes through all the readers up to
// readParameterFile, so they need no error codes of their own.
void requireKeyword(const char* keyword, std::istream& in) {
  if (!KROBuffer::checkToken(in, keyword, -2)) throw ParamError();
}

// Expects the caller to have consumed the keyword already; here it is only passed on to the number
// reader.
template <class T>
T readNumber(const char* keyword, std::istream& in) {
  T value{};
  if (!KROField::readParameterNumber(in, value, keyword)) throw ParamError();
  return value;
}

// A text block: a count line k (empty lines skipped; usePending: a
// pushed-back token first), then k + 1 lines joined by "\n":
//   1
//   first line
//   second line
// A count that is no integer is reported (2002) and throws; so do lines
// that run out (2006 from the tokenizer). A negative count gives null.
char* readTextBlock(const char* keyword, std::istream& in, int usePending) {
  char* countLine = nullptr;
  const short lineRc = KROBuffer::getLine(in, countLine, 1, usePending);
  // Takes ownership before the return code is looked at, so the line is freed on the failure path
  // too.
  std::unique_ptr<char[]> countText(countLine);
  if (lineRc != 0) throw ParamError();
  int ok = 0;
  const long count = kroStringToInteger(countText.get(), ok);
  if (!ok) {
    const std::string expected = std::string(keyword) + " <number>";
    KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2002, countText.get(),
                                      expected.c_str());
    throw ParamError();
  }
  // Null is a valid result, not a failure: store then leaves the setting empty-handed, just as if
  // an optional block were absent.
  if (count < 0) return nullptr;
  // Joined as the lines come: a large count costs only the lines there are.
  std::string joined;
  // The bound is inclusive, so count 0 reads one line. With count 1 and the lines "a" and "b", i
  // runs over 0 and 1 and the result is "a\nb", with no line break at the end.
  for (long i = 0; i <= count; ++i) {
    char* line = nullptr;
    const short rc = KROBuffer::getLine(in, line, 0, 0);
    std::unique_ptr<char[]> owned(line);
    if (rc != 0) throw ParamError();
    if (i > 0) joined += '\n';
    joined += line;
  }
  // The caller gets a new array of its own, to be freed with delete[], as store and reinit do.
  return kroNewStr(joined.c_str());
}

// The count of a string list and the lines after it: the rest of the
// count's line is skipped when it holds only blanks, otherwise its first
// character (kroSkipCountLineEnd). trimBoth: the lines lose the blanks at
// both ends, else only the trailing ones.
KROArray<char*>* readStringLines(const char* keyword, std::istream& in, bool trimBoth) {
  // A count of zero or less gives an empty array, not null, so callers can tell an empty list from
  // an absent keyword.
  const long n = readNumber<long>(keyword, in);
  kroSkipCountLineEnd(in);
  StringArrayPtr strings(new KROArray<char*>(nullptr, 2));
  for (long i = 0; i < n; ++i) {
    char* line = nullptr;
    const short rc = trimBoth ? KROBuffer::getLine(in, line, 0, 0)
                              : KROBuffer::getWholeLine(in, line, 1);
    if (rc != 0) {
      delete[] line;
      throw ParamError();
    }
    // Guards the line while the array grows: if addAsLast throws, the line is freed here. Once the
    // array holds it, release gives up this claim, so it is not freed twice.
    std::unique_ptr<char[]> owned(line);
    strings->addAsLast(line);
    owned.release();
  }
  return strings.release();
}

// A failed number in the middle throws, and the unique_ptr drops the values read so far. Numbers
// own nothing, so the plain deleter is enough here.
template <class T>
KROArray<T>* readNumberLines(const char* keyword, std::istream& in) {
  const long n = readNumber<long>(keyword, in);
  std::unique_ptr<KROArray<T>> values(new KROArray<T>(T{}, 2));
  for (long i = 0; i < n; ++i) values->addAsLast(readNumber<T>(keyword, in));
  return values.release();
}

template <class T>
void listFields(const char* label, KROArray<T>* fields) {
  // Takes over the array but not the fields in it, so pass only an array made for the caller,
  // never one the cursor still uses.
  std::unique_ptr<KROArray<T>> owned(fields);
  std::cout << label << "\n";
  if (fields == nullptr) return;
  for (long i = 0; i < fields->numberOfElements(); ++i) {
    T f = fields->get(i);
    std::cout << "   " << shown(f != nullptr ? f->name : nullptr) << "\n";
  }
}

}  // namespace

// ---- Typed readers ---------------------------------------------------------

char* KROMiningParameters::readText(const char* keyword, std::istream& in) {
  requireKeyword(keyword, in);
  return readTextBlock(keyword, in, 0);
}

char* KROMiningParameters::readOptionalText(const char* keyword, std::istream& in) {
  if (!KROBuffer::checkOptionalToken(in, keyword)) return nullptr;
  return readTextBlock(keyword, in, 0);
}

// Keeps leading blanks, while the optional version below removes them: a line "  a " becomes "  a"
// here and "a" there.
KROArray<char*>* KROMiningParameters::readArrayOfStrings(const char* keyword, std::istream& in) {
  requireKeyword(keyword, in);
  return readStringLines(keyword, in, false);
}

// Null means the keyword was absent; a present keyword with a bad count or too few lines still
// throws.
KROArray<char*>* KROMiningParameters::readOptionalArrayOfStrings(const char* keyword,
                                                                  std::istream& in) {
  if (!KROBuffer::checkOptionalToken(in, keyword)) return nullptr;
  return readStringLines(keyword, in, true);
}

KROArray<double>* KROMiningParameters::readArrayOfReals(const char* keyword, std::istream& in) {
  requireKeyword(keyword, in);
  return readNumberLines<double>(keyword, in);
}

KROArray<double>* KROMiningParameters::readOptionalArrayOfReals(const char* keyword,
                                                                 std::istream& in) {
  if (!KROBuffer::checkOptionalToken(in, keyword)) return nullptr;
  return readNumberLines<double>(keyword, in);
}

KROArray<long>* KROMiningParameters::readArrayOfIntegers(const char* keyword, std::istream& in) {
  requireKeyword(keyword, in);
  return readNumberLines<long>(keyword, in);
}

// With skipEmpty 0 an empty line is a valid answer and gives an empty text. The file name settings
// depend on this: fileOrNull later turns that text into "no file". With 1, empty lines are passed
// over until a text comes.
char* KROMiningParameters::readString(const char* keyword, std::istream& in, int skipEmpty) {
  requireKeyword(keyword, in);
  char* line = nullptr;
  if (KROBuffer::getLine(in, line, skipEmpty, 0) != 0) {
    delete[] line;
    throw ParamError();
  }
  return line;
}

char* KROMiningParameters::readOptionalString(const char* keyword, std::istream& in,
                                              int skipEmpty) {
  if (!KROBuffer::checkOptionalToken(in, keyword)) return nullptr;
  char* line = nullptr;
  if (KROBuffer::getLine(in, line, skipEmpty, 0) != 0) {
    delete[] line;
    throw ParamError();
  }
  return line;
}

double KROMiningParameters::readReal(const char* keyword, std::istream& in) {
  requireKeyword(keyword, in);
  return readNumber<double>(keyword, in);
}

// The default stands in for an absent keyword only. A keyword followed by something unreadable
// throws and does not fall back to it.
double KROMiningParameters::readOptionalReal(const char* keyword, std::istream& in,
                                             double defaultValue) {
  if (!KROBuffer::checkOptionalToken(in, keyword)) return defaultValue;
  return readNumber<double>(keyword, in);
}

long KROMiningParameters::readInteger(const char* keyword, std::istream& in) {
  requireKeyword(keyword, in);
  return readNumber<long>(keyword, in);
}

long KROMiningParameters::readOptionalInteger(const char* keyword, std::istream& in,
                                              long defaultValue) {
  if (!KROBuffer::checkOptionalToken(in, keyword)) return defaultValue;
  return readNumber<long>(keyword, in);
}

// Any number but zero counts as true, so 1, 7 and -3 all give 1.
int KROMiningParameters::readBoolean(const char* keyword, std::istream& in) {
  return readInteger(keyword, in) != 0 ? 1 : 0;
}

int KROMiningParameters::readOptionalBoolean(const char* keyword, std::istream& in,
                                             int defaultValue) {
  // The default comes back unchanged, not reduced to 0 or 1, so a caller can pass another value
  // such as -1 to detect an absent keyword.
  if (!KROBuffer::checkOptionalToken(in, keyword)) return defaultValue;
  return readNumber<long>(keyword, in) != 0 ? 1 : 0;
}

// ---- Reading the common section ------------------------------------------

short KROMiningParameters::readParameterFile(long argc, char** argv) {
  // Only argv[1] is used, so argc is cut to 2 before it is narrowed to int: 5 becomes 2, while 1
  // stays 1 and is refused in getParamFileName.
  std::istream* in = openParamStream(argc > 2 ? 2 : static_cast<int>(argc), argv);
  if (in == nullptr) return -2;
  // The stream must go back through closeParamStream, not a plain delete; the guard does this on
  // every way out, after the section has been read.
  std::unique_ptr<std::istream, int (*)(std::istream*)> closer(in, &closeParamStream);
  return readParameterFile(*in, "data-definition", 0);
}

// A nonzero noInit reads the same section without its side effects: no message or trace files, no
// settings file contents, no status file. It also accepts version "2.0", which is refused when
// noInit is 0.
short KROMiningParameters::readParameterFile(std::istream& in, const char* sectionKeyword,
                                             int noInit) {
  KROMsg* msg = KROMsg::getInstance();
  // The version: a failure here leaves every setting as it was.
  if (!KROBuffer::checkToken(in, "Version", -2)) return -2;
  const char* version = KROBuffer::nextToken(in);
  if (std::strcmp(version, "6.0") != 0 && !(noInit && std::strcmp(version, "2.0") == 0)) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2001, version, "6.0");
  }
  short rc = 0;
  try {
    // Two results come back: the return value decides whether to reset, rc is what the caller
    // sees. They differ on purpose, since a settings file that can't be opened gives a negative rc
    // but keeps what was read.
    if (readCommonSection(in, sectionKeyword != nullptr ? sectionKeyword : "data-definition",
                          noInit, rc) != 0) {
      reinitStaticVars();
    }
    return rc;
  } catch (const ParamError&) {
    reinitStaticVars();
    return -2;
  }
}

// Reads everything after the version into the statics and sets rc. The
// result is 1 when the settings must be reset (rc then says why), 0 when
// they stay as they are.
short KROMiningParameters::readCommonSection(std::istream& in, const char* sectionKeyword,
                                             int noInit, short& rc) {
  KROMsg* msg = KROMsg::getInstance();
  // The calls below mirror the order of the keywords in the input. Each reader looks for its own
  // keyword at the current place only, so moving a call changes the accepted format.
  store(pcvZQVersion, readOptionalString("ZQ-Version", in, 1));
  store(pcvSettingsName, readString("settings-name", in, 1));
  requireKeyword("algorithm", in);
  requireKeyword(sectionKeyword, in);

  store(pcvMessageFileName, readString("message-file", in, 0));
  // The names are made unique before KROMsg::init receives them, so parallel tasks don't write to
  // one another's files.
  makeNameUniqueForParallel(&pcvMessageFileName);
  store(pcvLastMessageFileName, readString("last-message-file", in, 0));
  makeNameUniqueForParallel(&pcvLastMessageFileName);
  store(pcvTraceFileName, readString("trace-file", in, 0));
  makeNameUniqueForParallel(&pcvTraceFileName);
  pcvTraceLevel = readInteger("trace-level", in);

  if (noInit == 0) {
    KROMsg::init(pcvCatalogPath, fileOrNull(pcvMessageFileName),
                 fileOrNull(pcvLastMessageFileName), pcvTraceLevel, fileOrNull(pcvTraceFileName));
  } else {
    // The names and the trace level above are still read and stored, because they stand in the
    // input, but the facility gets none of them.
    KROMsg::init(pcvCatalogPath, nullptr, nullptr, 0, nullptr);
  }
  msg = KROMsg::getInstance();

  store(pcvStatusFileName, readString("status-file", in, 0));
  makeNameUniqueForParallel(&pcvStatusFileName);
  std::unique_ptr<char[]> settingsFile(readOptionalString("settings-file", in, 1));
  // The "settings-file" line has been consumed by now on every task, so the tasks stay at the same
  // place in the input. Only task 0 opens the file; the others hold an empty text, and null marks
  // that no file was given or noInit is set.
  if (KRODMPI::myTaskId() != 0) {
    store(pcvMiningSettings, kroNewStr(""));
  } else if (settingsFile != nullptr && noInit == 0) {
    std::ifstream settings(settingsFile.get());
    if (!settings.is_open()) {
      // Stops the reading here with the code in rc. Returning 0 keeps the settings stored so far;
      // everything after this keyword stays unread.
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2495, settingsFile.get());
      return 0;
    }
    // The settings file has to begin with its own count line, followed by count + 1 lines. A
    // malformed one throws and so resets all settings, unlike one that can't be opened.
    store(pcvMiningSettings, readTextBlock("settings-file", settings, 0));
  } else {
    store(pcvMiningSettings, nullptr);
  }

  cvMclType = readOptionalInteger("mining-class-type", in, 0);
  store(pcvCallStack, readOptionalArrayOfStrings("callstack", in));
  store(pcvTempDirectory, readOptionalString("temp-directory", in, 0));
  store(pcvWorkingDirectory, readOptionalString("working-directory", in, 0));
  cvMemorySize = readOptionalInteger("memory-size", in, 0);
  cvMaxNbOfNumericValues =
      readOptionalInteger("max-nb-of-numeric-values", in, kDefaultMaxNbOfNumericValues);
  // KROField has its own copy of the limit; the two are set together here and in reinitStaticVars
  // and must stay equal.
  KROField::cvMaxNbOfNumericValues = cvMaxNbOfNumericValues;
  store(pcvOptions, readOptionalText("options", in));
  cvResultType = readOptionalInteger("result-type", in, 0);

  // Numbers from here on, and in the files the run reads, are "C" numbers.
  std::setlocale(LC_NUMERIC, "C");

  rc = readMappings(in);
  if (rc < 0) return 1;

  if (KROBuffer::checkOptionalToken(in, "data-source")) {
    // The pointer is cleared before the new source is created, so a failure or an exception in
    // between can't leave it pointing at the deleted one, which the reset would delete again.
    delete pcvDataSourceInput;
    pcvDataSourceInput = nullptr;
    if (KRODataCursorAux::createDataSourceInput(in, pcvDataSourceInput, KRO_CURSOR_MAIN) < 0) {
      rc = -2;
      return 1;
    }
  }

  if (KROBuffer::checkOptionalToken(in, "output")) {
    // Starts as true so that a ParamError or a plain failure in readOutput means a reset; only an
    // unknown output kind clears it.
    bool reset = true;
    rc = readOutput(in, reset);
    if (rc < 0) return reset ? 1 : 0;
  }

  if (noInit != 0) return 0;
  // A failure to start the status file is reported through rc alone; the settings are complete by
  // now and stay.
  rc = initStatusFile();
  return 0;
}

// "value-mappings", "discretizations", "name-mappings": each a count, then
// that many sections. A mapping whose reading fails is deleted; 0 or its
// code.
short KROMiningParameters::readMappings(std::istream& in) {
  if (KROBuffer::checkOptionalToken(in, "value-mappings")) {
    const long n = readNumber<long>("value-mappings", in);
    // The constructor reads its own section from the stream. With a count of 3 and a failure in
    // the second, the first stays registered, the second is deleted and the third is not read. The
    // two blocks below work the same way.
    for (long i = 0; i < n; ++i) {
      short rc = 0;
      auto* mapping = new KRODValueMapping(rc, in);  // registered: kept for the process
      if (rc < 0) {
        delete mapping;
        return rc;
      }
    }
  }
  if (KROBuffer::checkOptionalToken(in, "discretizations")) {
    const long n = readNumber<long>("discretizations", in);
    for (long i = 0; i < n; ++i) {
      short rc = 0;
      auto* discretization = new KRODDiscretization(rc, in);
      if (rc < 0) {
        delete discretization;
        return rc;
      }
    }
  }
  if (KROBuffer::checkOptionalToken(in, "name-mappings")) {
    const long n = readNumber<long>("name-mappings", in);
    for (long i = 0; i < n; ++i) {
      short rc = 0;
      auto* mapping = new KRODNameMapping(rc, in);
      if (rc < 0) {
        delete mapping;
        return rc;
      }
    }
  }
  return 0;
}

// After "output":
//   OUT                          the output's name
//   datatype ZUVFILE             the kind: ZUVFILE 0, Tessan 1
//   output-parameter-file o.par  the path of its output parameter file
//   out.txt                      the first data file name
// 0 or a negative code. An unknown kind clears reset (the settings stay);
// every other failure leaves it set.
short KROMiningParameters::readOutput(std::istream& in, bool& reset) {
  KROMsg* msg = KROMsg::getInstance();
  char* line = nullptr;
  const short nameRc = KROBuffer::getLine(in, line, 1, 0);
  std::unique_ptr<char[]> name(line);
  if (nameRc != 0) return -2;
  if (!KROBuffer::checkToken(in, "datatype", -2)) return -2;
  // The previous cursor goes before the kind is known. After an unknown kind the other settings
  // stay, but there is no output cursor any more.
  delete pcvOutputCursor;
  pcvOutputCursor = nullptr;
  static const char* kinds[] = {"ZUVFILE", "Tessan"};
  // Runs parallel to kinds: the value at the matched position lands in kind, so a new kind needs
  // an entry in both arrays and the count in the call raised.
  long values[] = {0, 1};
  long kind = -1;
  if (!KROBuffer::checkTokens(in, 2, const_cast<char**>(kinds), values, kind, -2)) {
    reset = false;
    return -2;
  }
  cvOutputType = kind;
  if (!KROBuffer::checkToken(in, "output-parameter-file", -2)) return -2;
  line = nullptr;
  const short pathRc = KROBuffer::getLine(in, line, 1, 0);
  std::unique_ptr<char[]> path(line);
  if (pathRc != 0) return -2;
  // The kind is recognised so that it can be refused with its own message; the path has been read
  // by then, but its file is left alone.
  if (kind == 1) {
    // No relational database output in this system.
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2521, "Tessan", "ZUVFILE");
  }
  short rc = 0;
  // The constructor goes on reading from the same stream, starting with the first data file name,
  // so everything before that must have been consumed.
  std::unique_ptr<KROFlatFileOutputCursor> cursor(
      new KROFlatFileOutputCursor(rc, path.get(), in, name.get(), nullptr));
  if (rc < 0) return rc;
  // The old output parameter file goes only once the new cursor exists.
  std::remove(path.get());
  pcvOutputCursor = cursor.release();
  return 0;
}

// The status file, with the call stack and the settings name after it (or
// the settings name alone). The facility borrows the names, so it gets
// copies that outlive a reset; the copies of the previous initialisation
// are freed once the new ones are in place.
short KROMiningParameters::initStatusFile() {
  // The settings name becomes the last entry of the call stack itself, so show lists it there too.
  // With a stack of A and B and the settings name S, the facility gets A, B, S and n is 3; without
  // a stack it gets S alone and n is 1.
  if (pcvCallStack != nullptr) pcvCallStack->addAsLast(kroNewStr(shown(pcvSettingsName)));
  const long n = pcvCallStack != nullptr ? pcvCallStack->numberOfElements() : 1;
  char** names = new char*[n];
  for (long i = 0; i < n; ++i) {
    names[i] = kroNewStr(shown(pcvCallStack != nullptr ? pcvCallStack->get(i) : pcvSettingsName));
  }
  const short rc =
      KROMsg::initStatus(pcvStatusFileName, n, const_cast<const char**>(names), cvMclType);
  // On the first call the count is 0 and the array null, so nothing is freed. The reset leaves
  // these copies alone, because the facility still points at them.
  for (long i = 0; i < cvStatusNameCount; ++i) delete[] cvStatusNames[i];
  delete[] cvStatusNames;
  cvStatusNames = names;
  cvStatusNameCount = n;
  return rc;
}

// ---- The parameter file ----------------------------------------------------

char* KROMiningParameters::getParamFileName(int argc, char** argv) {
  // The copy belongs to the caller; null tells it that there was no usable argument.
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
    std::cerr << "Insufficient number of arguments. " << std::endl;
    return nullptr;
  }
  return kroNewStr(argv[1]);
}

// The null result covers both a missing argument and a stream that did not open, and
// readParameterFile turns either into -2. On a missing argument the earlier file name stays
// stored.
std::istream* KROMiningParameters::openParamStream(int argc, char** argv) {
  kroSetAssertHandler(&KROMsg_AssertHandler);
  char* name = getParamFileName(argc, argv);
  if (name == nullptr) return nullptr;
  store(pcvParameterFileName, name);
  // A new file: no token of an earlier reading is pending.
  KROBuffer::cvTokenInAuxBuffer = 0;
  return KRODMPI::openMasterStream(pcvParameterFileName);
}

int KROMiningParameters::closeParamStream(std::istream* in) {
  return KRODMPI::closeMasterStream(in);
}

// The counterpart of openParamStream for callers with a file stream of their own: it opens the
// file directly, not through KRODMPI, and reports failures as 2005. The caller keeps and closes
// the stream.
short KROMiningParameters::commandLineParams(long argc, char** argv, std::ifstream& file) {
  kroSetAssertHandler(&KROMsg_AssertHandler);
  KROMsg* msg = KROMsg::getInstance();
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2005, "");
  }
  store(pcvParameterFileName, kroNewStr(argv[1]));
  KROBuffer::cvTokenInAuxBuffer = 0;
  file.open(pcvParameterFileName);
  if (!file.is_open()) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2005, pcvParameterFileName);
  return 0;
}

// The class keeps ownership. The pointer is null until a "data-source" has been read, and it is no
// longer valid after a reset or the next data source.
KRODataSourceInput* KROMiningParameters::getDataCursor() { return pcvDataSourceInput; }

// ---- Reset and listing -----------------------------------------------------

void KROMiningParameters::reinitStaticVars() {
  // Every pointer is set to null as it is freed, so the reset can run at any stage of a partial
  // reading and more than once.
  reinit(pcvSettingsName);
  delete pcvDataCursorX;
  pcvDataCursorX = nullptr;
  delete pcvDataSourceInput;
  pcvDataSourceInput = nullptr;
  reinit(pcvParameterFileName);
  reinit(pcvMessageFileName);
  reinit(pcvLastMessageFileName);
  reinit(pcvTraceFileName);
  reinit(pcvStatusFileName);
  pcvTraceLevel = 0;
  reinit(pcvOptions);
  reinit(pcvCallStack);
  cvMclType = 0;
  cvResultType = 0;
  reinit(pcvTempDirectory);
  reinit(pcvWorkingDirectory);
  cvMemorySize = 0;
  cvMaxNbOfNumericValues = kDefaultMaxNbOfNumericValues;
  KROField::cvMaxNbOfNumericValues = kDefaultMaxNbOfNumericValues;
  reinit(pcvMiningSettings);
  delete pcvOutputCursor;
  pcvOutputCursor = nullptr;
  delete pcvStatisticsFields;  // the texts belong to the section's arrays
  pcvStatisticsFields = nullptr;
  reinit(pcvZQVersion);
}

void KROMiningParameters::show() {
  std::ostream& out = std::cout;
  out << "Parameter file:      " << shown(pcvParameterFileName) << "\n";
  out << "Error message file:  " << shown(pcvMessageFileName) << "\n";
  out << "Trace file:          " << shown(pcvTraceFileName) << "\n";
  out << "Trace level:         " << pcvTraceLevel << "\n";
  out << "Status file:         " << shown(pcvStatusFileName) << "\n";
  out << "Mining settings:     " << shown(pcvSettingsName) << "\n";
  out << "Mining class type:   " << cvMclType << "\n";
  showParam("Call stack:      ", pcvCallStack);
  out << "Temporary Directory:   " << shown(pcvTempDirectory) << "\n";
  out << "Working Directory:     " << shown(pcvWorkingDirectory) << "\n";
  out << "Memory Size:           " << cvMemorySize << "\n";
  out << "Max nb of num values:  " << cvMaxNbOfNumericValues << "\n";
  out << "Options:               " << shown(pcvOptions) << "\n";
  out << "Result type:           " << cvResultType << "\n";
  out << "MiningSettings:        " << shown(pcvMiningSettings) << "\n";
  out << "ZQ Version:            " << shown(pcvZQVersion) << "\n";
  if (pcvDataSourceInput != nullptr) {
    KRODataSourceInput* source = pcvDataSourceInput;
    out << "Data source: " << shown(source->name) << "\n";
    out << "Input size (number of records): " << source->getInputSize() << "\n";
    // Each of these getters hands over an array that listFields deletes after printing; the fields
    // stay with the source.
    listFields("fields: ", source->getFields());
    listFields("continuous fields:", source->getContinuousFields());
    listFields("discrete fields:", source->getDiscreteFields());
    listFields("discrete numeric fields: ", source->getDiscreteNumericFields());
    listFields("discrete nonnumeric fields: ", source->getDiscreteNonNumericFields());
  }
  out << "statistics fields  : \n";
  if (pcvStatisticsFields == nullptr) {
    out << "no statistics fields\n";
  } else {
    for (long i = 0; i < pcvStatisticsFields->numberOfElements(); ++i) {
      out << "   " << shown(pcvStatisticsFields->get(i)) << "\n";
    }
  }
  if (pcvOutputCursor != nullptr) {
    out << "Output Cursor: " << shown(pcvOutputCursor->name) << "\n";
  } else {
    out << "No output cursor has been requested.\n";
  }
}

void KROMiningParameters::writeStatus(long phase, long iteration, double progress,
                                      long qualityMeasure, double qualityValue, long msgNo,
                                      const char* a1, const char* a2, const char* a3,
                                      const char* a4, const char* a5, const char* a6,
                                      const char* a7, const char* a8, const char* a9) {
  KROMsg::writeStatus(phase, iteration, progress, qualityMeasure, qualityValue, msgNo, a1, a2, a3,
                      a4, a5, a6, a7, a8, a9);
}

void KROMiningParameters::reinit(char*& text) {
  delete[] text;
  text = nullptr;
}

// The texts go before the array that holds their pointers. The slot is passed by reference, so the
// caller's own pointer becomes null.
void KROMiningParameters::reinit(KROArray<char*>*& strings) {
  if (strings == nullptr) return;
  for (long i = 0; i < strings->numberOfElements(); ++i) delete[] strings->get(i);
  delete strings;
  strings = nullptr;
}

void KROMiningParameters::reinit(KROArray<double>*& reals) {
  delete reals;
  reals = nullptr;
}

void KROMiningParameters::reinit(KROArray<long>*& integers) {
  delete integers;
  integers = nullptr;
}

// Keeps the first of each group of equal texts in the original order, and every null entry: "a",
// "b", "a", null becomes "a", "b", null. The array must own its texts, since the later duplicates
// are freed.
void KROMiningParameters::removeDublicateStrings(KROArray<char*>* strings) {
  if (strings == nullptr) return;
  const long n = strings->numberOfElements();
  std::vector<char*> kept;
  kept.reserve(static_cast<size_t>(n));
  // The views point into the texts themselves without copying them. Only a text whose insertion
  // was refused is freed, so the set never refers to freed memory.
  std::unordered_set<std::string_view> seen;
  for (long i = 0; i < n; ++i) {
    char* s = strings->get(i);
    if (s != nullptr && !seen.insert(std::string_view(s)).second) {
      delete[] s;
      continue;
    }
    kept.push_back(s);
  }
  if (static_cast<long>(kept.size()) == n) return;
  // The kept pointers are put straight back, so this relies on removeAll dropping the entries
  // without freeing their texts.
  strings->removeAll();
  for (char* s : kept) strings->addAsLast(s);
}

void KROMiningParameters::showParam(const char* label, const KROArray<char*>* strings) {
  std::cout << shown(label) << "\n";
  if (strings == nullptr) return;
  for (long i = 0; i < strings->numberOfElements(); ++i) {
    std::cout << "   " << shown(strings->get(i)) << "\n";
  }
}

namespace {

template <class T>
void showValues(const char* label, const KROArray<T>* values) {
  std::cout << shown(label) << " ";
  if (values == nullptr) return;
  for (long i = 0; i < values->numberOfElements(); ++i) std::cout << values->get(i) << " ";
  std::cout << "\n";
}

}  // namespace

void KROMiningParameters::showParam(const char* label, const KROArray<double>* reals) {
  showValues(label, reals);
}

void KROMiningParameters::showParam(const char* label, const KROArray<long>* integers) {
  showValues(label, integers);
}

void KROMiningParameters::makeNameUniqueForParallel(char** name) {
  // Null or empty: no file, nothing to rename.
  if (name == nullptr || *name == nullptr || **name == '\0') return;
  const long task = KRODMPI::myTaskId();
  // Task 0 keeps the plain name, so a run with a single task writes exactly the files it was
  // given.
  if (task == 0) return;
  char* unique = const_cast<char*>(KROUFile::makeTaskFileName(*name, static_cast<int>(task),
                                                              nullptr));
  // Freed only after the new name has been built from it. *name must therefore come from new[],
  // and the new name is later freed the same way by store or reinit.
  delete[] *name;
  *name = unique;
}

void KROMiningParameters::completeOutputFields(KROArray<char*>*) {}

// Installed by openParamStream and commandLineParams, so that failed assertions reach the message
// facility. The facility takes texts, so the line number is converted first and kept in a local
// that outlives the call. The handler returns after reporting.
void KROMsg_AssertHandler(const char* expression, const char* file, int line) {
  const std::string lineText = std::to_string(line);
  KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2184, shown(file), lineText.c_str(),
                                    shown(expression));
}
