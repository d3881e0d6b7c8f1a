/*
 * Writes declarations and statements to one stream while two counters track the indentation: the
 * level, and the blanks owed to the next character. Output with << pays the owed blanks first, and
 * its text form also moves the level at braces. direct() does neither, so methods that write a
 * block's braces that way adjust the counters by hand. Begin and end calls must therefore pair up,
 * and the body between them must leave the level as it found it.
 */
#include "libdatacore/codegen/KRODGenProgram.h"

#include <cstring>
#include <iostream>

KRODGenProgram::KRODGenProgram(std::ostream& out, const char* ownScope)
    : out_(out), level_(0), pending_(0), ownScope_(ownScope) {
  // The classic locale keeps digit grouping and a decimal comma out of the literals: 1234567 must
  // not become 1,234,567.
  savedLocale_ = out_.imbue(std::locale::classic());
  savedPrecision_ = out_.precision(17);
}

KRODGenProgram::~KRODGenProgram() {
  out_.imbue(savedLocale_);
  out_.precision(savedPrecision_);
}

void KRODGenProgram::direct(const char* text) {
  if (text != nullptr) out_ << text;
}

void KRODGenProgram::writeDefConstC(const KRODGenIdent& ident, const KRODGenExpr& value) {
  *this << "#define " << ident << " " << value;
  direct("\n");
}

void KRODGenProgram::blanks(int n) {
  static const char kBlanks[] = "                                ";
  const int chunk = static_cast<int>(sizeof kBlanks) - 1;
  while (n > 0) {
    int k = n < chunk ? n : chunk;
    out_.write(kBlanks, k);
    n -= k;
  }
}

KRODGenProgram& KRODGenProgram::operator<<(const char* text) {
  if (text == nullptr) return *this;
  const char* p = text;
  while (*p != '\0') {
    char c = *p;
    if (c == '{') {
      // pending_ stays as it is, so a brace that opens a line stands at the old level and the
      // lines after it 3 deeper.
      level_ += 3;
    } else if (c == '}') {
      level_ -= 3;
      // A brace that starts a line moves out with its block: at level 3 with 3 blanks owed it now
      // owes 0. With nothing owed the line has already begun, and blanks would land in its middle.
      if (pending_ != 0) pending_ = level_;
    }
    blanks(pending_);
    pending_ = 0;
    if (c == '{' || c == '}' || c == '\n') {
      out_.put(c);
      // A second "\n" in a row pays these blanks too, so an empty line inside a block consists of
      // blanks.
      if (c == '\n') pending_ = level_;
      ++p;
      continue;
    }
    // A run of plain characters goes out in one piece.
    size_t n = std::strcspn(p, "{}\n");
    out_.write(p, static_cast<std::streamsize>(n));
    p += n;
  }
  return *this;
}

KRODGenProgram& KRODGenProgram::operator<<(char c) {
  indentFlush();
  out_ << c;
  return *this;
}

KRODGenProgram& KRODGenProgram::operator<<(int value) {
  indentFlush();
  out_ << value;
  return *this;
}

KRODGenProgram& KRODGenProgram::operator<<(long value) {
  indentFlush();
  out_ << value;
  return *this;
}

KRODGenProgram& KRODGenProgram::operator<<(double value) {
  indentFlush();
  out_ << value;
  return *this;
}

void KRODGenProgram::indent() {
  blanks(level_);
  // Without this the next << would indent the same line a second time.
  pending_ = 0;
}

void KRODGenProgram::indentFlush() {
  blanks(pending_);
  pending_ = 0;
}

void KRODGenProgram::begin() {
  direct(" (\n");
  level_ += 3;
  pending_ = level_;
}

const char* KRODGenProgram::typenam2(const KRODGenTypeIdent& type) const {
  return type.code() == KRO_TYP_NAMED ? type.name() : typenam(type.code());
}

KRODGenProgram& KRODGenProgram::operator<<(const KRODGenTypeIdent& type) {
  // The owed blanks must go first, because the parts below are written directly and would
  // otherwise come before them.
  indentFlush();
  if (type.structFlag()) direct("struct ");
  direct(typenam2(type));
  writeValRefPtr(type.addrKind());
  return *this;
}

void KRODGenProgram::writeFuncCall(const KRODGenIdent& ident, const KRODGenArgList& args) {
  *this << " " << ident << "(";
  if (args.count() == 0) {
    direct(")");
    return;
  }
  for (int i = 0; i < args.count(); ++i) {
    if (i > 0) direct(",");
    *this << " " << args.ident(i);
  }
  direct(")");
}

