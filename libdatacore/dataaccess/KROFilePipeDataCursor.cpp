/*
 * Reads records with fixed column positions from a list of files or from a command's output, and
 * turns each into numeric and categorical field values. readCommonParameters sets the record
 * length, the mode and the fields with their columns, and makeRecordBuffer then allocates a buffer
 * of that length. For each record getNextRecord2 has readRecord fill the buffer, moves on through
 * nextStream when a stream ends, and decodes every field; skipRecord2 takes the same path without
 * decoding. Both treat a missing stream or buffer as a read failure, and the outcome is left in
 * the state member.
 */
#include "libdatacore/dataaccess/KROFilePipeDataCursor.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KROFlatFileFieldDescr.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/foundation/kroStringUtil.h"

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

KROFilePipeDataCursor::KROFilePipeDataCursor()
    : recordLength(0),
      lineMode(0),
      fileCount(0),
      fileNames(new KROArray<char*>(nullptr, 2)),
      files(new KROArray<FILE*>(nullptr, 2)),
      stdioBuffers(new KROArray<char*>(nullptr, 2)),
      currentFile(0),
      currentStream(nullptr),
      copyName(nullptr),
      inputSize(-1),
      fileOffset(0),
      multiplePasses(1) {}

KROFilePipeDataCursor::~KROFilePipeDataCursor() {
  destroyComputedFields();
  // Either branch closes the streams before the buffers below are freed, because a stdio stream
  // may use a buffer it was given until it is closed.
  if (state != KRO_INPUT_CLOSED) {
    close2();
  } else {
    closeStreams();
  }
  // Fields are freed through the slots, which hold each field made by readCommonParameters once,
  // while the field lists name the same objects twice.
  for (const NumericSlot& s : numericRead_) delete s.field;
  for (const CategoricalSlot& s : categoricalRead_) delete s.field;
  for (long i = 0; i < fileNames->numberOfElements(); ++i) delete[] fileNames->get(i);
  for (long i = 0; i < stdioBuffers->numberOfElements(); ++i) delete[] stdioBuffers->get(i);
  delete fileNames;
  delete files;
  delete stdioBuffers;
  delete[] copyName;
  delete[] record_;
  fileNames = nullptr;
  files = nullptr;
  stdioBuffers = nullptr;
  copyName = nullptr;
  record_ = nullptr;
}

int KROFilePipeDataCursor::getInputType() { return KRO_INPUT_FILE_PIPE; }

long KROFilePipeDataCursor::getInputSize() { return inputSize; }

