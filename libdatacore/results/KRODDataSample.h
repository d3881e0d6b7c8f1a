// KRODDataSample: records of a mining run (all of them or a sample its
// caller picks) kept as a data-sample section at the end of a legacy result
// file, and read back from there as a record source or two matrices.
//
// A section, appended behind the result text (numbers in the "C" form):
//
//   KRO-DATA-SAMPLE-RESULT 2.0
//   Sample of the run       the sample name (an empty line without one)
//   7611                    the title kind: a catalog message number
//   2                       title lines, then each as it is
//   first argument
//   second argument
//   0                       the charting type
//   0                       charting lines, then each as it is
//   datatype ZUVFILE        the description of the records:
//   file-offset 16          the first record's line minus the offset base
//   max-nb-records 3
//   datafiles 1
//   this file
//   recllen 16
//   datafields 2 ...
//   25 Berlin               the records, one fixed-width line each
//
// The header's offsets line lists, relative to the offset base, the line on
// which each section begins:
//   KRO-DATA-SAMPLE-OFFSETS 45 80 0<blanks up to 225 characters>
//
// Writing: construct with a name and the result file, optionally setTitle
// and setChartingInfo, initialize with the fields, putRecord per record,
// close. The records go to a flat-file output cursor writing a temporary
// file (removed when the process ends); close writes a new result file
// through an atomic replacement: the old file with the new offset on its
// offsets line, the section and every data file of the capture. Reading:
// loadDataSamples or the reading constructor, then getTableAsMatrix or the
// field getters.
//
// The object owns its texts, lists and both cursors. Not for sharing
// between threads: reading uses the process-wide token reader and leaves
// the process's numeric locale at "C".
#ifndef KRO_RESULTS_KRODDATASAMPLE_H
#define KRO_RESULTS_KRODDATASAMPLE_H

#include <fstream>

#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROMatrix0.h"
#include "libdatacore/results/KRODResult.h"
#include "libdatacore/results/KRO_ChartingType.h"

class KROField;
class KRONumericField;
class KROCategoricalField;
class KROFlatFileDataCursor;
class KROFlatFileOutputCursor;

class KRODDataSample : public KRODResult {
 public:
  // Result type 27, everything null or 0.
  KRODDataSample();
  // A sample to be written to resultFile; name is copied (null stays
  // null). Installs the message facility's out-of-memory handler. rc is 0,
  // or -2 with 2024 when resultFile is null or empty.
  KRODDataSample(short& rc, const char* name, const char* resultFile);
  // Reads the section that starts on line offset + offsetBase of in, which
  // is the open result file `file`. The records are always read from
  // `file` itself, whatever data files the section names. rc is 0, or -2:
  // 2024 without a file name (nothing is read), 2038 when the line cannot
  // be reached or a line of the section is missing, 2001 when a keyword is
  // missing, or the reader cursor's code. Leaves the process's numeric
  // locale at "C".
  KRODDataSample(short& rc, std::ifstream& in, long offset, long offsetBase, const char* file);
  // Frees texts, lists and both cursors; data files the capture rolled over
  // into are removed (the first one goes when the process ends).
  ~KRODDataSample() override;

  // The title kind and copies of the lines (null or empty: no list). 0.
  short setTitle(long kind, const KROArray<const char*>* lines);
  // Catalog message `title kind` formatted with the first five title lines
  // (null beyond the list); the facility's current text, valid until the
  // next message is formatted.
  const char* getTitle();
  // As setTitle for the charting type and lines. 0.
  short setChartingInfo(KRO_ChartingType type, const KROArray<const char*>* lines);
  // The type and the sample's own list (borrowed; may be null).
  void getChartingInfo(KRO_ChartingType& type, const KROArray<char*>*& lines) const;

  // Starts a capture of the fields' values (fields are borrowed and must
  // outlive the capture). 0, or the first negative code: 2024 without a
  // result file, the output cursor's codes.
  short initialize(KROArray<KROField*>* fields);
  // Writes the fields' current values as one record: 1 when written, 0
  // when not (also before initialize).
  short putRecord();
  // Appends the section to the result file and registers its offset in
  // the header. 0 (or the output cursor's warning) when the result file
  // now holds it; otherwise the file is byte for byte as it was and the
  // code is negative: 2180 without initialize, 2181 when the offsets line
  // is full, 2000 when a data file cannot be read, 2023 when the new file
  // cannot be written, or the header reader's and the cursor's codes.
  short close();

  // Reads every section of the result file, in offset order, appending
  // the new samples (owned by the caller) to samples after emptying it
  // (what it held is not deleted). 0; 2024, 2038, or the failing
  // section's code (the samples read before it stay).
  static short loadDataSamples(const char* file, KROArray<KRODDataSample*>& samples);

  // New lists of the read sample's fields (the caller owns the lists, not
  // the fields); null without a reader cursor.
  KROArray<KROCategoricalField*>* getCategoricalFields();
  KROArray<KRONumericField*>* getNumericFields();
  // The records of a read sample: a row per record, a column per
  // categorical field (new texts; null for a missing value) and per
  // numeric field. Each matrix is null when there is no field of its kind.
  // The caller owns both matrices and the texts. 0, or -2: 2123 for a
  // sample that was not read, 2124 when it holds no record, the cursor's
  // codes.
  short getTableAsMatrix(KROMatrix0<char*>*& texts, KROMatrix0<double>*& reals);

  // ---- members after the result part, in this order -------------------------
  long titleKind;
  KROArray<char*>* titleLines;     // owned with its texts; may be null
  KRO_ChartingType chartingType;
  KROArray<char*>* chartingLines;  // owned with its texts; may be null
  char* sampleName;                // owned; may be null
  KROFlatFileDataCursor* readerCursor;    // owned; made by the reading constructor
  KROFlatFileOutputCursor* outputCursor;  // owned; made by initialize

 private:
  short readSection(std::ifstream& in, long offset, long offsetBase, const char* file);
  // Removes the data files after the first one of the output cursor.
  void removeRollOverFiles();
};

#endif  // KRO_RESULTS_KRODDATASAMPLE_H
