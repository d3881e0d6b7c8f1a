/*
 * Checks the writers that turn identifiers, types, expressions and statements into C, C++ and Java
 * source text. Most cases run on a fresh writer over a string stream and compare three things: the
 * text, the indentation level and the count of blanks still owed to the next write. Level and
 * pending blanks are separate state: braces in text move the level, a line feed in text makes that
 * many blanks pending, and the next write pays them. The remaining tests cover the making of ids,
 * the round trip of reals, the stream's locale and precision, and a destroyed expression.
 */
#include "libdatacore/codegen/KRODGenProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <locale>
#include <new>
#include <sstream>
#include <string>

#include "libdatacore/codegen/KRODGenArrayInitializer.h"
#include "libdatacore/codegen/KRODGenByRefIdent.h"
#include "libdatacore/codegen/KRODGenCProgram.h"
#include "libdatacore/codegen/KRODGenCppProgram.h"
#include "libdatacore/codegen/KRODGenIntExpr.h"
#include "libdatacore/codegen/KRODGenJavaProgram.h"
#include "libdatacore/codegen/KRODGenMemberVariable.h"
#include "libdatacore/codegen/KRODGenOpExpr.h"
#include "libdatacore/codegen/KRODGenRealExpr.h"
#include "libdatacore/codegen/KRODGenStaticArray.h"

