/*
 * Stores records of a run as a section at the end of a result file and turns such sections back
 * into objects. For writing, initialize directs the field values to a temporary file, putRecord
 * adds a record per call, and close joins the old file, the section texts and the records into a
 * new result file. For reading, loadDataSamples takes the offsets from the common header and
 * builds an object for each; readSection parses the texts and leaves a reader cursor, from which
 * getTableAsMatrix draws its rows.
 */
#include "libdatacore/results/KRODDataSample.h"

#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROFlatFileDataCursor.h"
#include "libdatacore/dataaccess/KROFlatFileOutputCursor.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUAtomicFile.h"
#include "libdatacore/foundation/KROUError.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

// Sending a null char pointer to a stream is undefined, so null texts are turned into empty ones
// first.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

bool isEmpty(const char* text) { return text == nullptr || *text == '\0'; }

// Takes the pointer by reference so that the member itself becomes null and no later call sees a
// freed list.
void freeLines(KROArray<char*>*& lines) {
  KRODResult::deleteStringvalArray(lines);
  lines = nullptr;
}

// Copies of the lines, or null for a null or empty list.
KROArray<char*>* copyLines(const KROArray<const char*>* lines) {
  const long n = lines != nullptr ? lines->numberOfElements() : 0;
  if (n < 1) return nullptr;
  auto* copy = new KROArray<char*>(nullptr, n);
  // A null entry becomes an empty text instead of being skipped, so the other lines keep their
  // positions as message arguments.
  for (long i = 0; i < n; ++i) copy->addAsLast(kroNewStr(shown(lines->get(i))));
  return copy;
}

// Must stay above 0: a read of zero bytes never reaches the end of a stream, and the loops below
// would not stop.
constexpr size_t kCopyBlock = 65536;

// Appends the bytes of `in` from its current position to `out`; false when
// reading or writing failed.
bool copyRest(std::istream& in, std::ostream& out, std::vector<char>& block) {
  while (in.good()) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::streamsize got = in.gcount();
    if (got > 0) out.write(block.data(), got);
    if (!out.good()) return false;
  }
  // The last read comes up short and sets the fail bit along with the end bit, so fail alone is no
  // sign of an error. With 100000 bytes left, the first read gets 65536 and the second 34464, and
  // both parts are written.
  return in.eof() && !in.bad();
}

// Line feeds in the whole file, and whether its last byte is one (true for
// an empty file). False when the file cannot be read to its end.
bool countLines(std::istream& in, long& lineFeeds, bool& endsWithLineFeed,
                std::vector<char>& block) {
  lineFeeds = 0;
  endsWithLineFeed = true;
  while (in.good()) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i) {
      if (block[static_cast<size_t>(i)] == '\n') ++lineFeeds;
    }
    // A file whose size is an exact multiple of the block ends with a read of zero bytes; the
    // answer from the block before it then stands.
    if (got > 0) endsWithLineFeed = block[static_cast<size_t>(got - 1)] == '\n';
  }
  return in.eof() && !in.bad();
}

// Writes `count` lines of a list ("0" without lines): the count, then each.
void writeLines(std::ostream& out, const KROArray<char*>* lines) {
  const long n = lines != nullptr ? lines->numberOfElements() : 0;
  out << n << '\n';
  // A text must hold no line feed. With a count of 1, a text of two lines would be read back as
  // its first line, and the second would be taken for the next number.
  for (long i = 0; i < n; ++i) out << shown(lines->get(i)) << '\n';
}

}  // namespace

KRODDataSample::KRODDataSample()
    : KRODResult(27),
      titleKind(0),
      titleLines(nullptr),
      chartingType(0),
      chartingLines(nullptr),
      sampleName(nullptr),
      readerCursor(nullptr),
      outputCursor(nullptr) {}

// The delegated constructor has set the pointers of this class to null before the body runs, so
// the early return leaves an object that can be destroyed.
KRODDataSample::KRODDataSample(short& rc, const char* name, const char* resultFile)
    : KRODDataSample() {
  KROMsg::setNewHandler();
  sampleName = name != nullptr ? kroNewStr(name) : nullptr;
  if (isEmpty(resultFile)) {
    rc = KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
    return;
  }
  resultFileName = kroNewStr(resultFile);
  rc = 0;
}

KRODDataSample::KRODDataSample(short& rc, std::ifstream& in, long offset, long offsetBase_,
                               const char* file)
    : KRODDataSample() {
  rc = readSection(in, offset, offsetBase_, file);
}

