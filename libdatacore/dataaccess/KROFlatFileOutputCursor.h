// KROFlatFileOutputCursor: writes each record as one line of fixed-width
// field values into flat data files, and on close an output parameter file
// that describes them, with a data-cursor description through which the
// files can be read back as a data source.
//
// Data files: the first has the first data file name; a file is closed and
// the next one begun before it would grow past cvMaxDataFileBytes; the k-th
// further file is the name followed by "." and k ("out", "out.1", ...).
//
// A record is every field's value padded to the field's width, in list
// order and without gaps, then a line end: the record length is the sum of
// the widths plus 1. Nothing is allocated per record: one record buffer and
// one 64 KB stdio buffer serve every data file.
//
// The cursor owns its texts, the list of data file names and both buffers;
// the fields stay the caller's.
#ifndef KRO_DATAACCESS_KROFLATFILEOUTPUTCURSOR_H
#define KRO_DATAACCESS_KROFLATFILEOUTPUTCURSOR_H

#include <cstdio>
#include <fstream>
#include <istream>

#include "libdatacore/dataaccess/KROOutputCursor.h"

class KROFlatFileOutputCursor : public KROOutputCursor {
 public:
  // Size of the stdio buffer of every data file.
  static constexpr long cvStdioBufferSize = 65536;
  // Bytes a data file may hold: 2048000000. Only tests lower it, to see the
  // roll-over to a further file without writing gigabytes.
  static long cvMaxDataFileBytes;

  // Copies the output parameter file path and the output name (each may be
  // null). Without a first data file name, that name is read as the next
  // line of description (blanks around it cut); the input ending there
  // gives -2. rc is 0 otherwise.
  KROFlatFileOutputCursor(short& rc, const char* outputParameterFile, std::istream& description,
                          const char* outputName, const char* firstDataFileName);
  // Closes a data file still open (without writing the output parameter
  // file), then frees everything the cursor owns.
  ~KROFlatFileOutputCursor() override;

  // Keeps a copy of the list. An empty (or null) list gives error 2037
  // ("0"), a field whose type has no keyword in a description error 2003
  // (the type); both leave no list and give -2. Otherwise 0.
  short initRecord(KROArray<KROField*>* fieldList) override;
  // Opens the first data file for a new series of files; 0 or -2.
  short open2(long expectedRecords) override;
  // Writes one record from the fields' current values: 0; 1 when a value
  // did not fit its width (warning 2223, once per cursor); -2 on a write or
  // roll-over failure, or when the cursor is not open.
  short putRecord2() override;
  // Closes the data file and, when a path was given, writes the output
  // parameter file; 0 or -2.
  short close2() override;
  int getState() override { return state; }

  // The first data file name (the cursor's own text; null when none).
  const char* getFirstDataFileName() const { return firstDataFileName; }
  // The data files of the last open2 in order, the first one first (the
  // cursor's own list; null before open2).
  const KROArray<char*>* getDataFileNames() const { return dataFileNames; }
  // A new text: a copy of base for k below 1, else base "." k.
  static char* makeFileName(const char* base, int k);
  // Writes the output parameter file; 0 or -2 (error 2005).
  short writeOutParFile();
  // Writes the data-cursor description of the data files to out (which
  // must be open for reading too when dataFollow is set); 0 or -2 (error
  // 2005). With dataFollow the caller appends the records of every data
  // file behind the description, which names "this file" as the only one.
  // See the .cpp for the text.
  short writeOutParFile2(std::fstream& out, int dataFollow, long maxRecords, long lineAdjustment,
                         int fieldParameterFlag);

  // Numbers are written in the "C" numeric locale when the flag is set,
  // else with the default locale's decimal separator. 0 by default.
  void setWriteNumbersInCLocale(int flag) { cLocale = flag; }
  // Records written since the last open2.
  long getRecordsWritten() const { return recordsWritten; }

  // ---- Data (in this order) ---------------------------------------------

  long recordLength;         // sum of the widths + 1; set by open2
  long writtenRecordLength;  // the record length as the descriptions give it
  char* recordBuffer;        // owned; record length + 1 bytes
  int overflowReported;      // 2223 has been reported (never reset)
  long expectedRecords;      // the hint given to open2
  long recordsWritten;
  long bytesInFile;          // bytes written into the current data file
  int cLocale;               // handed to every field's putValue
  char* firstDataFileName;   // owned; may be null
  KROArray<char*>* dataFileNames;  // owned with its texts; null before open2
  long dataFileCount;        // data files of the last open2, the current one included
  FILE* currentFile;         // null when no data file is open
  char* stdioBuffer;         // owned; cvStdioBufferSize bytes

 private:
  // Opens data file `path` and gives it the stdio buffer; null on failure.
  FILE* openDataFile(const char* path, long expected);
};

#endif  // KRO_DATAACCESS_KROFLATFILEOUTPUTCURSOR_H
