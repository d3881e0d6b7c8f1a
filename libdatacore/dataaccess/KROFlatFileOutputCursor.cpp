#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"

#include <climits>
#include <cstring>
#include <exception>
#include <locale>
#include <string>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUError.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/foundation/kroStringUtil.h"

long KROFlatFileOutputCursor::cvMaxDataFileBytes = 2048000000;

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

unsigned clampUnsigned(long n) {
  if (n < 0) return 0;
  return n > static_cast<long>(UINT_MAX) ? UINT_MAX : static_cast<unsigned>(n);
}

void freeNames(KROArray<char*>* names) {
  if (names == nullptr) return;
  for (long i = 0; i < names->numberOfElements(); ++i) delete[] names->get(i);
  delete names;
}

// Numbers go into the description in the "C" form whatever locale the
// stream was given; the stream gets its own locale back afterwards. A
// stream already in the classic locale (the usual case) is left alone: a
// file stream whose writes failed may refuse a new locale.
class ClassicNumbers {
 public:
  explicit ClassicNumbers(std::ios& s)
      : stream_(s), switched_(s.getloc() != std::locale::classic()) {
    if (switched_) saved_ = s.imbue(std::locale::classic());
  }
  ~ClassicNumbers() {
    if (!switched_) return;
    try {
      stream_.imbue(saved_);
    } catch (const std::exception&) {
      stream_.setstate(std::ios::badbit);
    }
  }
  ClassicNumbers(const ClassicNumbers&) = delete;
  ClassicNumbers& operator=(const ClassicNumbers&) = delete;

 private:
  std::ios& stream_;
  bool switched_;
  std::locale saved_;
};

}  // namespace

KROFlatFileOutputCursor::KROFlatFileOutputCursor(short& rc, const char* parameterFile,
                                                 std::istream& description,
                                                 const char* outputName,
                                                 const char* firstDataFile)
    : KROOutputCursor(outputName, parameterFile),
      recordLength(0),
      writtenRecordLength(0),
      recordBuffer(nullptr),
      overflowReported(0),
      expectedRecords(0),
      recordsWritten(0),
      bytesInFile(0),
      cLocale(0),
      firstDataFileName(nullptr),
      dataFileNames(nullptr),
      dataFileCount(1),
      currentFile(nullptr),
      stdioBuffer(new char[cvStdioBufferSize]) {
  rc = 0;
  if (firstDataFile != nullptr) {
    firstDataFileName = kroNewStr(firstDataFile);
    return;
  }
  char* line = nullptr;
  if (KROBuffer::getLine(description, line, 1, 1) != 0) {
    // The input ended where the name was due (warning 2006 reported).
    delete[] line;
    rc = -2;
    return;
  }
  firstDataFileName = line;
}

KROFlatFileOutputCursor::~KROFlatFileOutputCursor() {
  // The stream must let go of the stdio buffer before the buffer goes.
  if (currentFile != nullptr) std::fclose(currentFile);
  currentFile = nullptr;
  delete[] stdioBuffer;
  delete[] recordBuffer;
  delete[] firstDataFileName;
  freeNames(dataFileNames);
  stdioBuffer = nullptr;
  recordBuffer = nullptr;
  firstDataFileName = nullptr;
  dataFileNames = nullptr;
}

short KROFlatFileOutputCursor::initRecord(KROArray<KROField*>* fieldList) {
  delete fields;
  fields = nullptr;
  fieldVector = nullptr;
  fieldCount = 0;
  KROMsg* msg = KROMsg::getInstance();
  const long n = fieldList != nullptr ? fieldList->numberOfElements() : 0;
  if (n < 1) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2037, "0");
  for (long i = 0; i < n; ++i) {
    const KROField* f = fieldList->get(i);
    if (f == nullptr) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2037, "0");
    // A type without a keyword would make a description no reader accepts.
    if (KRODataCursorAux::fieldTypeKeyword(f->fieldType) == nullptr) {
      const std::string type = std::to_string(static_cast<int>(f->fieldType));
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2003, type.c_str());
    }
  }
  fields = new KROArray<KROField*>(*fieldList);
  fieldVector = fields->array();
  fieldCount = n;
  return 0;
}

FILE* KROFlatFileOutputCursor::openDataFile(const char* path, long expected) {
  FILE* f = KROUFile::fopenFixRec(path, "w", clampUnsigned(recordLength), clampUnsigned(expected));
  if (f != nullptr) std::setvbuf(f, stdioBuffer, _IOFBF, static_cast<size_t>(cvStdioBufferSize));
  return f;
}

