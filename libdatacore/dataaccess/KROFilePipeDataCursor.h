// KROFilePipeDataCursor: the common part of the record sources that read
// fixed-column text records, from flat data files (KROFlatFileDataCursor)
// or from the standard output of a shell command (KROPipeDataCursor). It
// reads the record part of a data-cursor description, creates the fields,
// and cuts each record into the fields' values.
//
// Records: with "recllen" every record is a text line, and the record
// length counts its line end (the files the output cursors write have
// lines of record length - 1 characters); a line may hold up to record
// length characters, a longer or an empty line is a read error, and the
// columns after the end of a shorter line read as blanks. With "reclen"
// every record is exactly record-length bytes.
//
// Each cursor reads into a record buffer of its own (record length + 2
// bytes); nothing is allocated per record.
//
// Ownership: the cursor owns the fields it created (and through them their
// descriptors), the file names, the streams and the buffers; computed
// fields added later stay their creator's. The process's numeric locale is
// switched while the cursor is open (see the subclasses): that setting is
// process-wide.
#ifndef KRO_DATAACCESS_KROFILEPIPEDATACURSOR_H
#define KRO_DATAACCESS_KROFILEPIPEDATACURSOR_H

#include <cstdio>
#include <istream>
#include <vector>

#include "libdatacore/dataaccess/KRODataSourceInput.h"

class KROCategoricalField;
class KROFlatFileFieldDescr;
class KRONumericField;

class KROFilePipeDataCursor : public KRODataSourceInput {
 public:
  // Size of the stdio buffer of each data file of the main mining data.
  static constexpr long cvStdioBufferSize = 65536;

  // Closed, no files, no fields; the input size is unknown (-1).
  KROFilePipeDataCursor();
  // Closes whatever is still open (the numeric locale then returns to
  // "C"), then frees the fields it created, the names and the buffers.
  ~KROFilePipeDataCursor() override;

  int getInputType() override;   // KRO_INPUT_FILE_PIPE
  long getInputSize() override;  // the input size; -1 when unknown
  // Reads the next record of the current stream, moving on to the next
  // file at the end of one, and puts its values into the fields it read.
  int getNextRecord2() override;
  // Passes over n records (lines in line mode) without reading values.
  int skipRecord2(long n) override;
  // Closes every stream (a command through pclose, its status ignored);
  // the numeric locale returns to "C".
  void close2() override;

  // Reads the record part of a description, after the source-specific
  // part (name is the source's name):
  //   recllen 16          or "reclen 16"
  //   datafields 2
  //   AGE                 per field: its name on a line of its own,
  //   cont single 1 1 3   type, cardinality, k pieces, k pairs from/to,
  //   CITY                then the field parameter text
  //   cat single 1 4 15
  // 0, or the (negative) code of the first failure reported.
  short readCommonParameters(std::istream& description, const char* name);

  // ---- Data (in this order) ---------------------------------------------

  long recordLength;
  int lineMode;                      // 1 "recllen", 0 "reclen"
  long fileCount;                    // data files (1 for a command)
  KROArray<char*>* fileNames;        // owned with its texts; a command's text for a pipe
  KROArray<FILE*>* files;            // the streams, one per file; null entries when closed
  KROArray<char*>* stdioBuffers;     // owned; 64 KB per file for cursor type 0, else null
  long currentFile;
  FILE* currentStream;
  char* copyName;                    // owned; the latest copy of a named pipe, or null
  long inputSize;                    // -1 until known
  long fileOffset;                   // lines skipped at the start of each data file
  int multiplePasses;                // 1 unless the consumer says it reads once

 protected:
  // Makes the record buffer (record length + 2 bytes) once; error 1003 and
  // false when memory runs out.
  bool makeRecordBuffer();
  // Closes every open stream; nothing else.
  void closeStreams();
  // Clears the once-per-pass note of a read error.
  void beginPass() { readErrorReported_ = false; }

 private:
  // 1: a record stands in the record buffer; 0: the current stream ended
  // (a partial fixed-length record is dropped, with warning 2212 when
  // reportPartial is set); -1: a read error, an empty line or a line longer
  // than the record length.
  int readRecord(bool reportPartial);
  // At the end of the current stream: true when the next file became
  // current; false with the state set (1 at the end of the data, 2 when a
  // command failed or a stream is missing).
  bool nextStream();
  // State 2, reported with 2048 once per pass.
  void readFailed();

  struct NumericSlot {
    KRONumericField* field;
    KROFlatFileFieldDescr* descriptor;
  };
  struct CategoricalSlot {
    KROCategoricalField* field;
    KROFlatFileFieldDescr* descriptor;
  };
  std::vector<NumericSlot> numericRead_;          // the fields read from the records
  std::vector<CategoricalSlot> categoricalRead_;  // (owned)
  char* record_ = nullptr;                        // owned; record length + 2 bytes
  bool readErrorReported_ = false;
};

#endif  // KRO_DATAACCESS_KROFILEPIPEDATACURSOR_H
