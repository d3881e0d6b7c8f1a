// KRODataCursorAux: the reader of the data-cursor description, the keyword
// text that names a data source and lays out its records. A description,
// in reading order:
//   PEOPLE                      the source's name (a line)
//   output-parameter-file       optional: the kind and the source part are
//   /runs/1/out.par             read from this file instead (below)
//   datatype ZUVFILE            ZUVFILE (flat files), PIPE (a command's
//   datafiles 1                 output) or MATRIX (a table in the text);
//   /data/people.txt            then the source part, read by the cursor
//   recllen 16                  (KROFlatFileDataCursor, KROPipeDataCursor,
//   datafields 2                KROMatrixDataCursor)
//   AGE
//   cont single 1 1 3
//   CITY
//   cat single 1 4 15
//   computed-fields 1           then per computed field: its name, type
//   AGE1                        and cardinality, its term (KROTerm.h) and
//   cont single                 its field parameter text
//   function
//   sum
//   2
//   FAGE
//   Cnum 1
//   record-filter-disjunctions 1    then the record filter's conjunctions
//   conjunctions 1                  (KRODisjunctiveNF); 0 for none
//   + > 2
//   FAGE
//   Cnum 25
//
// The file named by "output-parameter-file" begins with the byte offset in
// that file at which its "datatype" line begins, as the output parameter
// file of a flat output cursor does; the name, the computed fields and the
// record filter still come from the description itself.
//
// Keywords are case-sensitive. A field entry is declared by its type
// keyword followed by its cardinality keyword; type keywords, in the order
// they are tried, and their KRO_FieldType:
//   cont 1   num 4   cat 0   discr-num 2   bin 5
// Cardinality keywords: single 0, multiple 1.
#ifndef KRO_DATAACCESS_KRODATACURSORAUX_H
#define KRO_DATAACCESS_KRODATACURSORAUX_H

#include <istream>
#include <memory>

#include "libdatacore/dataaccess/KRO_CursorType.h"
#include "libdatacore/datamodel/KRO_FieldType.h"

class KRODataSourceInput;

class KRODataCursorAux {
 public:
  KRODataCursorAux() = delete;

  // Reads a whole description and creates its source, which is handed back
  // through source as soon as the source part has been read (null before)
  // and belongs to the caller, also when a later item fails. The computed
  // fields it reads are handed over to the source, which deletes them. 0,
  // or the code of the first failure, where the reading stops:
  //   -2    the input ends where a line is due (warning 2006)
  //   2087  the file named by "output-parameter-file" cannot be opened
  //   2002  that file does not begin with a byte offset; a count of
  //         "computed-fields" or "record-filter-disjunctions" that is not
  //         a number
  //   2001  "computed-fields" or "record-filter-disjunctions" missing
  //   the codes of createDataSourceInput2, of readFieldParams, of the
  //   terms (KROTerm::readTerm), of the fields' parameter readers and of
  //   the record filter
  static short createDataSourceInput(std::istream& in, KRODataSourceInput*& source,
                                     KRO_CursorType type);
  // Reads "datatype", the kind and the source part, and creates the source
  // named name (copied by the source): the cursor's constructor's code.
  // "PIPE" always makes a cursor of type 1. An unknown kind gives 2002, -2
  // and no source.
  static short createDataSourceInput2(std::istream& in, const char* name,
                                      KRODataSourceInput*& source, KRO_CursorType type);

  // Reads a type keyword, then a cardinality keyword. An unknown token gets
  // error 2002 with the token and the valid keywords ("cont, num, cat,
  // discr-num, bin" or "single, multiple"), and -2 is returned without
  // reading further; type and cardinality then keep what they held.
  static short readFieldParams(std::istream& in, KRO_FieldType& type,
                               KRO_Cardinality& cardinality);

  // Reads a line item of a description: a whole line with the blanks
  // around it cut, empty lines skipped, a pushed-back token first. True
  // with the text in line; false at the end of input (warning 2006 from the
  // tokenizer), line then holding "".
  static bool readLine(std::istream& in, std::unique_ptr<char[]>& line);

  // The keyword of a field type in a description: "cat" 0, "cont" 1,
  // "discr-num" 2, "num" 4, "bin" 5; null for any other value (3 has none).
  static const char* fieldTypeKeyword(int type);
};

// The same as KRODataCursorAux::readFieldParams.
short kroReadFieldParams(std::istream& in, KRO_FieldType& type, KRO_Cardinality& cardinality);

#endif  // KRO_DATAACCESS_KRODATACURSORAUX_H
