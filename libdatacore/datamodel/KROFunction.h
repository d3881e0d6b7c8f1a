// KROFunction<T>: a computed-field function with a real (T = double) or a
// text (T = char*) result, and the two process-wide registries that hold
// them by name: the built-ins below, declared on the first get, and the
// functions of the user-function library (kroUserFunctions.h).
//
// Calling convention of every function, driven by the record source that
// owns the computed field:
//   state 0 declare   the source was opened: set width (the result width in
//                     characters; it arrives as the term's current width, 0
//                     for a new term) and allocate state into stateData
//   state 1 evaluate  a record was read: compute result
//   state 2 undo      the record just evaluated was rejected by the record
//                     filter (sent to stateful functions only)
//   state 3 reset     the source was rewound
//   state 4 free      the source was closed: free the state
// The return value is the validity of the result in state 1; in the other
// states it becomes the field's validity until the next evaluation.
// stateData is a slot the term keeps for its function (null at start).
//
// Text built-ins allocate their result buffer in state 0 (width + 1 bytes)
// and free it in state 4 (result null). They never write more than the
// width declared in state 0, even when the argument fields have grown
// since: a longer text is cut at that width.
//
// Registries: cvHashTable maps names to positions, cvExtend holds the
// function at its position. Both live until the process ends, and so do
// the registered functions, whose objects are never freed. Process-wide
// and unguarded: registration and lookups happen in one thread.
#ifndef KRO_DATAMODEL_KROFUNCTION_H
#define KRO_DATAMODEL_KROFUNCTION_H

#include "libdatacore/datamodel/KROExtendedFieldType.h"
#include "libdatacore/datamodel/KRO_ComputationState.h"
#include "libdatacore/foundation/KROArray.h"
#include "libdatacore/foundation/KROHashTable.h"

class KROField;

template <class T>
class KROFunction {
 public:
  typedef int (*Function)(KROField** args, long n, KRO_ComputationState state, T& result,
                          long& width, void*& stateData);

  // Registers the function under a copy of name. rc = 0, or the severity
  // (-2) of the message reported, and the function is not registered:
  //   2167  null or empty name
  //   2164  nbArguments < 0
  //   2165  no signature, or one without a non-null entry
  //   2166  the name is registered already
  // The object takes over signature (array and entries) either way; an
  // object whose registration failed belongs to the caller, who deletes it.
  // nbArguments 0 admits any count; stateless 1 marks a function without
  // state between records; reserved is kept (negative as 0) and not used.
  KROFunction(short& rc, char* name, Function function,
              KROArray<KROExtendedFieldType*>* signature, long nbArguments, int stateless,
              long reserved);
  KROFunction(short& rc, const char* name, Function function,
              KROArray<KROExtendedFieldType*>* signature, long nbArguments, int stateless,
              long reserved);
  KROFunction(const KROFunction&) = delete;
  KROFunction& operator=(const KROFunction&) = delete;
  // Frees the name and the signature with its entries. Only for objects
  // that were not registered.
  ~KROFunction();

  // Declares the built-ins when that has not happened, then the function
  // registered under name, or null (also for a null name). Borrowed.
  static KROFunction<T>* get(char* name);
  static KROFunction<T>* get(const char* name);

  // Registers the built-ins of this registry in table order, once; a
  // built-in whose registration fails stays out, the others are still
  // declared. Then, once per process, the built-ins of the other registry
  // are declared too and the user-function library is loaded
  // (kroLookForUserFunctions), so that user functions come after all
  // built-ins.
  static void functionDeclarations();

  char* name;  // owned copy
  KROArray<KROExtendedFieldType*>* signature;  // owned, entries included
  long nbArguments;  // required argument count; 0 = any count
  int stateless;
  long reserved;
  Function function;

  // Name -> position in cvExtend (10 slots, load 0.6).
  static KROHashTable& cvHashTable;
  // The registered functions at their positions (init value null).
  static KROArray<KROFunction<T>*>& cvExtend;
  // 1 once the built-ins of this registry are declared.
  static int cvFunctionsDeclared;

 private:
  void registerAs(short& rc, const char* name);
};

extern template class KROFunction<double>;
extern template class KROFunction<char*>;

// Convert s in place byte by byte with toupper / tolower; null does nothing.
void kroStrToUpper(char* s);
void kroStrToLower(char* s);

// Checks for debugging user functions; no built-in calls them.
// 1 when n equals expected and args and every argument are non-null.
int kroCompFieldDebug(long expected, KROField** args, long n);
// 1 for the states 2, 3 and 4 (those that neither declare nor evaluate).
int kroCompFieldDebugNonIE(KRO_ComputationState s);

#endif  // KRO_DATAMODEL_KROFUNCTION_H