void KRODGenProgram::writeFuncParam(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                                    const KRODGenArgList& args) {
  *this << type << " " << ident << "(";
  if (args.count() == 0) {
    direct(")");
    return;
  }
  for (int i = 0; i < args.count(); ++i) {
    if (i > 0) direct(",");
    direct("\n ");
    indent();
    direct("\t");
    *this << args.type(i) << " " << args.ident(i);
  }
  direct(")");
}

void KRODGenProgram::writeFuncDecl(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                                   const KRODGenArgList& args) {
  writeFuncParam(type, ident, args);
  direct(";\n");
}

void KRODGenProgram::writeFuncBegin(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                                    const KRODGenArgList& args) {
  writeFuncParam(type, ident, args);
  direct("\n{");
  // direct() did not see the brace, so the level is raised here.
  level_ += 3;
  pending_ = level_;
  out_ << std::endl;
}

void KRODGenProgram::writeFuncEnd() {
  direct("}\n\n");
  level_ -= 3;
  // Cleared, not set to the level, so the text after a function starts in column 0 even when the
  // level is still above 0.
  pending_ = 0;
  out_ << std::endl;
}

void KRODGenProgram::writeWhileBegin(const KRODGenExpr& cond) {
  indent();
  direct("while ( ");
  *this << cond;
  direct(" ) { \n");
  level_ += 3;
  pending_ = level_;
}

void KRODGenProgram::writeWhileEnd() {
  // The level has to drop before indent(), which lines the brace up with its while: a loop at
  // level 3 has its body at 6 and its brace at 3 again.
  level_ -= 3;
  pending_ = level_;
  indent();
  direct("} /*endwhile*/\n");
  pending_ = level_;
}

void KRODGenProgram::writeIfBegin(const KRODGenExpr& cond) {
  indent();
  direct("if ( ");
  *this << cond;
  direct(" ) { \n");
  level_ += 3;
  pending_ = level_;
}

void KRODGenProgram::writeIfEnd() {
  level_ -= 3;
  indent();
  direct("} /*endif*/\n");
  pending_ = level_;
}

void KRODGenProgram::writeAssignStmt(const KRODGenIdent& ident, const KRODGenExpr& value) {
  indent();
  *this << ident;
  direct(" = ");
  *this << value;
  direct(";\n");
  // The line end went out directly, so the next line's blanks are owed by hand.
  pending_ = level_;
}

void KRODGenProgram::writeVarDecl(const char* typeText, const KRODGenIdent& ident) {
  indent();
  *this << typeText << " " << ident << ";\n";
}

void KRODGenProgram::writeVarDecl(const KRODGenVariable& variable) {
  indent();
  *this << variable.type() << " " << variable.ident() << ";\n";
}

void KRODGenProgram::writeVarDeclA(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                                   const KRODGenExpr& size) {
  indent();
  *this << type << " " << ident << "[" << size;
  direct("];\n");
}

void KRODGenProgram::writeVarDeclA(const KRODGenVariable& variable, const KRODGenExpr& size) {
  writeVarDeclA(variable.type(), variable.ident(), size);
}

void KRODGenProgram::writeVarDeclA2(const KRODGenTypeIdent& type, const KRODGenIdent& ident,
                                    const KRODGenExpr& size1, const KRODGenExpr& size2) {
  indent();
  *this << type << " " << ident;
  direct("[");
  *this << size1;
  direct("][");
  *this << size2;
  direct("];\n");
}

void KRODGenProgram::writeVarDeclInit(const char* typeText, const KRODGenIdent& ident,
                                      const KRODGenExpr& init) {
  indent();
  *this << typeText << " " << ident;
  // The second pair of brackets depends on the first test, so an initializer of initializers must
  // answer 1 to isArray() as well as to isArray2().
  if (init.isArray()) {
    direct("[]");
    if (init.isArray2()) direct("[]");
  }
  direct(" = ");
  *this << init;
  direct(";\n");
}

KRODGenProgram& operator<<(KRODGenProgram& program, const KRODGenExpr& expr) {
  program.indentFlush();
  // The tag is read without a virtual call; writeTo is one and needs a live object, so a failed
  // check returns before it. The owed blanks are already out by then.
  if (!KRODGenExpr::hasValidTag(expr)) {
    std::cerr << std::endl;
    return program;
  }
  expr.writeTo(program);
  return program;
}

KRODGenProgram& begin(KRODGenProgram& program) {
  program.begin();
  return program;
}

KRODGenProgram& indent(KRODGenProgram& program) {
  program.indent();
  return program;
}

// Lets a chain of << close an if block; the virtual writeIfEnd still picks a back end's own form.
KRODGenProgram& endif(KRODGenProgram& program) {
  program.writeIfEnd();
  return program;
}
