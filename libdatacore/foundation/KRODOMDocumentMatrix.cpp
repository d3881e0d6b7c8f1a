// The Matrix element readers of KRODOMDocument: they read into a matrix the
// caller made, so that its class fixes symmetry and dimensions.

#include "libdatacore/foundation/KRODOMDocument.h"
#include "libdatacore/foundation/KRODNonSymmMatrix.h"
#include "libdatacore/foundation/KRODSymmMatrix.h"

short KRODOMDocument::getContentMatrix(const DOM_Node& node, KRODSymmMatrix<long>*& matrix) const {
  return matrix ? matrix->loadXML(*this, node) : -2;
}

short KRODOMDocument::getContentMatrix(const DOM_Node& node, KRODNonSymmMatrix<long>*& matrix) const {
  return matrix ? matrix->loadXML(*this, node) : -2;
}

short KRODOMDocument::getContentMatrix(const DOM_Node& node, KRODSymmMatrix<double>*& matrix) const {
  return matrix ? matrix->loadXML(*this, node) : -2;
}

short KRODOMDocument::getContentMatrix(const DOM_Node& node, KRODNonSymmMatrix<double>*& matrix) const {
  return matrix ? matrix->loadXML(*this, node) : -2;
}
