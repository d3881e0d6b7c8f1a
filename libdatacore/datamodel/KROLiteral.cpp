/*
 * Builds a literal from its text in the order of the format: sign, predicate, count, argument
 * lines, then the signature check over all of them. A step that fails sets rc and ends the reading
 * there. The delegated default constructor has already set every member to 0, so the destructor
 * can run on a literal that was only partly read.
 */
#include "libdatacore/datamodel/KROLiteral.h"

#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/datamodel/KROExtendedFieldType.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/kroStringUtil.h"

KROLiteral::KROLiteral() : positive(0), function(nullptr), arguments(nullptr), nbArguments(0) {}

KROLiteral::KROLiteral(int sign, KROPredicate::Function f, KROField** args, long n)
    : positive(sign), function(f), arguments(args), nbArguments(n) {}

KROLiteral::KROLiteral(short& rc, std::istream& in, KRODataInput* input,
                       KROArray<KROField*>*& constants)
    : KROLiteral() {
  KROMsg* msg = KROMsg::getInstance();
  static char minus[] = "-";
  static char plus[] = "+";
  char* signs[] = {minus, plus};
  long values[] = {0, 1};
  long sign = 0;
  if (!KROBuffer::checkTokens(in, 2, signs, values, sign, -2)) {
    rc = -2;
    return;
  }
  positive = static_cast<int>(sign);

  char* name = nullptr;
  KROBuffer::readToken(in, name);
  const std::string predicateName = name;
  delete[] name;
  KROPredicate* predicate = KROPredicate::get(predicateName.c_str());
  if (predicate == nullptr) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2066, predicateName.c_str());
    return;
  }
  // The literal keeps only the function pointer; the signature is needed once more, for the check
  // at the end.
  function = predicate->function;

  // The count is a token of its own, taken as a whole.
  const std::string count = KROBuffer::nextToken(in);
  int ok = 0;
  const long n = kroStringToInteger(count.c_str(), ok);
  if (!ok) {
    rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2002, count.c_str(),
                         (predicateName + " <number>").c_str());
    return;
  }
  if (n < 0) {
    rc = -2;
    return;
  }

  // The array grows with the lines read, not with the count.
  std::vector<KROField*> fields;
  rc = 0;
  for (long i = 0; i < n && rc == 0; ++i) {
    char* line = nullptr;
    KROBuffer::getLine(in, line, 1, 1);
    KROField* field = nullptr;
    if (kroGetArgumentField(input, line, constants, field)) {
      fields.push_back(field);
    } else {
      const char* source = kroDataInputName(input);
      // The type character is left out of the message: "Fcolour" is reported as "colour".
      rc = msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2009, source != nullptr ? source : "",
                           line[0] != '\0' ? line + 1 : line);
    }
    delete[] line;
  }
  // Done before rc is tested, so after a failing line the array and its count still agree: with n
  // = 3 and a bad second line, one argument is kept.
  nbArguments = static_cast<long>(fields.size());
  if (nbArguments > 0) {
    arguments = new KROField*[fields.size()];
    for (long i = 0; i < nbArguments; ++i) arguments[i] = fields[static_cast<size_t>(i)];
  }
  if (rc != 0) return;
  // The check comes last because it needs the complete argument array; its code becomes the result
  // of the reading.
  rc = KROExtendedFieldType::checkSignature(predicateName.c_str(), arguments, nbArguments,
                                            predicate->signature, predicate->nbArguments);
}

// Fields belong to the record source or to the caller's constants, so only the array goes.
KROLiteral::~KROLiteral() { delete[] arguments; }
