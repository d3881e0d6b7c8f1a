/*
 * Stores predicates in two linked structures: the hash table turns a name into a position, and the
 * array holds the object at that position. Looking up a predicate or listing the names first
 * registers the built-ins, so these calls need no setup, while constructing a predicate does not.
 * The built-in conditions come from templates over three relations that call the shared validity
 * test first, and the remaining operators negate a result.
 */
#include "libdatacore/datamodel/KROPredicate.h"

#include <cstring>

#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/kroStringUtil.h"

KROHashTable KROPredicate::cvHashTable(10, 0.6);
KROArray<KROPredicate*> KROPredicate::cvExtend(nullptr, 2);
int KROPredicate::cvPredicatesDeclared = 0;

namespace {

// Frees the registered predicates when the program ends, before the
// registry itself goes (objects of one file are destroyed in reverse
// order of definition).
struct RegistryRelease {
  ~RegistryRelease() {
    // Each slot is emptied before its object is destroyed, so the destructor finds null there
    // instead of itself and leaves the registry alone.
    for (long i = 0; i < KROPredicate::cvExtend.numberOfElements(); ++i)
      delete KROPredicate::cvExtend.replaceAtPosition(i, nullptr);
  }
} registryRelease;

}  // namespace

KROPredicate::KROPredicate() : name(nullptr), signature(nullptr), nbArguments(0), function(nullptr) {}

KROPredicate::KROPredicate(short& rc, char* n, Function f,
                           KROArray<KROExtendedFieldType*>* sig, long nargs)
    : name(nullptr), signature(sig), nbArguments(nargs), function(f) {
  registerAs(rc, n);
}

KROPredicate::KROPredicate(short& rc, const char* n, Function f,
                           KROArray<KROExtendedFieldType*>* sig, long nargs)
    : name(nullptr), signature(sig), nbArguments(nargs), function(f) {
  registerAs(rc, n);
}

void KROPredicate::registerAs(short& rc, const char* n) {
  rc = -2;
  if (n == nullptr || *n == '\0') return;
  if (signature == nullptr || signature->numberOfElements() < 1) return;
  if (cvHashTable.lookup(n) >= 0) return;
  // The name is set only after the checks pass. A rejected object keeps a null name, so its
  // destructor skips the registry.
  name = kroNewStr(n);
  cvExtend.replaceAtPosition(cvHashTable.convert(name), this);
  rc = 0;
}

KROPredicate::~KROPredicate() {
  if (name != nullptr) {
    const long id = cvHashTable.lookup(name);
    // Only the slot is cleared. The name stays in the hash table, so get gives null for it and a
    // new predicate of that name is rejected.
    if (id >= 0 && cvExtend.get(id) == this) cvExtend.replaceAtPosition(id, nullptr);
  }
  delete[] name;
  if (signature != nullptr) {
    for (long i = 0; i < signature->numberOfElements(); ++i) delete signature->get(i);
    delete signature;
  }
}

KROPredicate* KROPredicate::get(const char* n) {
  predicateDeclarations();
  if (n == nullptr) return nullptr;
  const long id = cvHashTable.lookup(n);
  return id < 0 ? nullptr : cvExtend.get(id);
}

// The cast selects the const overload; without it this function would call itself.
KROPredicate* KROPredicate::get(char* n) { return get(static_cast<const char*>(n)); }

KROArray<char*>* KROPredicate::getPredicateNames() {
  predicateDeclarations();
  const long n = cvExtend.numberOfElements();
  auto* names = new KROArray<char*>(nullptr, n);
  for (long i = 0; i < n; ++i) {
    KROPredicate* p = cvExtend.get(i);
    // Destroyed predicates leave holes, so an index in the result can differ from the registry
    // position.
    if (p != nullptr) names->addAsLast(p->name);
  }
  return names;
}

// ---------------------------------------------------------------- built-ins

namespace {

enum Relation { kEqual, kLess, kLessOrEqual };

bool twoValid(KROField** args, long n) {
  return n == 2 && args != nullptr && args[0] != nullptr && args[1] != nullptr &&
         args[0]->validity() && args[1]->validity();
}

bool holds(Relation r, double a, double b) {
  return r == kEqual ? a == b : r == kLess ? a < b : a <= b;
}

bool holds(Relation r, int cmp) { return r == kEqual ? cmp == 0 : r == kLess ? cmp < 0 : cmp <= 0; }

// "equal" and "lessp": the real values.
template <Relation r>
int realRelation(KROField** args, long n) {
  if (!twoValid(args, n)) return 0;
  return holds(r, args[0]->getRealValue(), args[1]->getRealValue()) ? 1 : 0;
}

const char* textOf(const KROField* f) {
  const char* text = f->getStringValue();
  return text != nullptr ? text : "";
}

// "=", "<" and "<=": reals when both fields are of real data type, else
// the texts.
template <Relation r>
int valueRelation(KROField** args, long n) {
  if (!twoValid(args, n)) return 0;
  const KROField* a = args[0];
  const KROField* b = args[1];
  if (KROGeneralField::fieldTypeToDataType(a->fieldType) == KRO_DATA_REAL &&
      KROGeneralField::fieldTypeToDataType(b->fieldType) == KRO_DATA_REAL)
    return holds(r, a->getRealValue(), b->getRealValue()) ? 1 : 0;
  // A real field 10 against a text "9" gives strcmp("10", "9") < 0, so "<" holds although 10 is
  // the larger number. Two fields of real data type never get here, which matters because numeric
  // fields print their text into one shared buffer.
  return holds(r, std::strcmp(textOf(a), textOf(b))) ? 1 : 0;
}

// The result is negated, not the operator: if a real value is NaN, "<=" fails and ">" therefore
// holds.
template <Relation r>
int notValueRelation(KROField** args, long n) {
  return valueRelation<r>(args, n) ? 0 : 1;
}

const struct {
  const char* name;
  KROPredicate::Function function;
  KRO_FieldDataType type;
} kBuiltIns[] = {
    {"equal", realRelation<kEqual>, KRO_DATA_REAL},
    {"lessp", realRelation<kLess>, KRO_DATA_REAL},
    {"=", valueRelation<kEqual>, KRO_DATA_OTHER},
    {"<>", notValueRelation<kEqual>, KRO_DATA_OTHER},
    {"<", valueRelation<kLess>, KRO_DATA_OTHER},
    {"<=", valueRelation<kLessOrEqual>, KRO_DATA_OTHER},
    {">", notValueRelation<kLessOrEqual>, KRO_DATA_OTHER},
    {">=", notValueRelation<kLess>, KRO_DATA_OTHER},
};

}  // namespace

void KROPredicate::predicateDeclarations() {
  if (cvPredicatesDeclared != 0) return;
  // Set before the loop, so registration is tried once even if an entry fails.
  cvPredicatesDeclared = 1;
  for (const auto& b : kBuiltIns) {
    short rc = 0;
    auto* p = new KROPredicate(rc, b.name, b.function,
                               KROExtendedFieldType::signature(KRO_CARD_SINGLE, b.type), 2);
    // A failure means the name was taken by a predicate constructed earlier. That one stays, and
    // the built-in is freed with its signature.
    if (rc != 0) delete p;
  }
}