// The section as the comment of the header shows it. Every count is read
// with the stream checked and only bounds its loop.
short KRODDataSample::readSection(std::ifstream& in, long offset, long base, const char* file) {
  KROMsg* msg = KROMsg::getInstance();
  offsetBase = base;
  // The records are read from the result file itself: a data-file line of
  // the section is never opened.
  if (isEmpty(file)) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
  long line = 0;
  if (__builtin_add_overflow(offset, base, &line) || line < 0 ||
      KROUFile::seekgLine(in, line) < 0 || !in.good()) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, file);
  }
  resultFileName = kroNewStr(file);

  KROBuffer::cvTokenInAuxBuffer = 0;
  if (!KROBuffer::checkToken(in, "KRO-DATA-SAMPLE-RESULT", -2)) return -2;
  if (!KROBuffer::checkToken(in, "2.0", -2)) return -2;
  // The records are "C" numbers; the locale stays so after the read.
  std::setlocale(LC_NUMERIC, "C");
  in.imbue(std::locale::classic());

  auto missing = [&]() { return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, file); };
  // Drops the line feed behind the version; otherwise the sample name would be read as an empty
  // line.
  in.ignore(1, '\n');
  // An empty name line is valid, so the end of the file is tested first to tell it from a section
  // that stops here.
  if (in.peek() == std::char_traits<char>::eof()) return missing();
  char* name = nullptr;
  const short got = KROBuffer::getLine(in, name, 0, 0);
  std::unique_ptr<char[]> nameText(name);
  if (got != 0) return missing();
  sampleName = nameText.release();

  // A kind or type and a count of lines, then the lines as they are.
  auto readList = [&](long& number, KROArray<char*>*& lines) -> short {
    long count = -1;
    if (!(in >> number >> count) || count < 0) return missing();
    in.ignore(100, '\n');
    for (long i = 0; i < count; ++i) {
      if (!in.good() || in.peek() == std::char_traits<char>::eof()) return missing();
      char* text = nullptr;
      const short r = KROBuffer::getWholeLine(in, text, 0);
      std::unique_ptr<char[]> owned(text);
      if (r != 0) return missing();
      if (lines == nullptr) lines = new KROArray<char*>(nullptr, 2);
      lines->addAsLast(owned.release());
    }
    return 0;
  };
  if (readList(titleKind, titleLines) < 0) return -2;
  long type = 0;
  if (readList(type, chartingLines) < 0) return -2;
  chartingType = type;

  if (!KROBuffer::checkToken(in, "datatype", -2)) return -2;
  if (!KROBuffer::checkToken(in, "ZUVFILE", -2)) return -2;
  short rc = 0;
  // The cursor continues from the stream's current position, so the texts must be read before it
  // is made. It is kept even when rc is negative, and the destructor frees it.
  readerCursor = new KROFlatFileDataCursor(rc, in, sampleName, KRO_CURSOR_C_LOCALE, file, base);
  return rc;
}

KRODDataSample::~KRODDataSample() {
  freeLines(titleLines);
  freeLines(chartingLines);
  delete[] sampleName;
  delete readerCursor;
  // The file names come from the output cursor, so this must run before the cursor is deleted.
  removeRollOverFiles();
  delete outputCursor;
}

void KRODDataSample::removeRollOverFiles() {
  const KROArray<char*>* names =
      outputCursor != nullptr ? outputCursor->getDataFileNames() : nullptr;
  const long n = names != nullptr ? names->numberOfElements() : 0;
  // Starts at 1 because file 0 is the temporary file that initialize registered for removal. The
  // result of unlink is ignored, so the destructor may repeat the call after close has removed the
  // files.
  for (long i = 1; i < n; ++i) unlink(names->get(i));
}

// The old texts are freed before the new ones are copied, so lines must not point to texts of the
// current title.
short KRODDataSample::setTitle(long kind, const KROArray<const char*>* lines) {
  titleKind = kind;
  freeLines(titleLines);
  titleLines = copyLines(lines);
  return 0;
}

