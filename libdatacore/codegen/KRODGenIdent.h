// KRODGenIdent: an identifier of generated code. It keeps the name it was
// made from, an optional scope and its id: the name turned into a valid
// identifier by makeId. The writer writes the scope (where its language
// has one) and the id.
//
// The scope pointer is borrowed: it must outlive the identifier. Writers
// compare it by address with their own scope. Copies copy name and id.
#ifndef KRO_CODEGEN_KRODGENIDENT_H
#define KRO_CODEGEN_KRODGENIDENT_H

#include "libdatacore/codegen/KRODGenExpr.h"
#include "libdatacore/codegen/KRODUStdString.h"

class KRODGenIdent : public KRODGenExpr {
 public:
  // Empty name and id, no scope.
  KRODGenIdent();
  // A null name gives an empty name and an empty id.
  explicit KRODGenIdent(const char* name);
  KRODGenIdent(const char* scope, const char* name);
  KRODGenIdent(const KRODGenIdent& other);
  KRODGenIdent& operator=(const KRODGenIdent& other);

  void writeTo(KRODGenProgram& program) const override;

  // Name and id are null when empty.
  const char* name() const { return name_.c_str(); }
  const char* scope() const { return scope_; }
  const char* id() const { return id_.c_str(); }
  bool hasId() const { return id_.mylength() > 0; }

  // Any text as a valid identifier, in a new[] buffer the caller deletes:
  //   "age" -> "age", "marital status" -> "marital_status",
  //   "2nd value-x" -> "_2nd_valuex2Dx", "_id" -> "__id", "" -> "_"
  // A text not starting with an ASCII letter gets a leading "_"; letters,
  // digits and "_" are copied, ASCII white space becomes "_", every other
  // byte (those of 128 and above too) becomes "x" and two upper-case hex
  // digits. A null text counts as empty.
  static char* makeId(const char* text);

 protected:
  KRODUStdString name_;
  const char* scope_;  // borrowed
  KRODUStdString id_;
};

#endif  // KRO_CODEGEN_KRODGENIDENT_H
