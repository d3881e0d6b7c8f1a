// KROMiningParameters: the process-wide settings of a mining run, read from
// the common section of a mining parameter file, and the keyword readers
// that every section reader of a mining function uses.
//
// The common section, in reading order ('R' required, 'O' optional; a
// "line" is a whole input line with the blanks around it cut):
//   Version 6.0                  R  ("2.0" too when not initialising)
//   ZQ-Version 1.1               O  line, empty lines skipped
//   settings-name RUN1           R  line, empty lines skipped
//   algorithm data-definition    R  then the caller's section keyword
//   message-file run.msg         R  line, may be empty (then standard error)
//   last-message-file            R  line, may be empty
//   trace-file                   R  line, may be empty
//   trace-level 0                R  integer
//   status-file run.sta          R  line, may be empty
//   settings-file set.txt        O  line; its text (a text block) becomes
//                                   the mining settings
//   mining-class-type 0          O  integer, 0
//   callstack 2                  O  a count, then that many lines
//   temp-directory /tmp          O  line, may be empty
//   working-directory /tmp       O  line, may be empty
//   memory-size 0                O  integer, 0
//   max-nb-of-numeric-values 50  O  integer, 50
//   options                      O  text block: a count k, then k + 1 lines
//   result-type 0                O  integer, 0
//   value-mappings 1             O  a count, then that many mapping sections
//   discretizations 1            O  likewise (KRODDiscretization)
//   name-mappings 1              O  likewise (KRODNameMapping)
//   data-source                  O  then a data-cursor description
//   output                       O  then the output's name (a line),
//   OUT                             "datatype" and the kind (ZUVFILE,
//   datatype ZUVFILE                Tessan), "output-parameter-file" and its
//   output-parameter-file o.par     path (a line), and the first data file
//   out.txt                         name (a line)
//
// Numbers are read with the stream's extraction; a text that is no number
// is reported (2002, the text found and "<keyword> <number>"). A count
// never sizes an allocation: arrays grow as their elements are read.
//
// No instances: every member is static, process-wide and unguarded; a
// reading must not run beside another reading or beside code that reads the
// settings. The texts, arrays, data source and output cursor held here are
// owned by the class: the reset frees them (the statistics field array
// without its texts), and storing a new value frees the old one.
//
// Section readers of the mining functions follow one protocol: a class of
// static settings with readParameterFile, reinitStaticVars and show; an
// open-stream reader first calls the reader of the class it extends (down
// to readParameterFile(istream&, section, 0) here) and throws ParamError
// when that returns a negative code; the typed readers below throw
// ParamError for a missing required keyword or a value that cannot be
// read; the entry readParameterFile(argc, argv, date) opens the file with
// openParamStream, catches ParamError, resets its class and returns -2.
#ifndef KRO_DATAACCESS_KROMININGPARAMETERS_H
#define KRO_DATAACCESS_KROMININGPARAMETERS_H

#include <fstream>
#include <istream>

#include "libdatacore/foundation/KROArray.h"

class KRODataInput;
class KRODataSourceInput;
class KROOutputCursor;

class KROMiningParameters {
 public:
  KROMiningParameters() = delete;

  // Thrown by the typed readers (and by section readers) when a required
  // keyword is missing or a value cannot be read; the message is reported
  // already. Caught by the reader entries, never passed to their callers.
  class ParamError {};

  // ---- Settings, in declaration order, with their defaults --------------

