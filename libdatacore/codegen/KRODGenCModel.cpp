/*
 * Builds the C text in phases: beginCode writes the declarations and opens the KRO_INCLUDE_CODE
 * block, the caller adds the apply function after writeApplyFuncBegin, and endCode adds the sample
 * main and closes the block. The model type selects the result structure and the apply function at
 * every phase, so it has to be set before beginCode and stay the same. The writers ask memberIds
 * again for the ids of the field list, so the fields must not change between the phases either.
 */
#include "libdatacore/codegen/KRODGenCModel.h"

#include <string>
#include <vector>

#include "libdatacore/codegen/KRODGenIntExpr.h"
#include "libdatacore/codegen/KRODGenMemberVariable.h"
#include "libdatacore/codegen/KRODGenOpExpr.h"
#include "libdatacore/codegen/KRODGenUtil.h"

namespace {

// Types 1 and 3 return a class, types 4 and 5 a value; any other type gets no result structure, no
// res parameter and no apply function.
bool isClassification(KRODGenModelType t) { return t == 1 || t == 3; }
bool isPrediction(KRODGenModelType t) { return t == 4 || t == 5; }

// A field's identifier carrying the member id chosen for it.
class MemberIdent : public KRODGenIdent {
 public:
  // The base copy keeps what the field's identifier carries; only id_ is replaced afterwards, so
  // the member is written under the id used in the structure.
  MemberIdent(const KRODGenIdent& field, const std::string& id) : KRODGenIdent(field) {
    id_ = KRODUStdString(id.c_str());
  }
};

}  // namespace

// Replaces both variables. The last branch clears res_, so a result variable made for an earlier
// type does not survive a change to a type without one.
void KRODGenCModel::makeVariables() {
  pf_.reset(new KRODGenVariable(_TypeIdent(*this, "Input", KRO_BY_POINTER, 1), KRODGenIdent("pf")));
  if (isClassification(type_))
    res_.reset(new KRODGenVariable(_TypeIdent(*this, "PredictedClass", KRO_BY_POINTER, 1),
                                   KRODGenIdent("res")));
  else if (isPrediction(type_))
    res_.reset(new KRODGenVariable(_TypeIdent(*this, "PredictedValue", KRO_BY_POINTER, 1),
                                   KRODGenIdent("res")));
  else
    res_.reset();
}

// The declaration and the definition both take their parameters from here, which keeps them
// identical. The order pf, res must match the call in the sample main, which passes &inputValues
// and then &pred.
KRODGenArgList KRODGenCModel::applyParameters() {
  if (pf_ == nullptr) makeVariables();
  KRODGenArgList args;
  args.add(*pf_);
  if (res_ != nullptr) args.add(*res_);
  return args;
}

void KRODGenCModel::beginCode(int withFunctions) {
  KRODGenProgram& p = program_;
  // Adding the fields may have started the file already; a second start would repeat its head.
  if (!started_) start(name_.get());
  p << "\n";
  writeMembers(fields_, withFunctions);
  if (withFunctions) {
    writeIfdefLink(p, "kroModel", modelId_.forNames(), "ResetValues");
    p << "\nvoid kroModelResetValues(struct KROModelInput*);\n\n";
  }
  // Made anew even if applyParameters made them earlier, so they fit the current type before the
  // declaration below uses them.
  makeVariables();
  p << "\n";
  writeApplyFuncDecl();
  if (withFunctions) {
    p << "\n";
    // The first pass writes the setter prototypes outside the guard, for files that only include
    // this one; the second pass, below the #ifdef, writes the table and the bodies.
    writeSetFn(fields_, 1);
  }
  // The #ifdef stays open on return; endCode writes its #endif.
  p << "\n\n/*---------------  begin code ----------------- */\n\n"
    << "#ifdef KRO_INCLUDE_CODE\n\n";
  if (withFunctions) {
    writeSetFn(fields_, 0);
    writeResetFn(fields_);
  }
}

// /* structure for passing input values */
// struct KROModelInput {
//    KROREAL  age;	   /* age */
// } kroModelGlobalInput;
// #define KROMODEL_NB_INPUT_FIELDS  1
void KRODGenCModel::writeMembers(const KRODGenArgList& fields, int) {
  KRODGenProgram& p = program_;
  std::vector<std::string> ids = memberIds(fields);
  p << "/* structure for passing input values */\n"
    << "struct KROModelInput {\n";
  for (int i = 0; i < fields.count(); ++i) {
    // The original field name appears only inside a comment here, so it goes through commentText;
    // generated code refers to the member by its id.
    std::string shown = KRODGenUtil::commentText(fields.ident(i).name());
    p << p.typenam2(fields.type(i)) << "  " << ids[i].c_str() << ";"
      << "\t   /* " << shown.c_str() << " */\n";
  }
  // The setters use this macro both as the table size and as the loop bound, so it must come from
  // the same field list as the table.
  p << "} kroModelGlobalInput;\n"
    << "#define KROMODEL_NB_INPUT_FIELDS  " << fields.count() << "\n\n";
}