const char* KRODDataSample::getTitle() {
  KROMsg* msg = KROMsg::getInstance();
  const char* a[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  // Lines after the fifth are kept and saved, but take no part in the message.
  for (long i = 0; i < 5 && titleLines != nullptr; ++i) a[i] = titleLines->get(i);
  msg->isetMessage("", KRO_COMP_DATA_ACCESS, titleKind, a[0], a[1], a[2], a[3], a[4], nullptr);
  // The facility keeps its current text until the next message.
  return msg->currentText().c_str();
}

short KRODDataSample::setChartingInfo(KRO_ChartingType type, const KROArray<const char*>* lines) {
  chartingType = type;
  freeLines(chartingLines);
  chartingLines = copyLines(lines);
  return 0;
}

void KRODDataSample::getChartingInfo(KRO_ChartingType& type,
                                     const KROArray<char*>*& lines) const {
  type = chartingType;
  lines = chartingLines;
}

short KRODDataSample::initialize(KROArray<KROField*>* fields) {
  KROMsg* msg = KROMsg::getInstance();
  if (isEmpty(resultFileName)) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
  // A repeated call discards the earlier capture. Its additional files go first, while its cursor
  // can still name them.
  removeRollOverFiles();
  delete outputCursor;
  outputCursor = nullptr;
  char* made = KROUFile::newTempFileName(nullptr);
  if (made == nullptr) return KROUError::report(-2, KRO_COMP_DATA_ACCESS);
  std::unique_ptr<char[]> temporary(made);
  // Registered before the cursor is made, so the removal is arranged even when a later step fails.
  KROUFile::onTriggerRemove(temporary.get(), 1);
  std::ifstream unopened;
  short rc = 0;
  outputCursor = new KROFlatFileOutputCursor(rc, nullptr, unopened, sampleName, temporary.get());
  if (rc < 0) return rc;
  // The section holds numbers in the "C" form; under a locale with a decimal comma, 2.5 could
  // otherwise be written as 2,5.
  outputCursor->setWriteNumbersInCLocale(1);
  rc = outputCursor->initRecord(fields);
  if (rc < 0) return rc;
  return outputCursor->open(0);
}

short KRODDataSample::putRecord() {
  if (outputCursor == nullptr) return 0;
  // A positive code is a warning and the record still counts as written.
  return outputCursor->putRecord2() >= 0 ? 1 : 0;
}

// The new result file is built beside the old one and replaces it only
// when all of it was written:
//   the old file, its offsets line carrying the new offset before the
//   ending 0 (a new common header when the file is missing or empty)
//   a line feed when the old file lacks a final one
//   lines 1 to 6 of the section, the description of the records
//   the records of every data file of the capture, in order
// The section's offset is its line (counted from 0) minus the offset base.
short KRODDataSample::close() {
  KROMsg* msg = KROMsg::getInstance();
  const char* target = shown(resultFileName);
  if (outputCursor == nullptr) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2180, shown(sampleName));
  }
  if (isEmpty(resultFileName)) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
  std::vector<char> block(kCopyBlock);

  // The old file: its line count, and where its offsets line lies.
  std::ifstream old(target, std::ios::binary);
  // A file that exists but cannot be opened must not pass for a missing one: a new header would be
  // built and the old content replaced.
  if (!old.is_open() && KROUFile::exists(target)) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, target);
  }
  bool haveOld = false;
  long lineFeeds = 0;
  bool endsWithLineFeed = true;
  std::string offsetsLine;
  std::streamoff offsetsStart = 0;
  std::streamoff offsetsEnd = 0;  // the line's end, before a CR and its line feed
  if (old.is_open() && old.peek() != std::char_traits<char>::eof()) {
    haveOld = true;
    KROBuffer::cvTokenInAuxBuffer = 0;
    const short header = readCommonHeader(old);
    if (header < 0) return header;
    old.clear();
    old.seekg(0);
    if (!countLines(old, lineFeeds, endsWithLineFeed, block)) {
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, target);
    }
    // Reading to the end leaves the fail bit set, and a seek on a failed stream does not move it,
    // so the state is cleared before the rewind.
    old.clear();
    old.seekg(0);
    std::string text;
    // The offsets line is the third line when the header has a base line, otherwise the second.
    // The loop leaves offsetsStart at the byte where that line begins.
    const int offsetsIndex = hasOffsetBase ? 2 : 1;
    for (int i = 0; i <= offsetsIndex; ++i) {
      offsetsStart = old.tellg();
      if (!std::getline(old, text)) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, target);
    }
    // The CR is taken off so that it is copied with the rest of the file. A line of 70 characters
    // that begins at byte 40 gives offsetsEnd 110, whether a CR or a line feed stands there.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    offsetsLine = text;
    offsetsEnd = offsetsStart + static_cast<std::streamoff>(offsetsLine.size());
  } else {
    // A new header: three lines, base 0, no offsets.
    std::ostringstream header;
    writeCommonHeader(header);
    const std::string h = header.str();
    // The search starts before the final line feed and so finds the end of the line above. For
    // "a\nbb\ncc 0\n", of size 10, it starts at 8 and finds 4; the last line begins at 5 and has
    // 10 - 1 - 5 = 4 characters.
    const size_t lastLine = h.rfind('\n', h.size() - 2) + 1;
    offsetsLine = h.substr(lastLine, h.size() - 1 - lastLine);
    lineFeeds = 3;
    offsetBase = 0;
  }
  // Lines count from 0, so the number of existing lines is the index of the new one. 45 line feeds
  // including a final one give 45; so do 44 and an unfinished last line, which gets its line feed
  // below.
  const long sectionLine = lineFeeds + (endsWithLineFeed ? 0 : 1);
  const long offset = sectionLine - offsetBase;

  // The offset goes where the ending "0" stands, and a new "0" one blank
  // after it; the line keeps its length.
  const size_t last = offsetsLine.find_last_not_of(' ');
  char number[32];
  const int digits = std::snprintf(number, sizeof number, "%ld", offset);
  // The digits, a blank and the new 0 must fit from the old 0 onwards. For "45 80 0" with blanks
  // behind it and offset 120, "120 0" takes five characters and gives "45 80 120 0". With fewer
  // than five left the section is refused.
  if (last == std::string::npos || offset < 1 ||
      offsetsLine.size() - last < static_cast<size_t>(digits) + 2) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2181, shown(sampleName), target);
  }
  offsetsLine.replace(last, static_cast<size_t>(digits) + 2, std::string(number) + " 0");

  // The records are complete once the cursor is closed.
  const short closed = outputCursor->close();
  if (closed < 0) return closed;

  // Until commit succeeds the old result file stays in place, so the error returns below need no
  // repair of it.
  KROUAtomicFile result(target);
  if (!result.isOpen()) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, target);
  std::fstream& out = result.stream();
  out.imbue(std::locale::classic());
  if (haveOld) {
    old.clear();
    old.seekg(0);
    std::vector<char> head(static_cast<size_t>(offsetsStart));
    if (!head.empty()) old.read(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out << offsetsLine;
    // Everything from here on is copied unchanged, so earlier sections stay on the lines that
    // their offsets name.
    old.seekg(offsetsEnd);
    if (!old.good() || !copyRest(old, out, block)) {
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, target);
    }
    // This is the 1 added to sectionLine; without it the keyword would join the last line of the
    // old text.
    if (!endsWithLineFeed) out << '\n';
  } else {
    std::ostringstream header;
    writeCommonHeader(header);
    std::string h = header.str();
    const size_t lastLine = h.rfind('\n', h.size() - 2) + 1;
    h.replace(lastLine, h.size() - 1 - lastLine, offsetsLine);
    out << h;
  }

  out << "KRO-DATA-SAMPLE-RESULT 2.0\n";
  out << shown(sampleName) << '\n';
  out << titleKind << '\n';
  writeLines(out, titleLines);
  out << chartingType << '\n';
  writeLines(out, chartingLines);
  // The records must follow this description directly, since it names the line on which the first
  // one stands.
  short rc = outputCursor->writeOutParFile2(out, 1, outputCursor->getRecordsWritten(), offsetBase,
                                            1);
  if (rc < 0) return rc;

  const KROArray<char*>* files = outputCursor->getDataFileNames();
  const long nbFiles = files != nullptr ? files->numberOfElements() : 0;
  for (long i = 0; i < nbFiles; ++i) {
    std::ifstream data(files->get(i), std::ios::binary);
    if (!data.is_open()) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2000, files->get(i));
    if (!copyRest(data, out, block)) {
      // copyRest fails for either side; the state of out tells a write error from an unreadable
      // data file.
      if (!out.good()) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, target);
      return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2000, files->get(i));
    }
  }
  if (!out.good() || !result.commit()) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2023, target);
  }
  // The offsets in memory change only after the commit, so a failed close leaves them matching the
  // old file.
  if (offsets == nullptr) offsets = new KROArray<long>(0, 2);
  offsets->addAsLast(offset);
  delete[] headerLine3;
  headerLine3 = kroNewStr(offsetsLine.c_str());
  removeRollOverFiles();
  return closed;
}

