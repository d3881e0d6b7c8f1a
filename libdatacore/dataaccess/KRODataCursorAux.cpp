#include "libdatacore/dataaccess/KRODataCursorAux.h"

#include "libdatacore/foundation/KROBuffer.h"

namespace {

char* typeKeywords[] = {const_cast<char*>("cont"), const_cast<char*>("num"),
                        const_cast<char*>("cat"), const_cast<char*>("discr-num"),
                        const_cast<char*>("bin")};
long typeValues[] = {KRO_FIELD_CONTINUOUS, KRO_FIELD_NUMERIC, KRO_FIELD_CATEGORICAL,
                     KRO_FIELD_DISCRETE_NUMERIC, KRO_FIELD_BINARY};

char* cardinalityKeywords[] = {const_cast<char*>("single"), const_cast<char*>("multiple")};
long cardinalityValues[] = {KRO_CARD_SINGLE, KRO_CARD_MULTIPLE};

}  // namespace

short KRODataCursorAux::readFieldParams(std::istream& in, KRO_FieldType& type,
                                        KRO_Cardinality& cardinality) {
  long t = 0;
  if (!KROBuffer::checkTokens(in, 5, typeKeywords, typeValues, t, -2)) return -2;
  long c = 0;
  if (!KROBuffer::checkTokens(in, 2, cardinalityKeywords, cardinalityValues, c, -2)) return -2;
  type = static_cast<KRO_FieldType>(t);
  cardinality = static_cast<KRO_Cardinality>(c);
  return 0;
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
