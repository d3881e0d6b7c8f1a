// KRODGenMemberVariable: a member of a structured variable, written as the
// owner, the language's selector for the owner's passing kind and the
// member: "owner.member" or "owner->member" in C. An owner without an id
// writes only the member. Holds a copy of the owner.
#ifndef KRO_CODEGEN_KRODGENMEMBERVARIABLE_H
#define KRO_CODEGEN_KRODGENMEMBERVARIABLE_H

#include "libdatacore/codegen/KRODGenVariable.h"

class KRODGenMemberVariable : public KRODGenVariable {
 public:
  KRODGenMemberVariable(const KRODGenVariable& owner, const KRODGenTypeIdent& type,
                        const KRODGenIdent& ident);

  void writeTo(KRODGenProgram& program) const override;

  const KRODGenVariable& owner() const { return owner_; }

 private:
  KRODGenVariable owner_;
};

#endif  // KRO_CODEGEN_KRODGENMEMBERVARIABLE_H
