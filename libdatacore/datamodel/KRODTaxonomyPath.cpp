/*
 * Reads a chain of categorical fields with their level numbers over an auxiliary data source and
 * keeps the two in parallel arrays. The data source has to be created first, because each field
 * name is looked up in it. A failed read keeps the entries accepted so far, which the destructor
 * frees like a complete path.
 */
#include "libdatacore/datamodel/KRODTaxonomyPath.h"

#include <memory>

#include "libdatacore/dataaccess/KRODataCursorAux.h"
#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

KRODTaxonomyPath::KRODTaxonomyPath() : dataInput(nullptr), pathFields(nullptr), levels(nullptr) {}

KRODTaxonomyPath::KRODTaxonomyPath(short& rc, std::istream& in) : KRODTaxonomyPath() {
  KRODataSourceInput* source = nullptr;
  rc = KRODataCursorAux::createDataSourceInput(in, source, KRO_CURSOR_AUXILIARY);
  dataInput = source;
  if (rc < 0) return;
  rc = -2;
  const char* keyword = "taxonomy-path-fields";
  if (!KROBuffer::checkToken(in, keyword, -2)) return;
  long n = 0;
  if (!KROField::readParameterNumber(in, n, keyword)) return;
  // The arrays grow with the entries read, never with the count.
  pathFields = new KROArray<KROCategoricalField*>(nullptr, 2);
  levels = new KROArray<long>(0, 2);
  std::unique_ptr<char[]> line;
  // A count of zero or less leaves two empty arrays and still succeeds.
  for (long i = 0; i < n; ++i) {
    long level = 0;
    if (!KROField::readParameterNumber(in, level, keyword)) return;
    if (!KRODataCursorAux::readLine(in, line)) return;
    KROCategoricalField* field = nullptr;
    if (!dataInput->getDiscreteNonNumericField(line.get(), field)) {
      rc = KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2032,
                                             dataInput->name != nullptr ? dataInput->name : "",
                                             line.get());
      return;
    }
    // Both appends wait until level and field are read, so the arrays stay equally long on
    // failure: if the second of two names is unknown, each holds one entry.
    pathFields->addAsLast(field);
    levels->addAsLast(level);
  }
  rc = 0;
}

KRODTaxonomyPath::~KRODTaxonomyPath() {
  // Frees the array alone; the fields it points to belong to dataInput.
  delete pathFields;
  delete levels;
  delete dataInput;
}