  static KRODataSourceInput* pcvDataSourceInput;  // "data-source"; null
  static KRODataInput* pcvDataCursorX;            // not read; deleted by the reset
  static char* pcvSettingsName;                   // "settings-name"; null
  static char* pcvParameterFileName;              // the command line's file; null
  static char* pcvMessageFileName;                // "message-file"; null
  static char* pcvLastMessageFileName;            // "last-message-file"; null
  static char* pcvTraceFileName;                  // "trace-file"; null
  static char* pcvStatusFileName;                 // "status-file"; null
  // Trace level of the run; above 0, the statistics also report passes
  // whose record counts differ. 0 by default.
  static long pcvTraceLevel;
  // The status file's stream, which the message facility writes (the same
  // object as KROMsg::cvStatusStream).
  static std::ofstream*& cvStatusStream;
  static long cvMclType;                          // "mining-class-type"; 0
  static KROArray<char*>* pcvCallStack;           // "callstack"; null
  // Directory of the run's own temporary files (copies of named pipes,
  // look-aside buffers); null when none is set.
  static char* pcvWorkingDirectory;
  // Directory of further temporary files (sample buffers); null when none
  // is set.
  static char* pcvTempDirectory;
  static char* pcvOptions;                        // "options"; null
  static long cvResultType;                       // "result-type"; 0
  static long cvMemorySize;                       // "memory-size"; 0
  // "max-nb-of-numeric-values"; 50. A reading and the reset copy it into
  // KROField::cvMaxNbOfNumericValues.
  static long cvMaxNbOfNumericValues;
  static char* pcvMiningSettings;                 // the settings file's text; null
  static char* pcvZQVersion;                      // "ZQ-Version"; null
  // Set by the section readers; the reset deletes the array, not its texts
  // (they belong to the section's own arrays).
  static KROArray<char*>* pcvStatisticsFields;
  static KROOutputCursor* pcvOutputCursor;        // "output"; null
  static long cvOutputType;                       // 0 flat files, 1 "Tessan"

  // Catalog that a reading initialises the message facility with; the
  // programs' catalog (KROMsg::defaultCatalogPath) unless a test points it
  // elsewhere. Borrowed.
  static const char* pcvCatalogPath;

  // ---- Reading ------------------------------------------------------------

  // Opens the file named by argv[1] (openParamStream), reads the common
  // section with the section keyword "data-definition", closes the stream
  // and returns the reading's code; -2 when the file cannot be opened.
  static short readParameterFile(long argc, char** argv);
  // Reads the common section from in. sectionKeyword must follow
  // "algorithm"; with noInit set the message facility is initialised
  // without files, the settings file is not read and the status file is not
  // initialised. 0, 1 (status file warning) or a negative code; after a
  // failure past the version the settings are at their defaults, except
  // that a missing settings file and an unknown output kind leave what was
  // read so far.
  static short readParameterFile(std::istream& in, const char* sectionKeyword, int noInit);

  // Installs the assertion handler, keeps a copy of argv[1] in
  // pcvParameterFileName and opens that file through KRODMPI. The caller
  // gives the stream back with closeParamStream. Null when the name is
  // missing ("Insufficient number of arguments. " on standard error) or the
  // file cannot be opened (2217).
  static std::istream* openParamStream(int argc, char** argv);
  // A new copy of argv[1] (the caller frees it); with fewer than two
  // arguments "Insufficient number of arguments. " and a line end on
  // standard error, and null.
  static char* getParamFileName(int argc, char** argv);
  // KRODMPI::closeMasterStream.
  static int closeParamStream(std::istream* in);
  // Installs the assertion handler, keeps a copy of argv[1] in
  // pcvParameterFileName and opens it into file. Without a name error 2005
  // with an empty argument, on an open failure 2005 with the name: -2 in
  // both cases; else 0.
  static short commandLineParams(long argc, char** argv, std::ifstream& file);
  // pcvDataSourceInput (borrowed).
  static KRODataSourceInput* getDataCursor();

  // Frees every setting and restores the defaults (also in
  // KROField::cvMaxNbOfNumericValues). The status file keeps the names it
  // was initialised with.
  static void reinitStaticVars();
  // The settings on standard output.
  static void show();
  // KROMsg::writeStatus with the same arguments.
  static void writeStatus(long phase, long iteration, double progress, long qualityMeasure,
                          double qualityValue, long msgNo, const char* a1, const char* a2,
                          const char* a3, const char* a4, const char* a5, const char* a6,
                          const char* a7, const char* a8, const char* a9);