short KROFlatFileOutputCursor::open2(long expected) {
  KROMsg* msg = KROMsg::getInstance();
  if (fields == nullptr || fieldCount < 1 || firstDataFileName == nullptr) {
    state = KRO_OUTPUT_CLOSED;
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2037, "0");
  }
  if (currentFile != nullptr) {  // opened through open2 without a close
    std::fclose(currentFile);
    currentFile = nullptr;
  }
  expectedRecords = expected;
  recordsWritten = 0;
  long widths = 0;
  for (long i = 0; i < fieldCount; ++i) {
    const long w = fieldVector[i]->getFieldWidth();
    if (w > 0) widths += w;
  }
  recordLength = widths + 1;
  writtenRecordLength = recordLength;
  delete[] recordBuffer;
  recordBuffer = new char[static_cast<size_t>(recordLength) + 1];

  freeNames(dataFileNames);
  dataFileNames = new KROArray<char*>(nullptr, 2);
  dataFileNames->addAsLast(kroNewStr(firstDataFileName));
  dataFileCount = 1;
  state = KRO_OUTPUT_OPEN;

  currentFile = openDataFile(firstDataFileName, expected);
  if (currentFile == nullptr) {
    state = KRO_OUTPUT_ERROR;
    KROUError::report(-2, KRO_COMP_DATA_ACCESS);
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2000, firstDataFileName);
  }
  bytesInFile = 0;
  return 0;
}

short KROFlatFileOutputCursor::putRecord2() {
  if (state != KRO_OUTPUT_OPEN || currentFile == nullptr) return -2;
  KROMsg* msg = KROMsg::getInstance();
  short rc = 0;
  char* pos = recordBuffer;
  long room = recordLength + 1;
  for (long i = 0; i < fieldCount; ++i) {
    KROField* f = fieldVector[i];
    long n = f->putValue(pos, clampUnsigned(room), cLocale);
    if (n < 0) {
      if (!overflowReported) {
        const std::string width = std::to_string(f->getFieldWidth());
        const std::string written = std::to_string(recordsWritten);
        msg->iexception(1, KRO_COMP_DATA_ACCESS, 2223, shown(f->name), width.c_str(),
                        shown(f->getStringValue()), written.c_str());
        overflowReported = 1;
      }
      rc = 1;
      n = static_cast<long>(strnlen(pos, static_cast<size_t>(room)));
    }
    if (n > room - 1) n = room - 1;
    pos += n;
    room -= n;
  }
  // Every record is exactly record-length bytes ending in its line end,
  // also when a value wrote less than its width.
  char* end = recordBuffer + recordLength - 1;
  while (pos < end) *pos++ = ' ';
  *end = '\n';
  recordBuffer[recordLength] = '\0';
  if (KROUFile::fwriteFixRecN(recordBuffer, clampUnsigned(recordLength), 1, currentFile) != 1) {
    state = KRO_OUTPUT_ERROR;
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 1004, firstDataFileName);
  }
  bytesInFile += writtenRecordLength;
  ++recordsWritten;
  if (cvMaxDataFileBytes - bytesInFile >= writtenRecordLength) return rc;

  // Roll over: the next record would take the file past its limit.
  const short closed = KROUFile::fcloseFixRec(currentFile);
  currentFile = nullptr;
  if (closed != 0) {
    state = KRO_OUTPUT_ERROR;
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 1004,
                           dataFileNames->get(dataFileNames->numberOfElements() - 1));
  }
  char* next = makeFileName(firstDataFileName, static_cast<int>(dataFileCount));
  dataFileNames->addAsLast(next);
  ++dataFileCount;
  currentFile = openDataFile(next, expectedRecords - recordsWritten);
  if (currentFile == nullptr) {
    state = KRO_OUTPUT_ERROR;
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2000, next);
  }
  bytesInFile = 0;
  return rc;
}

short KROFlatFileOutputCursor::close2() {
  if (currentFile == nullptr) {
    // Nothing is open: a failed open, roll-over or close released the file
    // and was reported then. The output is not whole; no description.
    state = KRO_OUTPUT_CLOSED;
    return -2;
  }
  short rc = 0;
  const short closed = KROUFile::fcloseFixRec(currentFile);
  currentFile = nullptr;
  if (closed != 0) {
    state = KRO_OUTPUT_ERROR;
    rc = KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 1004, firstDataFileName);
  } else {
    state = KRO_OUTPUT_CLOSED;
  }
  if (outputParameterFile == nullptr) return rc;
  const short written = writeOutParFile();
  return rc == 0 ? written : -2;
}

char* KROFlatFileOutputCursor::makeFileName(const char* base, int k) {
  if (base == nullptr) base = "";
  if (k < 1) return kroNewStr(base);
  const std::string text = std::string(base) + "." + std::to_string(k);
  return kroNewStr(text.c_str());
}

