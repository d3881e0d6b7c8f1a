// KROPredicate: a named condition on argument fields, the building block of
// record filters (KRODisjunctiveNF), and the process-wide registry of
// predicates by name, which holds the eight built-ins:
//   "equal", "lessp"          reals: a1 = a2, a1 < a2
//   "=", "<", "<="            reals when both fields are of real data type,
//                             else the texts byte by byte (strcmp)
//   "<>", ">", ">="           the negations of "=", "<=", "<"
// Each takes two arguments. "equal", "lessp", "=", "<" and "<=" hold only
// for two valid values; the negations therefore hold when a value is
// invalid or the count is not 2. A real field meets a text field as text:
// the real's text is its value printed with "%g".
//
// The registry (cvHashTable, cvExtend) is made when the program starts and
// destroyed, with the predicates in it, when it ends. Process-wide and
// unguarded.
#ifndef KRO_DATAMODEL_KROPREDICATE_H
#define KRO_DATAMODEL_KROPREDICATE_H

#include "libdatacore/datamodel/KROExtendedFieldType.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROHashTable.h"

class KROField;

class KROPredicate {
 public:
  // Non-zero when the predicate holds for the n arguments.
  typedef int (*Function)(KROField** args, long n);

  // All fields null or 0; not registered.
  KROPredicate();
  // Registers the predicate under a copy of name: rc = 0 when the name is
  // neither null nor empty, the signature has an entry and the name is not
  // registered yet; otherwise rc = -2, no message, nothing registered, and
  // the object belongs to the caller. The signature is taken over either
  // way (array and entries).
  KROPredicate(short& rc, char* name, Function function,
               KROArray<KROExtendedFieldType*>* signature, long nbArguments);
  KROPredicate(short& rc, const char* name, Function function,
               KROArray<KROExtendedFieldType*>* signature, long nbArguments);
  KROPredicate(const KROPredicate&) = delete;
  KROPredicate& operator=(const KROPredicate&) = delete;
  // Frees the name and the signature; a registered predicate leaves its
  // place in the registry empty.
  ~KROPredicate();

  // Registers the built-ins when not done yet; the predicate of that name
  // or null (also for a null name). Borrowed.
  static KROPredicate* get(char* name);
  static KROPredicate* get(const char* name);
  // Registers the built-ins when not done yet; a new array (init value
  // null) of the registered predicates' names in registry order. The
  // caller frees the array, not the names.
  static KROArray<char*>* getPredicateNames();
  // Registers the built-ins once.
  static void predicateDeclarations();

  char* name;  // owned copy
  KROArray<KROExtendedFieldType*>* signature;  // owned, entries included
  long nbArguments;  // the count checked against the signature
  Function function;

  static KROHashTable cvHashTable;  // name -> position (10 slots, load 0.6)
  static KROArray<KROPredicate*> cvExtend;  // predicates at their positions
  static int cvPredicatesDeclared;

 private:
  void registerAs(short& rc, const char* name);
};

#endif  // KRO_DATAMODEL_KROPREDICATE_H