short KROFilePipeDataCursor::readCommonParameters(std::istream& in, const char*) {
  KROMsg* msg = KROMsg::getInstance();
  // "recllen" selects records that are lines, "reclen" records of a fixed byte count. The first is
  // only tried; the second is then required, so a text with neither fails.
  if (KROBuffer::checkOptionalToken(in, "recllen")) {
    lineMode = 1;
  } else {
    if (!KROBuffer::checkToken(in, "reclen", -2)) return -2;
    lineMode = 0;
  }
  long length = 0;
  if (!KROField::readParameterNumber(in, length, lineMode ? "recllen" : "reclen")) return -2;
  // Zero must be refused: a fixed-length read of 0 bytes would get all it wanted each time and
  // deliver records without end.
  if (length <= 0) {
    const std::string text = std::to_string(length);
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2037, text.c_str());
  }
  // The record buffer takes two bytes more.
  if (length > LONG_MAX - 2) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 1003);
  recordLength = length;

  if (!KROBuffer::checkToken(in, "datafields", -2)) return -2;
  long nbFields = 0;
  if (!KROField::readParameterNumber(in, nbFields, "datafields")) return -2;
  // The fields are made as their entries are read; the count bounds only
  // the loop.
  for (long i = 0; i < nbFields; ++i) {
    char* line = nullptr;
    const short got = KROBuffer::getLine(in, line, 1, 1);
    std::unique_ptr<char[]> fieldName(line);
    if (got != 0) return -2;  // the input ended (warning 2006)
    KRO_FieldType type = KRO_FIELD_UNCLASSIFIED;
    KRO_Cardinality cardinality = KRO_CARD_SINGLE;
    if (KRODataCursorAux::readFieldParams(in, type, cardinality) != 0) return -2;
    long nbPieces = 0;
    if (!KROField::readParameterNumber(in, nbPieces, cardinality == KRO_CARD_SINGLE ? "single"
                                                                                  : "multiple")) {
      return -2;
    }
    std::unique_ptr<KROFlatFileFieldDescr> descriptor(new KROFlatFileFieldDescr());
    // Columns count from 1 and include both ends. With a record length of 10, the pair 3 5 takes
    // three bytes, 7 7 takes one, and 8 11 is refused.
    for (long k = 0; k < nbPieces; ++k) {
      long from = 0;
      long to = 0;
      if (!KROField::readParameterNumber(in, from, fieldName.get()) ||
          !KROField::readParameterNumber(in, to, fieldName.get())) {
        return -2;
      }
      // A record holds record-length bytes (in line mode a longer line is a
      // read error): no column beyond them holds data.
      if (from < 1 || to < from || to > recordLength) {
        const std::string a = std::to_string(from);
        const std::string b = std::to_string(to);
        const std::string r = std::to_string(recordLength);
        return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2015, fieldName.get(), a.c_str(),
                               b.c_str(), r.c_str());
      }
      if (!descriptor->addPiece(from, to)) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 1003);
    }
    // The value buffer has to exist before a categorical field is pointed at it below.
    if (!descriptor->allocateValue()) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 1003);

    short rc = 0;
    switch (type) {
      case KRO_FIELD_CONTINUOUS:
      case KRO_FIELD_DISCRETE_NUMERIC:
      case KRO_FIELD_NUMERIC: {
        KROFlatFileFieldDescr* d = descriptor.release();
        auto* field = new KRONumericField(rc, in, fieldName.get(), type, d);
        field->cardinality = cardinality;
        // The slot keeps the descriptor beside its field, so getNextRecord2 can decode without
        // looking it up. It also makes the destructor free the field.
        numericRead_.push_back({field, d});
        numericFields->addAsLast(field);
        allFields->addAsLast(field);
        break;
      }
      case KRO_FIELD_CATEGORICAL:
      case KRO_FIELD_BINARY: {
        KROFlatFileFieldDescr* d = descriptor.release();
        auto* field = new KROCategoricalField(rc, in, fieldName.get(), type, d);
        field->cardinality = cardinality;
        // The field shares the descriptor's buffer and does not copy it.
        field->value = d->valueBuffer;
        categoricalRead_.push_back({field, d});
        categoricalFields->addAsLast(field);
        allFields->addAsLast(field);
        break;
      }
      default: {
        const std::string text = std::to_string(static_cast<int>(type));
        return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2003, text.c_str());
      }
    }
    // The field constructors report through rc. By now the field is in its slot, so the destructor
    // frees it even when this returns an error.
    if (rc < 0) return rc;
  }
  return 0;
}

bool KROFilePipeDataCursor::makeRecordBuffer() {
  // A later call keeps the existing buffer, whose size comes from the record length at the first
  // call. That length must not grow afterwards.
  if (record_ != nullptr) return true;
  // For a record length of 80 this is 82 bytes, as line mode gives fscanLine a limit of 81. The
  // nothrow form turns a lack of memory into message 1003 and false.
  record_ = new (std::nothrow) char[static_cast<size_t>(recordLength) + 2];
  if (record_ == nullptr) {
    KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 1003);
    return false;
  }
  std::memset(record_, ' ', static_cast<size_t>(recordLength));
  record_[recordLength] = '\0';
  record_[recordLength + 1] = '\0';
  return true;
}

void KROFilePipeDataCursor::closeStreams() {
  if (files == nullptr) return;
  for (long i = 0; i < files->numberOfElements(); ++i) {
    FILE* f = files->get(i);
    if (f == nullptr) continue;
    // A stream opened by popen must be closed by pclose. Its exit status is ignored here; only
    // nextStream, at the end of the output, judges it.
    if (baseTableType == KRO_BASE_PIPE) {
      pclose(f);
    } else {
      std::fclose(f);
    }
    // Clearing the entry keeps a second call from closing the same stream again. currentStream is
    // dropped below because it is a copy of one of these entries.
    files->replaceAtPosition(i, nullptr);
  }
  currentStream = nullptr;
}

void KROFilePipeDataCursor::close2() {
  // This changes the numeric locale of the whole process, not just of this cursor.
  std::setlocale(LC_NUMERIC, "C");
  closeStreams();
}

void KROFilePipeDataCursor::readFailed() {
  // The state is set on every failure but the message goes out once, so a caller that keeps asking
  // for records after an error does not repeat it.
  state = KRO_INPUT_ERROR;
  if (readErrorReported_) return;
  readErrorReported_ = true;
  KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2048,
                                    shown(fileNames->get(currentFile)));
}