// The field table maps a field name to its type code (1 real, 2 string)
// and its offset in the input structure:
//   { "marital status", 2,
//     (char*)(&KroModelGlobalInput.marital_status)-(char*)(&KroModelGlobalInput) }
// The name stands in a string literal, escaped so that its value is
// exactly the name.
void KRODGenCModel::writeSetFn(const KRODGenArgList& fields, int declarationsOnly) {
  KRODGenProgram& p = program_;
  if (!declarationsOnly) {
    std::vector<std::string> ids = memberIds(fields);
    p << "/* private */\n"
      << "#include <string.h>  /* strcmp() */\n"
      << "\n"
      << "static struct KROModelInput KroModelGlobalInput;\n"
      << "\n"
      << "static\n"
      << "struct {\n"
      << "\tKROCHAR* fname; /* name of input field */\n"
      << "\tint typ;        /* type identifier, 0=KROREAL, 1=KROCHAR* */\n"
      << "\tint offset;     /* byte offset in struct KroModelInput */\n"
      << "} KroModelFields"
      << "["
      << "KROMODEL_NB_INPUT_FIELDS"
      << "] = {\n";
    for (int i = 0; i < fields.count(); ++i) {
      // The comma goes before each entry but the first, so none trails the last one.
      if (i > 0) p << ",\n";
      std::string literal = KRODGenUtil::cStringText(fields.ident(i).name());
      p << "{ \"" << literal.c_str() << "\", " << static_cast<int>(fields.type(i).code()) << ",\n  "
        << "(char*)(&KroModelGlobalInput." << ids[i].c_str()
        << ")-(char*)(&KroModelGlobalInput) }";
    }
    p << "};\n\n";
  }
  // One setter per settable type. The code passed here is compared with the typ column of the
  // table, so both must use the same numbering.
  writeSetFunction(_Ident(*this, "SetRealValue"), KRO_TYP_REAL, declarationsOnly);
  writeSetFunction(_Ident(*this, "SetStringValue"), KRO_TYP_STRING, declarationsOnly);
}

// Writes the prototype or the whole setter from one text, so the two signatures cannot drift
// apart.
void KRODGenCModel::writeSetFunction(const KRODGenIdent& ident, KRO_TYP code,
                                     int declarationsOnly) {
  KRODGenProgram& p = program_;
  if (declarationsOnly) p << "extern\n";
  p << "int " << ident << "(\n\t" << _TypeIdent(*this, "Input", KRO_BY_VALUE, 1)
    << " * pFields,\n\tKROCHAR* fldName,\n\t" << p.typenam(code) << " val)";
  if (declarationsOnly) {
    p << ";\n\n";
    return;
  }
  // The generated loop compares names first and the type second: calling the string setter (code
  // 2) for a real field (typ 1) finds the name, sees 1 != 2 and returns -2 with nothing stored. An
  // unknown name runs through the loop to -1. With duplicate names the first entry decides. The
  // value goes through the offset into the caller's pFields, not into the static object, which
  // serves only to compute offsets.
  p << "\n{\nint i;\nfor(i=0;i<"
    << "KROMODEL_NB_INPUT_FIELDS"
    << ";++i) {\nif ( strcmp(fldName,KroModelFields[i].fname)==0 ) {\nif ( KroModelFields[i].typ != "
    << static_cast<int>(code) << " ) return -2;\n*(" << p.typenam(code)
    << "*)((char*)(pFields)+KroModelFields[i].offset) = val;\nreturn 0;\n}\n}\nreturn -1;\n}\n\n\n";
}

void KRODGenCModel::writeResetFn(const KRODGenArgList& fields) {
  KRODGenProgram& p = program_;
  std::vector<std::string> ids = memberIds(fields);
  p << "\nvoid kroModelResetValues"
    << "(struct "
    << "KROModelInput"
    << "* pf)\n{\n";
  // Nothing is written after missingValueText, so its text has to end the statement itself.
  for (int i = 0; i < fields.count(); ++i)
    p << "\tpf->" << ids[i].c_str() << " = " << missingValueText(fields.type(i).code());
  p << "};\n\n";
}

void KRODGenCModel::writeApplyFuncDecl() {
  if (isClassification(type_))
    writeClfFuncDecl();
  else if (isPrediction(type_))
    writePredFuncDecl();
}

void KRODGenCModel::writeClfFuncDecl() {
  KRODGenProgram& p = program_;
  // The structure comes before the prototype because the res parameter points to it.
  p << "struct KROModelPredictedClass {\n   KROCHAR*  classID;\n   KROREAL   confidence;\n};\n\n"
    << "extern\n";
  p.writeFuncDecl(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent(modelId_.forNames(), "Classify"),
                  applyParameters());
}

