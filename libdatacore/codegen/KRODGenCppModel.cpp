/*
 * Writes a model as C++: a classifier base class, a derived KROModel with the inputs as public
 * members, and the function bodies inside KRO_INCLUDE_CODE. Data passes through the object's
 * members, so the generated functions take no parameters. setModelType writes the base class at
 * once for type 3 and must therefore precede beginCode, which writes the class derived from it;
 * endCode closes the guard that beginCode opened.
 */
#include "libdatacore/codegen/KRODGenCppModel.h"

#include <string>
#include <vector>

#include "libdatacore/codegen/KRODGenUtil.h"

void KRODGenCppModel::setModelType(KRODGenModelType type) {
  type_ = type;
  // Output happens on each call, so setting type 3 twice would define the class twice.
  if (type == 3) writeClfClass();
}

void KRODGenCppModel::writeClfClass() {
  KRODGenProgram& p = program_;
  p << "class KROClassifier {\npublic:\n   const KROCHAR*  classID;\n   KROREAL   confidence;\n"
    << "   virtual ";
  p.writeFuncDecl(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("classify"), KRODGenArgList());
  p << "};\n\n";
}

const char* KRODGenCppModel::superclassName() const {
  return type_ == 3 ? "KROClassifier" : nullptr;
}

void KRODGenCppModel::beginCode(int withFunctions) {
  KRODGenProgram& p = program_;
  if (!started_) start(name_.get());
  p << "\n";
  // Stands before the guard, so a file that merely includes the text still sees the class.
  writeMembers(fields_, withFunctions);
  // Placeholders: no type name and no identifier text.
  KRODGenTypeIdent untyped(static_cast<KRO_TYP>(5), KRO_BY_REFERENCE);
  pf_.reset(new KRODGenVariable(untyped, KRODGenIdent(static_cast<const char*>(nullptr))));
  res_.reset(new KRODGenVariable(untyped, KRODGenIdent(static_cast<const char*>(nullptr))));
  p << "\n\n/*--------  begin code ---------- */\n\n"
    << "#ifdef KRO_INCLUDE_CODE\n\n";
  if (withFunctions) writeResetFn(fields_);
}

void KRODGenCppModel::writeMembers(const KRODGenArgList& fields, int) {
  KRODGenProgram& p = program_;
  std::vector<std::string> ids = memberIds(fields);
  p << "#define " << "KROMODEL_NB_INPUT_FIELDS" << "  " << fields.count() << "\n";
  writeIfdefLink(p, "KRO_MODEL", modelId_.forMacros(), "_NB_INPUT_FIELDS");
  p << "\n"
    << "class " << "KROModel" << " : public " << superclassName() << " {\n"
    << "public:\n ";
  for (int i = 0; i < fields.count(); ++i) {
    std::string shown = KRODGenUtil::commentText(fields.ident(i).name());
    p << "\t" << p.typenam2(fields.type(i)) << "  " << ids[i].c_str() << ";"
      << "\t   /* " << shown.c_str() << " */\n";
  }
  p << "\n\tvoid " << "ResetValues" << "();\n"
    << "\n\t";
  // The empty parameter list has to match the virtual classify of the base class; with a parameter
  // it would hide that function instead of overriding it.
  p.writeFuncDecl(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("classify"), KRODGenArgList());
  p << "\n};\n\n";
}

void KRODGenCppModel::writeResetFn(const KRODGenArgList& fields) {
  KRODGenProgram& p = program_;
  std::vector<std::string> ids = memberIds(fields);
  p << "\nvoid " << "KROModel" << "::" << "ResetValues" << "()\n{\n";
  // The members need no prefix because the body belongs to KROModel. As in the C model,
  // missingValueText must end the statement.
  for (int i = 0; i < fields.count(); ++i)
    p << "\t" << ids[i].c_str() << " = " << missingValueText(fields.type(i).code());
  p << "};\n\n";
}

// Writes the head only; the body is left to the caller.
void KRODGenCppModel::writeClfFuncBegin() {
  program_ << "\n";
  program_.writeFuncBegin(KRODGenTypeIdent(KRO_TYP_INT),
                          KRODGenIdent(modelId_.forTypes(), "classify"), KRODGenArgList());
}

void KRODGenCppModel::writePredFuncBegin() {
  program_ << "\n";
  program_.writeFuncBegin(KRODGenTypeIdent(KRO_TYP_INT),
                          KRODGenIdent(modelId_.forTypes(), "predictval"), KRODGenArgList());
}

void KRODGenCppModel::endCode() {
  program_ << " /** !? add example **/\n"
           << "#endif /* KRO_INCLUDE_CODE */\n\n";
}