namespace {

// A writer whose level and pending count a case can set first.
template <class Base>
class Writer : public Base {
 public:
  // The optional scope is passed on to the writer; an identifier whose scope is the writer's own
  // is written without its prefix.
  explicit Writer(std::ostream& out, const char* ownScope = nullptr) : Base(out, ownScope) {}
  // The members belong to a base that depends on the template parameter, so they are found only
  // through this->.
  void at(int level, int pending) {
    this->level_ = level;
    this->pending_ = pending;
  }
};
using CWriter = Writer<KRODGenCProgram>;
using CppWriter = Writer<KRODGenCppProgram>;
using JavaWriter = Writer<KRODGenJavaProgram>;

// The type defaults to int for cases in which only the name matters.
KRODGenVariable var(const char* name, KRODGenTypeIdent type = KRODGenTypeIdent(KRO_TYP_INT)) {
  return KRODGenVariable(type, KRODGenIdent(name));
}

const char kScope[] = "kroModel";

// A case gets a writer with level 0 and nothing pending unless it calls at first. The text alone
// would not show blanks that are owed but not yet written, hence the two numbers at the end.
struct Case {
  const char* what;
  std::function<void(CWriter&)> run;
  const char* expected;
  int level;    // after the run
  int pending;
};

TEST(KRODGenProgram, WritesTextStatementsAndExpressions) {
  // Twelve values are two more than an initializer puts on one line, so the break after the tenth
  // is visible. The lambdas hold these arrays by reference, which is sound as long as the cases
  // run inside this function.
  const double reals12[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const double reals3[] = {1, 2, 3};
  // In the struct case the opening brace raises the level to 3, so the member line gets those 3
  // blanks plus its own 3. The closing brace lowers the level before its line is indented and
  // therefore stands in column 0.
  const Case cases[] = {
      {"text at level 3 gives every line, an empty one too, the level's blanks",
       [](CWriter& p) { p.at(3, 0); p << "a;\n\nb;\n"; }, "a;\n   \n   b;\n", 3, 3},
      {"braces of the text move the level; the text's own blanks add to it",
       [](CWriter& p) { p << "struct S {\n   int x;\n};\n"; },
       "struct S {\n      int x;\n};\n", 0, 0},
      {"a closing brace in mid-line changes only the level",
       [](CWriter& p) { p.at(3, 0); p << "x = {1};\n"; }, "x = {1};\n", 3, 3},
      {"writeFuncEnd writes directly in column 0 whatever is pending",
       [](CWriter& p) { p.at(3, 0); p << "x;\n"; p.writeFuncEnd(); }, "x;\n}\n\n\n", 0, 0},
      {"a null or empty text writes nothing",
       [](CWriter& p) { p.at(0, 3); p << static_cast<const char*>(nullptr) << ""; }, "", 0, 3},
      {"numbers pay the pending blanks and leave the level alone",
       [](CWriter& p) { p.at(0, 2); p << 7 << 'c' << 8L << 2.5; }, "  7c82.5", 0, 0},
      {"writeFuncParam, two parameters",
       [](CWriter& p) {
         // The last argument of the type asks for the word struct, and the pointer kind puts a
         // star after the name, which gives struct S*. Parameters go on lines of their own, with a
         // comma after each but the last.
         KRODGenArgList args;
         args.add(KRODGenTypeIdent("S", KRO_BY_POINTER, 1), KRODGenIdent("p"));
         args.add(KRODGenTypeIdent(KRO_TYP_REAL), KRODGenIdent("v"));
         p.writeFuncParam(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("f"), args);
       },
       "int f(\n \tstruct S* p,\n \tKROREAL v)", 0, 0},
      {"writeFuncParam, no parameters",
       [](CWriter& p) {
         p.writeFuncParam(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("f"), KRODGenArgList());
       },
       "int f()", 0, 0},
      {"writeFuncParam inside a block indents the parameters",
       [](CWriter& p) {
         // Nothing is pending, so the head starts at once in spite of level 3. The parameter line
         // gets the level's three blanks and then the usual blank and tab.
         p.at(3, 0);
         KRODGenArgList args;
         args.add(var("a"));
         p.writeFuncParam(KRODGenTypeIdent(KRO_TYP_VOID), KRODGenIdent("g"), args);
       },
       "void g(\n    \tint a)", 3, 0},
      {"writeFuncDecl leaves nothing pending",
       [](CWriter& p) {
         // The 3 pending blanks are paid before the declaration. Its line feed does not bring new
         // ones, although the level is still 3, so the x stands in column 0.
         p.at(3, 3);
         p.writeFuncDecl(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("f"), KRODGenArgList());
         p << "x";
       },
       "   int f();\nx", 3, 0},
      {"writeFuncCall with arguments and without",
       [](CWriter& p) {
         // A call writes just the names of its arguments, not their types, and brings its own
         // leading blank.
         KRODGenArgList args;
         args.add(var("a"));
         args.add(var("b"));
         p.writeFuncCall(KRODGenIdent("f"), args);
         p.writeFuncCall(KRODGenIdent("f"), KRODGenArgList());
       },
       " f( a, b) f()", 0, 0},
      {"a function: head, body one level deeper, end",
       [](CWriter& p) {
         // writeFuncBegin leaves the level at 3 for the body, and writeFuncEnd takes it back to 0,
         // so the two have to be paired.
         p.writeFuncBegin(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("main"), KRODGenArgList());
         p << "return 0;\n";
         p.writeFuncEnd();
       },
       "int main()\n{\n   return 0;\n}\n\n\n", 0, 0},
      {"if and while blocks",
       [](CWriter& p) {
         // The level goes from 3 to 6 in the if block and to 9 in the while block. Each end steps
         // back by 3 before writing its brace, which lines the brace up with its opening statement
         // and leaves level and pending count as they began.
         p.at(3, 3);
         KRODGenVariable rc = var("rc");
         KRODGenIntExpr zero(0);
         p.writeIfBegin(KRODGenOpExpr(rc, "!=", zero));
         p << "x();\n";
         p.writeWhileBegin(rc);
         p << "y();\n";
         p.writeWhileEnd();
         p << endif;
       },
       "   if ( rc!=0 ) { \n      x();\n      while ( rc ) { \n         y();\n"
       "      } /*endwhile*/\n   } /*endif*/\n",
       3, 3},
      {"writeAssignStmt",
       [](CWriter& p) {
         p.at(3, 3);
         p.writeAssignStmt(KRODGenIdent("x"), KRODGenRealExpr(0.5));
       },
       "   x = 0.5;\n", 3, 3},
      {"declarations",
       [](CWriter& p) {
         // The type can be given as plain text, within a variable or as a type ident. The
         // dimensions are expressions, each set in its own brackets.
         p.writeVarDecl("KROREAL", KRODGenIdent("a"));
         p.writeVarDecl(var("b", KRODGenTypeIdent(KRO_TYP_STRING)));
         p.writeVarDeclA(var("c"), KRODGenIntExpr(4));
         p.writeVarDeclA2(KRODGenTypeIdent(KRO_TYP_REAL), KRODGenIdent("d"), KRODGenIntExpr(2),
                          KRODGenIntExpr(3));
       },
       "KROREAL a;\nKROCHAR* b;\nint c[4];\nKROREAL d[2][3];\n", 0, 0},
      {"an initializer breaks its line after ten items",
       [&](CWriter& p) { p << KRODGenArrayInitializer(12, reals12); },
       " { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, \n      10, 11} ", 0, 0},
      {"an initializer without items",
       [](CWriter& p) { p << KRODGenArrayInitializer(0, static_cast<const double*>(nullptr)); },
       " { } ", 0, 0},
      {"writeVarDeclInit of a one-dimensional initializer",
       [&](CWriter& p) { p.writeVarDeclInit("KROREAL", KRODGenIdent("w"), KRODGenArrayInitializer(3, reals3)); },
       "KROREAL w[] =  { 1, 2, 3} ;\n", 0, 0},
      {"writeVarDeclInit of an initializer of initializers",
       [&](CWriter& p) {
         // An initializer is itself an expression, so it can be an item of another one. The number
         // of empty brackets follows the nesting: one pair for plain numbers, two pairs for these
         // rows.
         KRODGenArrayInitializer row(3, reals3);
         KRODGenExpr* rows[] = {&row, &row};
         p.writeVarDeclInit("KROREAL", KRODGenIdent("m"), KRODGenArrayInitializer(2, rows));
       },
       "KROREAL m[][] =  {  { 1, 2, 3} ,  { 1, 2, 3} } ;\n", 0, 0},
      {"a static array",
       [&](CWriter& p) { p << KRODGenStaticArray("KROREAL", "w", KRODGenArrayInitializer(3, reals3)); },
       "static KROREAL w[] =  { 1, 2, 3} ;\n", 0, 0},
      {"member selectors by value and by pointer; by reference none",
       [](CWriter& p) {
         // The selector depends on how the owner is held: a dot by value, an arrow by pointer. For
         // a reference the C writer has no selector, so the two names run together. In the last
         // line the owner has no id and the member stands alone.
         KRODGenTypeIdent t(KRO_TYP_INT);
         p << KRODGenMemberVariable(var("owner", KRODGenTypeIdent("S", KRO_BY_VALUE)), t, KRODGenIdent("member")) << " ";
         p << KRODGenMemberVariable(var("owner", KRODGenTypeIdent("S", KRO_BY_POINTER)), t, KRODGenIdent("member")) << " ";
         p << KRODGenMemberVariable(var("owner", KRODGenTypeIdent("S", KRO_BY_REFERENCE)), t, KRODGenIdent("member")) << " ";
         p << KRODGenMemberVariable(KRODGenVariable(KRODGenTypeIdent("S"), KRODGenIdent()), t, KRODGenIdent("member"));
       },
       "owner.member owner->member ownermember member", 0, 0},
      {"an identifier's scope, unless it is the writer's own scope",
       [](CWriter& p) {
         // The copy has the same characters at another address. The writer p has no scope of its
         // own, so both identifiers keep the prefix.
         std::string sameText = kScope;
         p << KRODGenIdent(kScope, "Classify") << " " << KRODGenIdent(sameText.c_str(), "Classify");
         // This second writer shares the stream of p, so its text lands in the same expected
         // string.
         CWriter own(p.stream(), kScope);
         own << " " << KRODGenIdent(kScope, "Classify");
       },
       "kroModelClassify kroModelClassify Classify", 0, 0},
      {"the address of an identifier",
       [](CWriter& p) { p << KRODGenByRefIdent(KRODGenIdent("pred")); }, "&pred", 0, 0},
      {"writeDefConst",
       [](CWriter& p) {
         // The C form is a macro, so the type passed in does not appear in the text; the Java
         // writer does write it.
         p.writeDefConst(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("X"), KRODGenIntExpr(10));
       },
       "#define X 10\n", 0, 0},
      {"the type writer: struct flag, name, mark; no name for codes 0 and 5",
       [](CWriter& p) {
         // The two pending blanks go before the first type. Codes 0 and 5 have no type name, so
         // nothing appears between the two bars but the star of the pointer type.
         p.at(0, 2);
         p << KRODGenTypeIdent("S", KRO_BY_POINTER, 1) << "|" << KRODGenTypeIdent()
           << KRODGenTypeIdent(static_cast<KRO_TYP>(5)) << "|" << KRODGenTypeIdent(KRO_TYP_VOID);
       },
       "  struct S*||void", 0, 0},
      {"the begin manipulator",
       [](CWriter& p) { p << "f" << begin << "a"; }, "f (\n   a", 3, 0},
      {"the indent manipulator writes the level now",
       [](CWriter& p) { p.at(6, 0); p << indent << "x"; }, "      x", 6, 0},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    CWriter p(out);
    c.run(p);
    EXPECT_EQ(out.str(), c.expected) << c.what;
    EXPECT_EQ(p.level(), c.level) << c.what;
    EXPECT_EQ(p.pendingCount(), c.pending) << c.what;
  }
}

TEST(KRODGenProgram, BackEndsDifferInNamesMarksSelectorsAndScopes) {
  // make hands over a new writer, and the loop takes ownership of it at once.
  struct Lang {
    const char* what;
    std::function<KRODGenProgram*(std::ostream&)> make;
    const char* expected;
  };
  // The parts between the bars are type names, address marks, selectors and a scoped identifier.
  // For C the marks by value and by reference are empty and only the pointer gives a star, while
  // C++ gives & and *. Java marks the reference alone, has no arrow, and writes nothing for the
  // scoped identifier.
  const Lang langs[] = {
      {"C", [](std::ostream& o) { return new CWriter(o); },
       "KROREAL KROCHAR* int void | * | . -> | kroModelClassify"},
      {"C++", [](std::ostream& o) { return new CppWriter(o); },
       "KROREAL const KROCHAR* int void | &* | .. -> | kroModel::Classify"},
      {"Java", [](std::ostream& o) { return new JavaWriter(o); },
       "double String int void | & | ..  | "},
  };
  for (const Lang& l : langs) {
    std::ostringstream out;
    std::unique_ptr<KRODGenProgram> p(l.make(out));
    for (KRO_TYP t : {KRO_TYP_REAL, KRO_TYP_STRING, KRO_TYP_INT}) *p << p->typenam(t) << " ";
    *p << p->typenam(KRO_TYP_VOID) << " | ";
    for (KRO_ADDR_KIND k : {KRO_BY_VALUE, KRO_BY_REFERENCE, KRO_BY_POINTER}) p->writeValRefPtr(k);
    *p << " | ";
    // The selectors by value and by reference are written without a gap, so two dots mean that
    // both exist and one dot that the reference has none.
    for (KRO_ADDR_KIND k : {KRO_BY_VALUE, KRO_BY_REFERENCE}) p->writeSelector(k);
    *p << " ";
    p->writeSelector(KRO_BY_POINTER);
    *p << " | " << KRODGenIdent(kScope, "Classify");
    EXPECT_EQ(out.str(), l.expected) << l.what;
    // A code without a name yields a null pointer, so a caller that does more than stream the
    // result has to test it.
    EXPECT_EQ(p->typenam(static_cast<KRO_TYP>(0)), nullptr) << l.what;
    EXPECT_EQ(p->typenam(static_cast<KRO_TYP>(5)), nullptr) << l.what;
  }
}

TEST(KRODGenProgram, JavaConstantsAndStaticArrays) {
  std::ostringstream out;
  JavaWriter p(out);
  // Nothing is pending here, yet the constant is expected with three blanks in front:
  // writeDefConst of the Java writer indents by the level itself.
  p.at(3, 0);
  p.writeDefConst(KRODGenTypeIdent(KRO_TYP_INT), KRODGenIdent("X"), KRODGenIntExpr(10));
  const double values[] = {1, 2};
  KRODGenArrayInitializer init(2, values);
  p.writeStaticArray(KRODGenStaticArray(var("w", KRODGenTypeIdent(KRO_TYP_REAL)), init));
  EXPECT_EQ(out.str(), "   public static final int =10;\njava? double w[] = {  { 1, 2} ;\n");
}

TEST(KRODGenIdent, MakeIdTurnsAnyTextIntoAnIdentifier) {
  // Letters, digits and underscores stay, white space becomes an underscore, and other bytes
  // become x and two upper-case hex digits. A text that does not start with a letter gets an
  // underscore in front, so "2nd value-x" gives _2nd_valuex2Dx. An empty text gives a single
  // underscore.
  const struct {
    const char* text;
    const char* id;
  } cases[] = {
      {"age", "age"},
      {"marital status", "marital_status"},
      {"2nd value-x", "_2nd_valuex2Dx"},
      {"_id", "__id"},
      {"", "_"},
      {"\xE9", "_xE9"},
      {"a\tb\nc\rd\ve\ff", "a_b_c_d_e_f"},
      {"a\"b */", "ax22b_x2Ax2F"},
  };
  for (const auto& c : cases) {
    // makeId returns an array made with new[], which the caller owns and must free with delete[].
    char* id = KRODGenIdent::makeId(c.text);
    EXPECT_STREQ(id, c.id) << c.text;
    delete[] id;
    EXPECT_STREQ(KRODGenIdent(c.text).id(), c.id) << c.text;
  }
  // A null name differs from an empty one: it produces no id at all. The cast selects the
  // constructor that takes text.
  KRODGenIdent none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.name(), nullptr);
  EXPECT_FALSE(none.hasId());
}

TEST(KRODGenProgram, RealsReadBackAsTheSameDouble) {
  // Seventeen significant digits are enough to bring back any double exactly. One third and
  // 2.5e-300 would not survive the stream's default of six digits or a fixed number of decimals.
  for (double v : {0.1, 1.0 / 3, 2.5e-300, 123456789.123456789, -0.75}) {
    std::ostringstream out;
    {
      CWriter p(out);
      p << KRODGenRealExpr(v);
    }
    EXPECT_EQ(std::strtod(out.str().c_str(), nullptr), v) << out.str();
  }
}

// A decimal comma, so that a writer that kept the stream's locale shows it.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(KRODGenProgram, SetsClassicLocaleAndPrecisionAndPutsThemBack) {
  std::ostringstream out;
  // The locale takes over the facet and deletes it, so there is no delete here.
  out.imbue(std::locale(std::locale::classic(), new CommaPunct));
  out.precision(3);
  {
    // The constructor switches the stream to the classic locale and 17 digits, hence the point and
    // the long form 0.10000000000000001.
    CWriter p(out);
    p << 0.1 << " ";
    // The next 0.1 comes out short, which shows that the writer sets the precision once at
    // construction and not before each number.
    out.precision(4);  // the caller's choice after construction holds
    p << 0.1 << " ";
  }
  // The writer is gone, so the comma is back. The precision is again the 3 from before its
  // construction and not the later 4, which gives 0,123.
  out << 0.123456;
  EXPECT_EQ(out.str(), "0.10000000000000001 0.1 0,123");
  EXPECT_EQ(out.precision(), 3);
}

TEST(KRODGenProgram, ADestroyedExpressionIsNotWritten) {
  std::ostringstream out;
  CWriter p(out);
  // The object is built in a local buffer so that its destructor can be called by hand while the
  // memory stays in place; nothing frees or destroys it a second time.
  alignas(KRODGenIntExpr) unsigned char storage[sizeof(KRODGenIntExpr)];
  KRODGenIntExpr* gone = new (storage) KRODGenIntExpr(5);
  EXPECT_TRUE(gone->invariant());
  gone->~KRODGenIntExpr();
  // The skipped expression leaves a single line feed on the error stream, which is captured here
  // to be compared.
  testing::internal::CaptureStderr();
  p << "a" << *static_cast<const KRODGenExpr*>(static_cast<void*>(storage)) << "b";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n");
  EXPECT_EQ(out.str(), "ab");
}

}  // namespace
