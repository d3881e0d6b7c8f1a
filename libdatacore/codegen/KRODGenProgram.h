// KRODGenProgram: writer of generated source code on an output stream. The
// back ends (KRODGenCProgram, KRODGenCppProgram, KRODGenJavaProgram) give
// the language's type names, marks, selectors and identifier scoping; this
// class writes the declarations and statements and keeps the indentation.
//
// Indentation. The writer keeps a level (blanks in front of a line) and a
// pending count (blanks still owed before the next character). Text output,
// operator<<(const char*), looks at every character:
//   "{"   raises the level by 3;
//   "}"   lowers it by 3 and, when blanks are pending, owes the new level;
//   then the pending blanks are written, then the character;
//   "\n"  owes the level's blanks to the next character.
// So at level 0 the text "struct S {\n   int x;\n};\n" comes out as
//   struct S {
//         int x;
//   };
// (three blanks of the level, three of the text). Direct output writes
// straight to the stream and neither pays pending blanks nor looks at the
// characters; several statement writers use it for their fixed parts.
//
// Numbers. The constructor sets the classic locale and 17 significant
// digits on the stream, so that a real literal reads back as the same
// double, and the destructor puts back the locale and precision it found.
// A precision the caller sets in between is used.
//
// The stream and the own scope are borrowed: both must outlive the writer.
// An identifier whose scope is the own scope (the same pointer, not the
// same text) is written without it. Expressions are written through the
// free operator<< below, which checks their validity tag.
#ifndef KRO_CODEGEN_KRODGENPROGRAM_H
#define KRO_CODEGEN_KRODGENPROGRAM_H

#include <ios>
#include <locale>
#include <ostream>

#include "libdatacore/codegen/KRODGenArgList.h"
#include "libdatacore/codegen/KRODGenExpr.h"
#include "libdatacore/codegen/KRODGenIdent.h"
#include "libdatacore/codegen/KRODGenTypeIdent.h"
#include "libdatacore/codegen/KRODGenVariable.h"

class KRODGenProgram {
 public:
  // Level and pending count 0.
  explicit KRODGenProgram(std::ostream& out, const char* ownScope = nullptr);
  KRODGenProgram(const KRODGenProgram&) = delete;
  KRODGenProgram& operator=(const KRODGenProgram&) = delete;

  // The language's name of a type code; null for a code without one.
  virtual const char* typenam(KRO_TYP code) const = 0;
  // The scope (where the language writes one) and the name, directly.
  virtual void writeIdent(const char* scope, const char* name) = 0;
  // The mark after a type passed this way ("*", "&" or nothing), directly.
  virtual void writeValRefPtr(KRO_ADDR_KIND kind) = 0;
  // The member selector after an owner passed this way, directly.
  virtual void writeSelector(KRO_ADDR_KIND kind) = 0;
  // A named constant: "#define X 10\n" in C.
  virtual void writeDefConst(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                             const KRODGenExpr& value) = 0;

  // " f( a, b)", " f()"
  virtual void writeFuncCall(const KRODGenIdent& ident, const KRODGenArgList& args);
  // "int f(\n \tstruct S* p,\n \tKROREAL v)", "int f()"
  virtual void writeFuncParam(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                              const KRODGenArgList& args);
  // The head and ";\n".
  virtual void writeFuncDecl(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                             const KRODGenArgList& args);
  // The head, "\n{" and a line end; the body is one level deeper.
  virtual void writeFuncBegin(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                              const KRODGenArgList& args);
  // "}\n\n" and a line end, back one level, in column 0 whatever is pending.
  virtual void writeFuncEnd();
  // "while ( cond ) { \n" ... "} /*endwhile*/\n"
  virtual void writeWhileBegin(const KRODGenExpr& cond);
  virtual void writeWhileEnd();
  // "if ( cond ) { \n" ... "} /*endif*/\n"
  virtual void writeIfBegin(const KRODGenExpr& cond);
  virtual void writeIfEnd();
  // The type: "struct " when flagged, its name, its passing mark.
  virtual KRODGenProgram& operator<<(const KRODGenTypeIdent& type);
  // "x = value;\n"
  virtual void writeAssignStmt(const KRODGenIdent& ident, const KRODGenExpr& value);

  // Puts back the stream's locale and precision.
  virtual ~KRODGenProgram();

  // Text output; a null or empty text writes nothing.
  KRODGenProgram& operator<<(const char* text);
  // The pending blanks, then the value in the stream's own format.
  KRODGenProgram& operator<<(char c);
  KRODGenProgram& operator<<(int value);
  KRODGenProgram& operator<<(long value);
  KRODGenProgram& operator<<(double value);
  // Manipulators: begin, indent, endif below.
  KRODGenProgram& operator<<(KRODGenProgram& (*manip)(KRODGenProgram&)) { return manip(*this); }

  // Level blanks now; nothing pending afterwards.
  void indent();
  // The pending blanks now.
  void indentFlush();
  // " (\n" directly; one level deeper, its blanks pending.
  void begin();

  // The own name of a named type, otherwise typenam of its code.
  const char* typenam2(const KRODGenTypeIdent& type) const;

  void writeVarDecl(const char* typeText, const KRODGenIdent& ident);
  void writeVarDecl(const KRODGenVariable& variable);
  void writeVarDeclA(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                     const KRODGenExpr& size);
  void writeVarDeclA(const KRODGenVariable& variable, const KRODGenExpr& size);
  void writeVarDeclA2(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                      const KRODGenExpr& size1, const KRODGenExpr& size2);
  // "KROREAL w[] =  { 1, 2, 3} ;\n": "[]" once for an initializer, twice
  // for an initializer of initializers.
  void writeVarDeclInit(const char* typeText, const KRODGenIdent& ident,
                        const KRODGenExpr& init);

  std::ostream& stream() { return out_; }
  int level() const { return level_; }
  int pendingCount() const { return pending_; }
  const char* ownScope() const { return ownScope_; }

 protected:
  // Writes the text as it is (nothing for null).
  void direct(const char* text);
  // The C form of a named constant, "#define X 10\n" (a macro has no type).
  void writeDefConstC(const KRODGenIdent& ident, const KRODGenExpr& value);
  void blanks(int n);

  std::ostream& out_;
  int level_;
  int pending_;
  const char* ownScope_;  // borrowed; compared by address

 private:
  std::locale savedLocale_;
  std::streamsize savedPrecision_;
};

// Writes an expression: the pending blanks, then the expression's own text.
// An expression whose validity tag is not 44 is not written; it costs an
// empty line on the standard error stream instead.
KRODGenProgram& operator<<(KRODGenProgram& program, const KRODGenExpr& expr);

// Manipulators for operator<<: begin(), indent() and writeIfEnd().
KRODGenProgram& begin(KRODGenProgram& program);
KRODGenProgram& indent(KRODGenProgram& program);
KRODGenProgram& endif(KRODGenProgram& program);

#endif  // KRO_CODEGEN_KRODGENPROGRAM_H