  // Free the object (a string array with its strings) and null the
  // pointer; nothing for null.
  static void reinit(char*& text);
  static void reinit(KROArray<char*>*& strings);
  static void reinit(KROArray<double>*& reals);
  static void reinit(KROArray<long>*& integers);

  // Removes (and frees) every string equal to one at a lower position;
  // first occurrences keep their order. Nothing for null.
  static void removeDublicateStrings(KROArray<char*>* strings);

  // The label and a line end, then each string after three blanks on a
  // line of its own (nothing more for a null or empty array).
  static void showParam(const char* label, const KROArray<char*>* strings);
  // The label and one blank; for a null array nothing more, otherwise each
  // value followed by one blank, then a line end.
  static void showParam(const char* label, const KROArray<double>* reals);
  static void showParam(const char* label, const KROArray<long>* integers);

  // With a task number other than 0 the text becomes the task's file name
  // (KROUFile::makeTaskFileName) and the old text is freed; a null or empty
  // text (no file) stays as it is. Task 0 changes nothing.
  static void makeNameUniqueForParallel(char** name);
  // Does nothing.
  static void completeOutputFields(KROArray<char*>* fields);

  // ---- Typed readers ------------------------------------------------------
  // Each checks its keyword (a missing one: 2001 for a required reader, then
  // ParamError; an optional reader returns its default and the token stays
  // for the next reader) and reads the value after it. A value that cannot
  // be read throws ParamError. Texts and arrays returned are new and belong
  // to the caller.

  // A text block: a count k (on the keyword's line or a later one), then
  // k + 1 lines joined by "\n"; a negative count gives null. The lines
  // running out, or a count that is no number (2002), throws.
  static char* readText(const char* keyword, std::istream& in);
  static char* readOptionalText(const char* keyword, std::istream& in);
  // A count n, then n lines: the rest of the count's line is skipped when
  // it holds only blanks, else its first character is skipped and the rest
  // is the first line. readArrayOfStrings keeps a line's leading blanks and
  // cuts its trailing ones; readOptionalArrayOfStrings cuts both (empty
  // lines are elements). A negative count gives an empty array.
  static KROArray<char*>* readArrayOfStrings(const char* keyword, std::istream& in);
  static KROArray<char*>* readOptionalArrayOfStrings(const char* keyword, std::istream& in);
  // A count n, then n numbers (init value 0.0 / 0).
  static KROArray<double>* readArrayOfReals(const char* keyword, std::istream& in);
  static KROArray<double>* readOptionalArrayOfReals(const char* keyword, std::istream& in);
  static KROArray<long>* readArrayOfIntegers(const char* keyword, std::istream& in);
  // One line; skipEmpty 1 skips empty lines, 0 takes an empty line as "".
  static char* readString(const char* keyword, std::istream& in, int skipEmpty);
  static char* readOptionalString(const char* keyword, std::istream& in, int skipEmpty);
  static double readReal(const char* keyword, std::istream& in);
  static double readOptionalReal(const char* keyword, std::istream& in, double defaultValue);
  static long readInteger(const char* keyword, std::istream& in);
  static long readOptionalInteger(const char* keyword, std::istream& in, long defaultValue);
  // One integer; any value other than 0 gives 1.
  static int readBoolean(const char* keyword, std::istream& in);
  static int readOptionalBoolean(const char* keyword, std::istream& in, int defaultValue);

 private:
  // Copies of the names the status file was last initialised with (the
  // facility borrows them); replaced by the next initialisation only.
  static char** cvStatusNames;
  static long cvStatusNameCount;

  static short readCommonSection(std::istream& in, const char* sectionKeyword, int noInit,
                                 short& rc);
  static short readMappings(std::istream& in);
  static short readOutput(std::istream& in, bool& reset);
  static short initStatusFile();
};

// The assertion callback installed by openParamStream and commandLineParams:
// error 2184 with the source file, the line and the expression.
void KROMsg_AssertHandler(const char* expression, const char* file, int line);

#endif  // KRO_DATAACCESS_KROMININGPARAMETERS_H
