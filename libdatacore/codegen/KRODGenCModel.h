// KRODGenCModel: writes a scoring model's frame as one C file that also
// serves as a header. Always visible: the input structure, the field
// count, the result structure and the declarations of the apply function,
// the setters and the reset function. Compiled only with KRO_INCLUDE_CODE:
// the field table, the setter and reset bodies and the apply function,
// whose body the caller writes; with KRO_INCLUDE_MAIN as well, a sample
// main program.
//
// Calling order:
//   KRODGenCProgram program(out);
//   KRODGenCModel model(program);
//   model.setName("demo");                       (optional)
//   model.setModelType(3);
//   model.addInputField(type, ident);            for each field, or
//   model.setInputFields(list);                  (writes the file head)
//   model.beginCode(1);
//   model.writeApplyFuncBegin();
//   program << "...";                            the body, at level 3
//   program.writeFuncEnd();
//   model.endCode();
//
// The generated setters return 0 when the named field was set, -2 when the
// field has the other type, -1 when no field has that name. The file
// defines the object kroModelGlobalInput, so it belongs in one translation
// unit.
#ifndef KRO_CODEGEN_KRODGENCMODEL_H
#define KRO_CODEGEN_KRODGENCMODEL_H

#include "libdatacore/codegen/KRODGenModel.h"

class KRODGenCModel : public KRODGenModel {
 public:
  // The program writer is borrowed.
  explicit KRODGenCModel(KRODGenProgram& program) : KRODGenModel(program) {}

  void setModelType(KRODGenModelType type) override { type_ = type; }
  void beginCode(int withFunctions) override;
  void writeExampleMain() override;
  void endCode() override;
  void writeApplyFuncBegin() override;

 protected:
  void writeMembers(const KRODGenArgList& fields, int withFunctions);
  void writeSetFn(const KRODGenArgList& fields, int declarationsOnly);
  void writeSetFunction(const KRODGenIdent& ident, KRO_TYP code, int declarationsOnly);
  void writeResetFn(const KRODGenArgList& fields);
  void writeApplyFuncDecl();
  void writeClfFuncDecl();
  void writePredFuncDecl();
  void writeClfFuncBegin();
  void writePredFuncBegin();

 private:
  // New pf and res variables for the current model type.
  void makeVariables();
  // (pf, res), made first when beginCode has not run.
  KRODGenArgList applyParameters();
};

#endif  // KRO_CODEGEN_KRODGENCMODEL_H
