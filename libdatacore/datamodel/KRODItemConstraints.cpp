/*
 * Parses item constraints from a text stream into an array of conjunctions, each an array of
 * heap-allocated atomic constraints, and frees and prints that structure. The reading constructor
 * attaches each conjunction and each finished constraint to the tree as it goes, so a failed read
 * still leaves an object that can be destroyed. The destructor and show() therefore accept a null
 * disjunction as well as a partly filled one.
 */
#include "libdatacore/datamodel/KRODItemConstraints.h"

#include <cstdio>
#include <iostream>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

KRODAtomicConstraint::KRODAtomicConstraint() : type(0), value(nullptr) {}

KRODAtomicConstraint::~KRODAtomicConstraint() { delete[] value; }

KRODItemConstraints::KRODItemConstraints() : sign(1), disjunction(nullptr) {}

KRODItemConstraints::KRODItemConstraints(short& rc, std::istream& in) : KRODItemConstraints() {
  // Set before the first read so that each early return below reports failure; the last statement
  // is the one place that sets 0.
  rc = -2;
  char plus[] = "+", minus[] = "-", equal[] = "equal";
  char* signs[] = {minus, plus};
  long signValues[] = {0, 1};
  long s = 1;
  if (!KROBuffer::checkTokens(in, 2, signs, signValues, s, -2)) return;
  sign = s == 1 ? 1 : 0;

  long d = 0;
  if (!KROField::readParameterNumber(in, d, "item-constraints")) return;
  // The arrays grow with the elements read, never with the counts.
  disjunction = new KROArray<KROArray<KRODAtomicConstraint*>*>(nullptr, 2);
  char* types[] = {equal};
  long typeValues[] = {0};
  for (long c = 0; c < d; ++c) {
    if (!KROBuffer::checkToken(in, "conjunctions", -2)) return;
    long k = 0;
    if (!KROField::readParameterNumber(in, k, "conjunctions")) return;
    // A negative count is an error here, while a negative number of conjunctions merely skips the
    // outer loop. Zero passes and leaves an empty conjunction.
    if (k < 0) {
      char count[32];
      std::snprintf(count, sizeof count, "%ld", k);
      KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2002, count,
                                        "conjunctions <number>");
      return;
    }
    // Appended while still empty: if reading one of its constraints fails, the destructor already
    // reaches the conjunction and the constraints read before.
    auto* conjunction = new KROArray<KRODAtomicConstraint*>(nullptr, 2);
    disjunction->addAsLast(conjunction);
    for (long a = 0; a < k; ++a) {
      long type = 0;
      if (!KROBuffer::checkTokens(in, 1, types, typeValues, type, -2)) return;
      char* text = nullptr;
      const short read = KROBuffer::getWholeLineTail(in, text, 1, 0);
      if (read != 0) {
        // Until an atomic constraint takes it over, the text has no owner but this function.
        delete[] text;
        return;
      }
      auto* atomic = new KRODAtomicConstraint();
      atomic->type = static_cast<int>(type);
      atomic->value = text;
      conjunction->addAsLast(atomic);
    }
  }
  rc = 0;
}

KRODItemConstraints::~KRODItemConstraints() {
  if (disjunction == nullptr) return;
  for (long c = 0; c < disjunction->numberOfElements(); ++c) {
    KROArray<KRODAtomicConstraint*>* conjunction = disjunction->get(c);
    if (conjunction == nullptr) continue;
    // Each level is freed before the array that lists it, because its pointers are reached through
    // that array.
    for (long a = 0; a < conjunction->numberOfElements(); ++a) delete conjunction->get(a);
    delete conjunction;
  }
  delete disjunction;
}

void KRODItemConstraints::show() const {
  std::ostream& out = std::cout;
  out << "ItemConstraints: \n" << (sign ? "+ or" : "- or") << '\n';
  const long d = disjunction != nullptr ? disjunction->numberOfElements() : 0;
  for (long c = 0; c < d; ++c) {
    out << "    and\n";
    const KROArray<KRODAtomicConstraint*>* conjunction = disjunction->get(c);
    const long k = conjunction != nullptr ? conjunction->numberOfElements() : 0;
    for (long a = 0; a < k; ++a) {
      const KRODAtomicConstraint* atomic = conjunction->get(a);
      if (atomic == nullptr) {
        out << '\n';
        continue;
      }
      out << "      " << (atomic->type == 0 ? "equal  " : "unknown ")
          << (atomic->value != nullptr ? atomic->value : "") << '\n';
    }
  }
  out.flush();
}