// The output parameter file, each item on its own line:
//   <39 blanks, overwritten from column 1 by the byte offset of "datatype">
//   OUT                   the output's name
//   0
//   2                     the data files and their names
//   out
//   out.1
//   16                    record length (widths + 1)
//   2                     fields; per field its name, its compact record
//   AGE                   and "2", its first and its last column
//   <compact record>
//   2 1 3
//   CITY
//   <compact record>
//   2 4 15
//   datatype ZUVFILE      the data-cursor description of the files
//   ...
short KROFlatFileOutputCursor::writeOutParFile() {
  KROMsg* msg = KROMsg::getInstance();
  std::fstream out(outputParameterFile != nullptr ? outputParameterFile : "",
                   std::ios::in | std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2005, shown(outputParameterFile));
  }
  short rc = 0;
  {
    ClassicNumbers classic(out);
    const long nbFiles = dataFileNames != nullptr ? dataFileNames->numberOfElements() : 0;
    out << std::string(39, ' ') << '\n';
    out << shown(name) << '\n';
    out << "0\n";
    out << nbFiles << '\n';
    for (long i = 0; i < nbFiles; ++i) out << dataFileNames->get(i) << '\n';
    out << recordLength << '\n';
    out << fieldCount << '\n';
    long column = 0;
    for (long i = 0; i < fieldCount; ++i) {
      KROField* f = fieldVector[i];
      const long w = f->getFieldWidth() > 0 ? f->getFieldWidth() : 0;
      out << shown(f->name) << '\n';
      f->writeFieldMnbFormat(out);
      out << "2 " << column + 1 << ' ' << column + w << '\n';
      column += w;
    }
    const std::streampos descriptionStart = out.tellp();
    out.seekp(0);
    out << static_cast<long long>(descriptionStart);
    out.seekp(descriptionStart);
    rc = writeOutParFile2(out, 0, -1, 0, 0);
  }
  if (rc < 0) return rc;
  out.flush();
  const bool flushed = !out.fail();
  out.close();
  if (!flushed || out.fail()) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2005, shown(outputParameterFile));
  }
  return 0;
}

// The data-cursor description of the data files, for example for the
// fields AGE (continuous, width 3) and CITY (categorical, width 12):
//   datatype ZUVFILE
//   datafiles 2
//   out
//   out.1
//   reclen 16
//   datafields 2
//   AGE
//   cont single 1 1 3<the field's parameter text>
//   CITY
//   cat single 1 4 15<the field's parameter text>
// With dataFollow set the records follow in the same file: after the first
// line come "file-offset" with 20 blanks, filled in at the end with the line
// of the first record minus lineAdjustment, and "max-nb-records"; the only
// data file is "this file", and the record length is given as "recllen".
short KROFlatFileOutputCursor::writeOutParFile2(std::fstream& out, int dataFollow, long maxRecords,
                                                long lineAdjustment, int fieldParameterFlag) {
  ClassicNumbers classic(out);
  out << "datatype ZUVFILE\n";
  std::streampos placeholder = -1;
  if (dataFollow) {
    out << "file-offset ";
    placeholder = out.tellp();
    out << std::string(20, ' ') << '\n';
    out << "max-nb-records " << maxRecords << '\n';
  }
  // Records that follow the description all stand in this file, also when
  // they were written to several data files.
  long nbFiles = dataFileNames != nullptr ? dataFileNames->numberOfElements() : 0;
  if (dataFollow) nbFiles = 1;
  out << "datafiles " << nbFiles << '\n';
  for (long i = 0; i < nbFiles; ++i) {
    out << (dataFollow ? "this file" : dataFileNames->get(i)) << '\n';
  }
  out << (dataFollow ? "recllen " : "reclen ") << writtenRecordLength << '\n';
  out << "datafields " << fieldCount << '\n';
  long column = 0;
  for (long i = 0; i < fieldCount; ++i) {
    KROField* f = fieldVector[i];
    const long w = f->getFieldWidth() > 0 ? f->getFieldWidth() : 0;
    out << shown(f->name) << '\n';
    out << shown(KRODataCursorAux::fieldTypeKeyword(f->fieldType)) << ' '
        << (f->cardinality == KRO_CARD_SINGLE ? "single" : "multiple") << " 1 " << column + 1
        << ' ' << column + w;
    column += w;
    f->writeFieldParFormat(out, fieldParameterFlag);
  }
  if (dataFollow && out.good()) {
    const std::streampos end = out.tellp();
    const long firstRecordLine = KROUFile::tellpLine(out);
    out.seekp(placeholder);
    out << firstRecordLine - lineAdjustment;
    out.seekp(end);
  }
  if (out.fail()) {
    return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2005,
                                             shown(outputParameterFile));
  }
  return 0;
}