short KRODDataSample::loadDataSamples(const char* file, KROArray<KRODDataSample*>& samples) {
  KROMsg* msg = KROMsg::getInstance();
  if (isEmpty(file)) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2024);
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2038, file);
  KRO_ResultType type = 0;
  long base = 0;
  int hasBase = 0;
  KROArray<long>* found = nullptr;
  KROBuffer::cvTokenInAuxBuffer = 0;
  short rc = readCommonHeader(in, type, base, hasBase, found);
  // Takes over the list before rc is tested, so it is freed on a failed header too.
  std::unique_ptr<KROArray<long>> list(found);
  if (rc < 0) return rc;
  // Done after the header was read, so a file without a readable one leaves the caller's list as
  // it was.
  samples.removeAll();
  const long n = list != nullptr ? list->numberOfElements() : 0;
  for (long i = 0; i < n; ++i) {
    // The section before may have been read to the end of the file, which would block the next
    // seek.
    in.clear();
    auto sample = std::make_unique<KRODDataSample>(rc, in, list->get(i), base, file);
    if (rc < 0) return rc;
    samples.addAsLast(sample.release());
  }
  return 0;
}

KROArray<KROCategoricalField*>* KRODDataSample::getCategoricalFields() {
  return readerCursor != nullptr ? readerCursor->getCategoricalFields() : nullptr;
}