// Works as for classification, but the structure carries the value with two quantile labels in
// place of a class and its confidence.
void KRODGenCModel::writePredFuncDecl() {
  KRODGenProgram& p = program_;
  p << "struct KROModelPredictedValue{\n   KROREAL   predictedValue;\n"
       "   KROREAL   lowerQuantileLabel;\n   KROREAL   upperQuantileLabel;\n};\n\n"
    << "extern\n";
  p.writeFuncDecl(KRODGenTypeIdent(KRO_TYP_INT),
                  KRODGenIdent(modelId_.forNames(), "PredictValue"), applyParameters());
}

// Writes only the function's head; name and parameters are built as in writeApplyFuncDecl, so
// change both together.
void KRODGenCModel::writeApplyFuncBegin() {
  if (isClassification(type_))
    writeClfFuncBegin();
  else if (isPrediction(type_))
    writePredFuncBegin();
}

void KRODGenCModel::writeClfFuncBegin() {
  program_.writeFuncBegin(KRODGenTypeIdent(KRO_TYP_INT),
                          KRODGenIdent(modelId_.forNames(), "Classify"), applyParameters());
}

void KRODGenCModel::writePredFuncBegin() {
  program_.writeFuncBegin(KRODGenTypeIdent(KRO_TYP_INT),
                          KRODGenIdent(modelId_.forNames(), "PredictValue"), applyParameters());
}

// The main block is nested in the code block, so the sample needs both macros, and the two #endif
// lines close them in reverse order.
void KRODGenCModel::endCode() {
  KRODGenProgram& p = program_;
  p << "\n#ifdef KRO_INCLUDE_MAIN\n/* sample main program */\n";
  writeExampleMain();
  p << "\n#endif  /* KRO_INCLUDE_MAIN  */\n"
    << "#endif /* KRO_INCLUDE_CODE */\n\n";
}

void KRODGenCModel::writeExampleMain() {
  KRODGenProgram& p = program_;
  p << "#include <stdio.h>  /* printf() */\n\n";
  p.writeFuncBegin(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("main"), KRODGenArgList());

  // By value, so the sample holds the structure itself and passes its address to the apply
  // function.
  _TypeIdent inputType(*this, "Input", KRO_BY_VALUE, 1);
  p << inputType << " " << "inputValues" << ";\n";
  const char* resultSuffix =
      isClassification(type_) ? "PredictedClass" : isPrediction(type_) ? "PredictedValue" : nullptr;
  KRODGenTypeIdent resultType =
      resultSuffix != nullptr ? KRODGenTypeIdent(_TypeIdent(*this, resultSuffix, KRO_BY_VALUE, 1))
                              : KRODGenTypeIdent(static_cast<const char*>(nullptr), KRO_BY_VALUE, 1);
  p.writeVarDecl(KRODGenVariable(resultType, KRODGenIdent("pred")));
  KRODGenVariable rc(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("rc"));
  p.writeVarDecl(rc);

  p << "\n"
    << "/* The following code is typically part of a loop  */\n"
    << "/* Please replace missing values with actual values */\n";
  // As the owner is held by value, the C selector is a dot, giving lines such as "inputValues.age
  // = KRO_MISSING_REAL;".
  KRODGenVariable owner(inputType, KRODGenIdent("inputValues"));
  std::vector<std::string> ids = memberIds(fields_);
  for (int i = 0; i < fields_.count(); ++i) {
    KRODGenMemberVariable member(owner, fields_.type(i), MemberIdent(fields_.ident(i), ids[i]));
    // Any type other than real gets the string placeholder.
    p << member << " = "
      << (fields_.type(i).code() == KRO_TYP_REAL ? "KRO_MISSING_REAL;\n" : "KRO_MISSING_STRING;\n");
  }

  const char* apply = isClassification(type_) ? "kroModelClassify"
                      : isPrediction(type_)   ? "kroModelPredictValue"
                                              : nullptr;
  p << "\n"
    << "rc = " << apply << "(" << "&inputValues" << "," << "&pred" << ");\n\n";

  KRODGenIntExpr zero(0);
  p.writeIfBegin(KRODGenOpExpr(rc, "!=", zero));
  p << "printf(\"/* something went wrong */\\n\");\n";
  p.writeIfEnd();

  // The confidence is treated as a fraction: 0.25 prints as 25 percent. The casts give %g a
  // floating argument whatever type KROREAL is.
  if (isClassification(type_)) {
    p << "printf(\"predicted class is '%s'\\n\"," << "pred.classID" << ");\n"
      << "printf(\"confidence = %g percent\\n\",(float)" << "pred.confidence" << "*100);\n";
  } else if (isPrediction(type_)) {
    p << "printf(\"predicted value is '%g'\\n\",(float)" << "pred.predictedValue" << ");\n";
  }
  p << "return 0;\n";
  p.writeFuncEnd();
}
