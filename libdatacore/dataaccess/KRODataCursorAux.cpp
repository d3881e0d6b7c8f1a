/*
 * Turns the keyword text of a data source into a cursor object, reading strictly forward and
 * stopping at the first negative code. createDataSourceInput drives it: name, source part (from
 * the stream itself or from a second file at a byte offset), computed fields, record filter.
 * createDataSourceInput2 picks the cursor class, whose constructor reads its own part. The source
 * must exist before the later items, since terms and filter are read against it.
 */
#include "libdatacore/dataaccess/KRODataCursorAux.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "libdatacore/dataaccess/KROFlatFileDataCursor.h"
#include "libdatacore/dataaccess/KROMatrixDataCursor.h"
#include "libdatacore/dataaccess/KROPipeDataCursor.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/datamodel/KRORecordFilter.h"
#include "libdatacore/datamodel/KROTerm.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

// Paired by index with typeValues: "discr-num" at index 3 gives KRO_FIELD_DISCRETE_NUMERIC. The
// callers pass the length as a literal (5 here), so a new keyword needs changes in both arrays and
// in the call.
char* typeKeywords[] = {const_cast<char*>("cont"), const_cast<char*>("num"),
                        const_cast<char*>("cat"), const_cast<char*>("discr-num"),
                        const_cast<char*>("bin")};
long typeValues[] = {KRO_FIELD_CONTINUOUS, KRO_FIELD_NUMERIC, KRO_FIELD_CATEGORICAL,
                     KRO_FIELD_DISCRETE_NUMERIC, KRO_FIELD_BINARY};

char* cardinalityKeywords[] = {const_cast<char*>("single"), const_cast<char*>("multiple")};
long cardinalityValues[] = {KRO_CARD_SINGLE, KRO_CARD_MULTIPLE};

char* kindKeywords[] = {const_cast<char*>("ZUVFILE"), const_cast<char*>("PIPE"),
                        const_cast<char*>("MATRIX")};
// These numbers are the case labels in createDataSourceInput2; MATRIX, 2, is taken by the default
// branch.
long kindValues[] = {0, 1, 2};

// The byte offset at the head of an output parameter file: a decimal
// number of 0 or more that fits a long; else 2002 and false.
bool readByteOffset(std::istream& in, long& offset) {
  const char* token = KROBuffer::nextToken(in);
  // Digits must fill the whole token: "12a" spans 2 of 3 characters and is refused, and so is
  // "-5", which strtol alone would accept.
  bool ok = *token != '\0' && std::strspn(token, "0123456789") == std::strlen(token);
  if (ok) {
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    offset = std::strtol(token, nullptr, 10);
    ok = errno != ERANGE;
  }
  if (!ok) {
    KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2002, token,
                                      "output-parameter-file <byte offset>");
  }
  return ok;
}

// Reads one computed-field entry after its name and hands the field over
// to the source.
template <class T, class F>
short readComputedField(std::istream& in, const char* name, KRO_FieldType type,
                        KRO_Cardinality cardinality, KRODataSourceInput* source) {
  KROTerm<T>* term = nullptr;
  const short termRc = KROTerm<T>::readTerm(in, name, type, cardinality, source, term);
  if (termRc < 0) return termRc;
  short rc = 0;
  // The constructor reports through rc, so a field that failed still exists and has to be deleted
  // here.
  F* field = new F(rc, in, name, type, term);  // takes the term over
  if (rc < 0) {
    delete field;
    return rc;
  }
  field->cardinality = cardinality;
  source->adoptComputedField(field);
  // A nonzero code of the field hides the one of its term; the term's is returned only when the
  // field gave 0.
  return rc != 0 ? rc : termRc;
}

}  // namespace