KROArray<KRONumericField*>* KRODDataSample::getNumericFields() {
  return readerCursor != nullptr ? readerCursor->getNumericFields() : nullptr;
}

short KRODDataSample::getTableAsMatrix(KROMatrix0<char*>*& texts, KROMatrix0<double>*& reals) {
  KROMsg* msg = KROMsg::getInstance();
  texts = nullptr;
  reals = nullptr;
  if (readerCursor == nullptr) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2123, shown(sampleName));
  }
  short rc = readerCursor->open();
  if (rc < 0) return rc;
  std::unique_ptr<KROArray<KROCategoricalField*>> cat(readerCursor->getCategoricalFields());
  std::unique_ptr<KROArray<KRONumericField*>> num(readerCursor->getNumericFields());
  const long nc = cat != nullptr ? cat->numberOfElements() : 0;
  const long nn = num != nullptr ? num->numberOfElements() : 0;

  // The rows are what the cursor delivers; the matrices are made after.
  std::vector<std::unique_ptr<char[]>> textCells;
  std::vector<double> realCells;
  long rows = 0;
  while (readerCursor->getNextRecord()) {
    // The field objects hold the current record only, so texts are copied before the next read. A
    // missing text takes a null cell and keeps its column.
    for (long j = 0; j < nc; ++j) {
      const char* value = nullptr;
      const int valid = cat->get(j)->getStringValue(value);
      textCells.emplace_back(valid && value != nullptr ? kroNewStr(value) : nullptr);
    }
    for (long j = 0; j < nn; ++j) realCells.push_back(num->get(j)->getRealValue());
    ++rows;
  }
  // The loop ends alike after the last record and on a read error. The state tells them apart and
  // is taken before the cursor is closed.
  const int state = readerCursor->getState();
  readerCursor->close();
  if (state == KRO_INPUT_ERROR) return -2;
  if (rows < 1) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2124, shown(sampleName));

  std::unique_ptr<KROMatrix0<char*>> t;
  std::unique_ptr<KROMatrix0<double>> r;
  long code = 0;
  // Both matrices are made before a text is moved, so when one fails the texts still belong to
  // textCells and are freed.
  if (nc > 0) {
    t = std::make_unique<KROMatrix0<char*>>(code, rows, nc, nullptr, 0);
    if (code > 0) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, code);
  }
  if (nn > 0) {
    r = std::make_unique<KROMatrix0<double>>(code, rows, nn, 0.0, 0);
    if (code > 0) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, code);
  }
  for (long i = 0; i < rows; ++i) {
    for (long j = 0; j < nc; ++j) {
      // Cells lie row by row: with nc = 2, row 3 and column 1 is cell 3 * 2 + 1 = 7. Releasing it
      // passes the text to the matrix.
      t->setValue(i, j, textCells[static_cast<size_t>(i * nc + j)].release());
    }
    for (long j = 0; j < nn; ++j) r->setValue(i, j, realCells[static_cast<size_t>(i * nn + j)]);
  }
  texts = t.release();
  reals = r.release();
  return 0;
}
