// KRODGenStaticArray: a static array definition,
//   static KROREAL w[] =  { 1, 2, 3} ;
// It holds a copy of its type and its name, and borrows its initializer,
// which must outlive it. Copies share the initializer; assignment is not
// offered.
#ifndef KRO_CODEGEN_KRODGENSTATICARRAY_H
#define KRO_CODEGEN_KRODGENSTATICARRAY_H

#include "libdatacore/codegen/KRODGenArrayInitializer.h"
#include "libdatacore/codegen/KRODGenTypeIdent.h"
#include "libdatacore/codegen/KRODGenVariable.h"

class KRODGenStaticArray : public KRODGenExpr {
 public:
  // The variable's type, and its id as the array's name.
  KRODGenStaticArray(const KRODGenVariable& variable, const KRODGenArrayInitializer& init);
  // A named type of the type name, and a copy of the array name.
  KRODGenStaticArray(const char* typeName, const char* name, const KRODGenArrayInitializer& init);
  KRODGenStaticArray(const KRODGenStaticArray& other);
  KRODGenStaticArray& operator=(const KRODGenStaticArray&) = delete;
  ~KRODGenStaticArray() override;

  void writeTo(KRODGenProgram& program) const override;

  const KRODGenTypeIdent& type() const { return type_; }
  const char* name() const { return name_; }
  const KRODGenArrayInitializer& initializer() const { return init_; }

 private:
  KRODGenTypeIdent type_;
  char* name_;  // new[] copy, owned; null when made from a null name
  const KRODGenArrayInitializer& init_;
};

#endif  // KRO_CODEGEN_KRODGENSTATICARRAY_H
