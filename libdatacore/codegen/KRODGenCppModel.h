// KRODGenCppModel: the beginning of a C++ form of the model frame: the
// model as a class KROModel with one member per input field, a reset
// member function and, for a classification model (type 3), the base
// class KROClassifier. The sample main program and the apply function's
// head are not written by this class (both stay pure), so only a derived
// class that supplies them can be made; its text is not a complete
// program.
#ifndef KRO_CODEGEN_KRODGENCPPMODEL_H
#define KRO_CODEGEN_KRODGENCPPMODEL_H

#include "libdatacore/codegen/KRODGenModel.h"

class KRODGenCppModel : public KRODGenModel {
 public:
  // The program writer is borrowed.
  explicit KRODGenCppModel(KRODGenProgram& program) : KRODGenModel(program) {}

  // Stores the type; type 3 writes the base class at once.
  void setModelType(KRODGenModelType type) override;
  void beginCode(int withFunctions) override;
  void endCode() override;

 protected:
  void writeMembers(const KRODGenArgList& fields, int unused);
  void writeResetFn(const KRODGenArgList& fields);
  void writeClfClass();
  // "KROClassifier" for type 3, otherwise null.
  const char* superclassName() const;
  void writeClfFuncBegin();
  void writePredFuncBegin();
};

#endif  // KRO_CODEGEN_KRODGENCPPMODEL_H