// Returns 1 for a record, 0 at the end of the current stream and -1 for an error. It never changes
// streams; its callers do that through nextStream.
int KROFilePipeDataCursor::readRecord(bool reportPartial) {
  FILE* f = currentStream;
  if (lineMode) {
    // Up to record-length characters and the line end; a line of record
    // length + 1 characters or more comes back as -1.
    const long n = KROUFile::fscanLine(f, record_, recordLength + 1);
    // With a record length of 10 and n equal to 4, bytes 4 to 9 are set to blanks.
    if (n > 0) {
      // Columns past the end of a short line are blank, not what an
      // earlier record left there.
      if (n < recordLength) std::memset(record_ + n, ' ', static_cast<size_t>(recordLength - n));
      record_[recordLength] = '\0';
      return 1;
    }
    // Reading nothing is the end only when the stream says so and has no error; anything else is a
    // failure.
    if (n == 0 && std::feof(f) && !std::ferror(f)) return 0;
    return -1;
  }
  const size_t want = static_cast<size_t>(recordLength);
  const size_t got = std::fread(record_, 1, want, f);
  if (got == want) {
    record_[recordLength] = '\0';
    return 1;
  }
  // Tested before the leftover bytes, so that a device error is not taken for a normal end.
  if (std::ferror(f)) return -1;
  // A rest shorter than a record is dropped, with a warning when reading but not when skipping. A
  // file of 200 bytes with length 80 gives two records and leaves 40 bytes, which are not joined
  // to the next file.
  if (got > 0 && reportPartial) {
    const std::string text = std::to_string(recordLength);
    KROMsg::getInstance()->iexception(1, KRO_COMP_DATA_ACCESS, 2212, text.c_str());
  }
  return 0;
}

bool KROFilePipeDataCursor::nextStream() {
  if (baseTableType == KRO_BASE_PIPE) {
    // The command's output ended: its exit status tells whether that was
    // all of it.
    const int status = currentStream != nullptr ? pclose(currentStream) : -1;
    // The stream was closed just above to get its status, so the entry is cleared to keep
    // closeStreams from closing it again.
    files->replaceAtPosition(currentFile, nullptr);
    currentStream = nullptr;
    if (status == 0) {
      state = KRO_INPUT_END_OF_DATA;
    } else {
      state = KRO_INPUT_ERROR;
      KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2000,
                                        shown(fileNames->get(currentFile)));
    }
    return false;
  }
  if (currentFile + 1 >= fileCount) {
    state = KRO_INPUT_END_OF_DATA;
    return false;
  }
  // The index moves before the stream is checked, so a failure is reported under the name of the
  // new file.
  ++currentFile;
  currentStream = files->get(currentFile);
  if (currentStream == nullptr) {
    readFailed();
    return false;
  }
  return true;
}

int KROFilePipeDataCursor::getNextRecord2() {
  if (currentStream == nullptr || record_ == nullptr) {
    readFailed();
    return 0;
  }
  // Loops because the next file may be empty too: each one without a record passes on to the
  // following, until a record, an error or the end of the data.
  for (;;) {
    const int r = readRecord(true);
    if (r > 0) break;
    if (r < 0) {
      readFailed();
      return 0;
    }
    if (!nextStream()) return 0;
  }
  for (const NumericSlot& s : numericRead_) {
    int ok = 0;
    // Whether the text converted is kept in valid, so the value must not be used when valid is 0.
    s.field->value = stringToReal(s.descriptor->readValue(record_), ok);
    s.field->valid = ok;
  }
  for (const CategoricalSlot& s : categoricalRead_) {
    char* text = s.descriptor->readValue(record_);
    // Fixed columns are padded, so "CITY  " has to become "CITY" before it can match a category
    // name.
    kroRemoveTrailingBlanks(text);
    KROCategoricalField* f = s.field;
    f->value = text;
    // Both flags are cleared with every new text, so that nothing remembered for the previous
    // record's value is applied to this one.
    f->indexCached = 0;
    f->stableIndexSet = 0;
    f->valid = text[0] != '\0' ? 1 : 0;  // blanks only: now empty
  }
  return 1;
}

int KROFilePipeDataCursor::skipRecord2(long n) {
  if (currentStream == nullptr || record_ == nullptr) {
    readFailed();
    return 0;
  }
  // Only a whole record advances the count, so a change of file costs nothing. If 3 records are
  // left and n is 5, the result is 0 with the state set by nextStream; an n of 0 reads nothing and
  // returns 1. The fields keep the values of the last decoded record.
  for (long i = 0; i < n;) {
    const int r = readRecord(false);
    if (r > 0) {
      ++i;
      continue;
    }
    if (r < 0) {
      readFailed();
      return 0;
    }
    if (!nextStream()) return 0;
  }
  return 1;
}
