/*
 * Reads an OR of ANDs of literals from text and evaluates it, stopping as soon as the outcome is
 * known. The reading constructor collects the literals in vectors and then copies them into the
 * raw arrays that eval and the destructor walk with nbConjunctions and nbLiterals as bounds. eval
 * calls the literal functions anew each time, so its result follows the values the argument fields
 * hold at that moment.
 */
#include "libdatacore/datamodel/KRODisjunctiveNF.h"

#include <string>
#include <vector>

#include "libdatacore/datamodel/KROLiteral.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

KRODisjunctiveNF::KRODisjunctiveNF() : literals(nullptr), nbLiterals(nullptr), nbConjunctions(0) {}

KRODisjunctiveNF::KRODisjunctiveNF(short& rc, long k, std::istream& in, KRODataInput* input,
                                   KROArray<KROField*>*& constants)
    : KRODisjunctiveNF() {
  rc = 0;
  if (k < 1) {
    rc = -2;
    return;
  }
  // The arrays grow with what is read, not with the counts.
  std::vector<std::vector<KROLiteral*>> read;
  for (long c = 0; c < k && rc == 0; ++c) {
    if (!KROBuffer::checkToken(in, "conjunctions", -2)) {
      rc = -2;
      break;
    }
    const std::string count = KROBuffer::nextToken(in);
    int ok = 0;
    const long m = kroStringToInteger(count.c_str(), ok);
    if (!ok) {
      rc = KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, 2002, count.c_str(),
                                             "conjunctions <number>");
      break;
    }
    if (m < 0) {
      rc = -2;
      break;
    }
    // The conjunction is entered before its literals are read, so after a failing literal the
    // earlier ones still reach the arrays and are freed by the destructor.
    read.emplace_back();
    for (long j = 0; j < m; ++j) {
      short literalRc = 0;
      auto* literal = new KROLiteral(literalRc, in, input, constants);
      if (literalRc < 0) {
        delete literal;
        rc = literalRc;
        break;
      }
      read.back().push_back(literal);
    }
  }

  nbConjunctions = static_cast<long>(read.size());
  // The arrays stay null here, which the destructor accepts.
  if (nbConjunctions == 0) return;
  literals = new KROLiteral**[read.size()];
  nbLiterals = new long[read.size()];
  for (size_t c = 0; c < read.size(); ++c) {
    nbLiterals[c] = static_cast<long>(read[c].size());
    literals[c] = new KROLiteral*[read[c].size()];
    for (size_t j = 0; j < read[c].size(); ++j) literals[c][j] = read[c][j];
  }
}

KRODisjunctiveNF::~KRODisjunctiveNF() {
  for (long c = 0; c < nbConjunctions; ++c) {
    for (long j = 0; j < nbLiterals[c]; ++j) delete literals[c][j];
    delete[] literals[c];
  }
  delete[] literals;
  delete[] nbLiterals;
}

int KRODisjunctiveNF::eval() {
  if (nbConjunctions == 0) return 1;
  for (long c = 0; c < nbConjunctions; ++c) {
    bool all = true;
    for (long j = 0; j < nbLiterals[c] && all; ++j) {
      const KROLiteral* l = literals[c][j];
      // A literal without a function counts as value 0: it fails when positive and holds when
      // negated.
      const int value = l->function != nullptr ? l->function(l->arguments, l->nbArguments) : 0;
      all = l->positive ? value != 0 : value == 0;
    }
    if (all) return 1;
  }
  return 0;
}
