// KRODGenModel: writer of the frame of a scoring model as generated code:
// the file head, the input structure, the field table with its setters,
// the reset function, the head of the apply function and a sample main
// program. The caller writes the body of the apply function through the
// program writer. KRODGenCModel writes a C file; KRODGenCppModel a partial
// C++ class frame.
//
// The program writer is borrowed and must outlive the model writer. The
// model writer owns its name, the forms of its model id, its copy of the
// input fields and the pf and res variables. Not copyable.
//
// Member ids. A field's member in the input structure is named by its
// identifier's id. When that id is taken by an earlier field, is a C
// keyword or a macro the file sees, or begins with "__", the first of
// id_2, id_3, ... that is none of these (apart from the "__") names the
// member instead. Field names themselves go into comments and the field
// table's string literals, escaped so that no name can end a comment or a
// literal.
#ifndef KRO_CODEGEN_KRODGENMODEL_H
#define KRO_CODEGEN_KRODGENMODEL_H

#include <memory>
#include <string>
#include <vector>

#include "libdatacore/codegen/KRODGenArgList.h"
#include "libdatacore/codegen/KRODGenIdent.h"
#include "libdatacore/codegen/KRODGenProgram.h"
#include "libdatacore/codegen/KRODGenTypeIdent.h"
#include "libdatacore/codegen/KRODGenVariable.h"

// Kind of model: 1 and 3 classification, 4 and 5 prediction (C writer);
// the C++ writer takes only 3 as classification.
typedef int KRODGenModelType;

class KRODGenModel {
 public:
  // The model id in three forms, each made on first use and kept:
  // forNames() "kroModel", forTypes() "KROModel", forMacros() "KROMODEL".
  // No id can be set, so these are always the default ones.
  class ModelId {
   public:
    ModelId() = default;
    ModelId(const ModelId&) = delete;
    ModelId& operator=(const ModelId&) = delete;
    ~ModelId();
    const char* forNames() const;
    const char* forTypes() const;
    const char* forMacros() const;

   private:
    mutable char* names_ = nullptr;   // new[], owned
    mutable char* types_ = nullptr;
    mutable char* macros_ = nullptr;
  };

  // An identifier named prefix + suffix (no scope): with the model,
  // (model, "SetRealValue") is "kroModelSetRealValue".
  class _Ident : public KRODGenIdent {
   public:
    _Ident(const KRODGenModel& model, const char* suffix);
    _Ident(const char* prefix, const char* suffix);
  };

  // A named type (code 6) named type prefix + suffix: (model, "Input") is
  // "KROModelInput".
  class _TypeIdent : public KRODGenTypeIdent {
   public:
    _TypeIdent(const KRODGenModel& model, const char* suffix, KRO_ADDR_KIND kind = KRO_BY_VALUE,
               int structFlag = 0);
    _TypeIdent(const char* prefix, const char* suffix, KRO_ADDR_KIND kind = KRO_BY_VALUE,
               int structFlag = 0);
  };

  explicit KRODGenModel(KRODGenProgram& program);
  KRODGenModel(const KRODGenModel&) = delete;
  KRODGenModel& operator=(const KRODGenModel&) = delete;

  virtual void setModelType(KRODGenModelType type) = 0;
  // Everything from the file head (when not written yet) to
  // "#ifdef KRO_INCLUDE_CODE"; with withFunctions != 0 also the field
  // table and the bodies of the setters and of the reset function.
  virtual void beginCode(int withFunctions) = 0;
  virtual void writeExampleMain() = 0;
  // The sample main program and the ends of the conditional sections.
  virtual void endCode() = 0;
  // The head of the apply function; its body is the caller's.
  virtual void writeApplyFuncBegin() = 0;
  virtual ~KRODGenModel();

  // Keeps a copy of the model name for the file head (null: none).
  void setName(const char* name);
  // Does nothing: the default model id is always in force.
  void setModelId(const char* id);
  void addInputField(const KRODGenVariable& field);
  void addInputField(const KRODGenTypeIdent& type, const KRODGenIdent& ident);
  // Replaces the input fields by a copy of the list and writes the file
  // head when it has not been written yet.
  void setInputFields(const KRODGenArgList& fields);
  // The file head with this model name (null: "unknown").
  void start(const char* name);

  const ModelId& modelId() const { return modelId_; }
  KRODGenProgram& program() { return program_; }
  const char* name() const { return name_.get(); }
  KRODGenModelType modelType() const { return type_; }
  const KRODGenArgList& inputFields() const { return fields_; }
  int started() const { return started_; }

 protected:
  // The member id of every field of the list, in order (see above).
  static std::vector<std::string> memberIds(const KRODGenArgList& fields);
  // The reset value of a field and its line end: "KRO_MISSING_REAL;\n" for
  // code 1, "KRO_MISSING_STRING;\n" for code 2, null for any other code.
  static const char* missingValueText(KRO_TYP code);

  ModelId modelId_;
  KRODGenProgram& program_;
  std::unique_ptr<char[]> name_;
  KRODGenModelType type_;
  KRODGenArgList fields_;
  int started_;
  std::unique_ptr<KRODGenVariable> pf_;
  std::unique_ptr<KRODGenVariable> res_;
};

// Aliases a name of the default id to the same name of another id:
//   "\n#ifndef " name suffix "\n#define " name suffix "  " target suffix "\n#endif\n"
// Nothing when the target is null or the same text as the name.
void writeIfdefLink(KRODGenProgram& program, const char* name, const char* target,
                    const char* suffix);

#endif  // KRO_CODEGEN_KRODGENMODEL_H