short KRODataCursorAux::createDataSourceInput(std::istream& in, KRODataSourceInput*& source,
                                              KRO_CursorType type) {
  source = nullptr;
  std::unique_ptr<char[]> name;
  if (!readLine(in, name)) return -2;

  short rc = 0;
  if (KROBuffer::checkOptionalToken(in, "output-parameter-file")) {
    std::unique_ptr<char[]> path;
    if (!readLine(in, path)) return -2;
    std::ifstream file(path.get());
    if (!file.is_open()) {
      return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2087, path.get());
    }
    // The tokenizer's one token of pushback belongs to one stream: nothing
    // pushed back before goes into the file, nothing pushed back in the
    // file comes out of it.
    KROBuffer::cvTokenInAuxBuffer = 0;
    long offset = 0;
    if (!readByteOffset(file, offset)) return -2;
    // The offset counts from the start of the file, not from the end of the token just read.
    file.seekg(offset);
    rc = createDataSourceInput2(file, name.get(), source, type);
    KROBuffer::cvTokenInAuxBuffer = 0;
  } else {
    rc = createDataSourceInput2(in, name.get(), source, type);
  }
  // The source is not deleted on this or any later failure; it stays with the caller through the
  // reference.
  if (rc < 0) return rc;

  if (!KROBuffer::checkToken(in, "computed-fields", -2)) return -2;
  long n = 0;
  if (!KROField::readParameterNumber(in, n, "computed-fields")) return -2;
  for (long i = 0; i < n; ++i) {
    std::unique_ptr<char[]> fieldName;
    if (!readLine(in, fieldName)) return -2;
    KRO_FieldType fieldType = KRO_FIELD_UNCLASSIFIED;
    KRO_Cardinality cardinality = KRO_CARD_SINGLE;
    const short typeRc = readFieldParams(in, fieldType, cardinality);
    if (typeRc < 0) return typeRc;
    // The data type of the field type picks the value type of the term and the field class
    // together: double with KRONumericField, char* with KROCategoricalField.
    const short fieldRc =
        KROGeneralField::fieldTypeToDataType(fieldType) == KRO_DATA_REAL
            ? readComputedField<double, KRONumericField>(in, fieldName.get(), fieldType,
                                                          cardinality, source)
            : readComputedField<char*, KROCategoricalField>(in, fieldName.get(), fieldType,
                                                             cardinality, source);
    if (fieldRc < 0) return fieldRc;
  }

  if (!KROBuffer::checkToken(in, "record-filter-disjunctions", -2)) return -2;
  if (!KROField::readParameterNumber(in, n, "record-filter-disjunctions")) return -2;
  KRORecordFilter* filter = nullptr;
  // Starts afresh, so the code returned at the end is that of the filter, or 0 when the count is
  // below 1.
  rc = 0;
  if (n >= 1) {
    filter = new KRORecordFilter(rc, n, in, source);
    if (rc < 0) {
      delete filter;
      return rc;
    }
  }
  // Frees a filter the source already holds before replacing it; a count of 0 leaves the source
  // with none.
  delete source->recordFilter;
  source->recordFilter = filter;
  return rc;
}

short KRODataCursorAux::createDataSourceInput2(std::istream& in, const char* name,
                                               KRODataSourceInput*& source, KRO_CursorType type) {
  source = nullptr;
  if (!KROBuffer::checkToken(in, "datatype", -2)) return -2;
  long kind = -1;
  if (!KROBuffer::checkTokens(in, 3, kindKeywords, kindValues, kind, -2)) return -2;
  short rc = 0;
  switch (kind) {
    case 0:
      source = new KROFlatFileDataCursor(rc, in, name, type, nullptr, 0);
      break;
    case 1:
      source = new KROPipeDataCursor(rc, in, name, KRO_CURSOR_AUXILIARY);
      break;
    default:
      source = new KROMatrixDataCursor(rc, in, name, type);
      break;
  }
  return rc;
}

short KRODataCursorAux::readFieldParams(std::istream& in, KRO_FieldType& type,
                                        KRO_Cardinality& cardinality) {
  // Both keywords go into locals first, so a bad cardinality after a good type changes neither
  // result. "cat multiple" gives 0 and 1.
  long t = 0;
  if (!KROBuffer::checkTokens(in, 5, typeKeywords, typeValues, t, -2)) return -2;
  long c = 0;
  if (!KROBuffer::checkTokens(in, 2, cardinalityKeywords, cardinalityValues, c, -2)) return -2;
  type = static_cast<KRO_FieldType>(t);
  cardinality = static_cast<KRO_Cardinality>(c);
  return 0;
}

bool KRODataCursorAux::readLine(std::istream& in, std::unique_ptr<char[]>& line) {
  char* text = nullptr;
  const short rc = KROBuffer::getLine(in, text, 1, 1);
  // Takes the text over before rc is looked at, so it is freed on failure too.
  line.reset(text);
  return rc == 0;
}

const char* KRODataCursorAux::fieldTypeKeyword(int type) {
  switch (type) {
    case KRO_FIELD_CATEGORICAL: return "cat";
    case KRO_FIELD_CONTINUOUS: return "cont";
    case KRO_FIELD_DISCRETE_NUMERIC: return "discr-num";
    case KRO_FIELD_NUMERIC: return "num";
    case KRO_FIELD_BINARY: return "bin";
    default: return nullptr;
  }
}

short kroReadFieldParams(std::istream& in, KRO_FieldType& type, KRO_Cardinality& cardinality) {
  return KRODataCursorAux::readFieldParams(in, type, cardinality);
}
