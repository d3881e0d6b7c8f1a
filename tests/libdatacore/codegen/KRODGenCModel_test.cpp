/*
 * Generates whole model files in memory, compares them with expected text, then hands them to a
 * real C compiler and runs the result. writeModel drives the model and its program writer in the
 * order they need and returns the text; compileEveryWay stores that text as model.c, builds it
 * through run and returns what the sample main prints. The two driver programs compile against
 * that stored model.c, so they come after compileEveryWay in their tests. The last test drives the
 * C++ frame through a small derived class and checks its text without compiling it.
 */
#include "libdatacore/codegen/KRODGenCModel.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/codegen/KRODGenCProgram.h"
#include "libdatacore/codegen/KRODGenCppModel.h"
#include "libdatacore/codegen/KRODGenCppProgram.h"
#include "tests/support/KROTestFiles.h"

namespace {

// The name is raw text, not yet an identifier: KRODGenIdent derives the id from it, so blanks,
// quotes and reserved words are allowed here.
struct Field {
  const char* name;
  KRO_TYP code;
};

using Body = std::function<void(KRODGenProgram&)>;

// The whole file of a C model, in the calling order of the writer.
std::string writeModel(int type, const char* name, const std::vector<Field>& fields,
                       const Body& body, int withFunctions = 1) {
  // The program writes straight into this stream and the model writes through the program, so the
  // three are declared in that order and torn down in reverse.
  std::ostringstream out;
  KRODGenCProgram program(out);
  KRODGenCModel model(program);
  // A null name skips setName, which leaves the model to write "unknown" as its name in the head.
  if (name != nullptr) model.setName(name);
  model.setModelType(type);
  for (const Field& f : fields) model.addInputField(KRODGenTypeIdent(f.code), KRODGenIdent(f.name));
  model.beginCode(withFunctions);
  // This writes the function head with its opening brace. The body adds statements only, and the
  // closing brace comes from program.writeFuncEnd, which must run before endCode so that the
  // closing part of the file does not land inside the function.
  model.writeApplyFuncBegin();
  body(program);
  program.writeFuncEnd();
  model.endCode();
  return out.str();
}

// The text relies on res, the name the generated head gives to its result parameter. The 0.75 is
// streamed as a number and not as text, so it passes through the writer's number formatting; the
// sample main later shows it as 75 percent.
void classifyBody(KRODGenProgram& p) {
  p << "res->classID = \"yes\";\n" << "res->confidence = " << 0.75 << ";\n" << "return 0;\n";
}

// Both the golden file comparison and the compile test use this text, so a change of names, types
// or order here needs a matching change in demo_classify.c. The blank in the second name makes its
// id differ from its name.
std::string demoModel() {
  return writeModel(3, "demo", {{"age", KRO_TYP_REAL}, {"marital status", KRO_TYP_STRING}},
                    classifyBody);
}

// The time of writing is the one line that differs from run to run.
std::string masked(const std::string& text) {
  // The match stops before the line feed, so the lines after the time stay in the comparison. The
  // expression is static because it need be built just once.
  static const std::regex when("\\*\\* Generated at :     [^\n]*");
  return std::regex_replace(text, when, "** Generated at :     MASKED");
}

// Runs a shell command; the exit status, with its standard output and
// error in *output.
int run(const std::string& command, std::string* output) {
  // The redirection binds to the last command of the string, so the callers pass one simple
  // command each. If popen fails, *output keeps its former text.
  FILE* f = popen((command + " 2>&1").c_str(), "r");
  if (f == nullptr) return -1;
  output->clear();
  // The pipe is read to its end before pclose; a child with more output than the pipe holds would
  // otherwise block or be cut off.
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) output->append(buf, n);
  // A shell ended by a signal gives -1, and a shell reports a child killed by a signal as a
  // nonzero status, so a crash of a generated program cannot pass for the expected 0.
  int status = pclose(f);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With GCC, -std=c99 turns trigraph replacement on, while the GNU modes keep asm and typeof as
// keywords and may predefine linux. A name can therefore compile in one mode and break in the
// other.
const char* const kModes[] = {"-std=c99", ""};

// The file compiled as a header, with its functions, and as a program with
// the sample main, in both language modes; the program's output is returned
// (of the last mode).
std::string compileEveryWay(const std::string& source, const std::string& dir) {
  // The path goes into the shell commands unquoted, so it must hold no blanks or shell characters.
  // File names are fixed, so the second mode overwrites the objects and the program of the first.
  std::string file = dir + "/model.c";
  writeFile(file, source);
  std::string printed;
  for (const char* mode : kModes) {
    std::string cc = std::string(KRO_TEST_CC) + " " + mode + " -Wall -Werror ";
    std::string log;
    // EXPECT is used in this function because the ASSERT macros return without a value and need a
    // void function. A failed build therefore still goes on to the next steps.
    EXPECT_EQ(run(cc + "-c " + file + " -o " + dir + "/h.o", &log), 0) << mode << log;
    EXPECT_EQ(log, "") << mode;
    EXPECT_EQ(run(cc + "-DKRO_INCLUDE_CODE -c " + file + " -o " + dir + "/c.o", &log), 0)
        << mode << log;
    // A zero status alone would let through messages that are not errors, so the compiler must
    // also stay silent.
    EXPECT_EQ(log, "") << mode;
    EXPECT_EQ(run(cc + "-DKRO_INCLUDE_CODE -DKRO_INCLUDE_MAIN " + file + " -o " + dir + "/main",
                  &log), 0) << mode << log;
    EXPECT_EQ(log, "") << mode;
    EXPECT_EQ(run(dir + "/main", &printed), 0) << mode;
  }
  return printed;
}

TEST(KRODGenCModel, ClassificationModelEqualsTheHandWrittenFile) {
  std::string text = demoModel();
  // The time line is checked for its shape here because masked would hide a malformed one. The day
  // of the month may be padded with a blank, and the head comment must close on the very next
  // line.
  EXPECT_TRUE(std::regex_search(
      text, std::regex("\n\\*\\* Generated at :     [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                       "\\d\\d:\\d\\d:\\d\\d \\d{4}\n\\*/\n")));
  // The golden file already holds the word MASKED, so only the generated text is masked. The
  // assertion tells a missing or empty file apart from a difference in content.
  std::string golden = readFile(KRO_TEST_DATA_DIR "/codegen/demo_classify.c");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(masked(text), golden);
}

TEST(KRODGenCModel, ClassificationModelCompilesAndRuns) {
  KROTestTempDir dir("kro_codegen_");
  // With an empty path the files would be written to the root directory, so the test stops here.
  ASSERT_FALSE(dir.path().empty());
  EXPECT_EQ(compileEveryWay(demoModel(), dir.path()),
            "predicted class is 'yes'\nconfidence = 75 percent\n");

  // The setters and the reset function, driven from C.
  std::string log;
  for (const char* mode : kModes) {
    // The -I option puts the directory where compileEveryWay left model.c on the driver's include
    // path. The sample main stays switched off, since KRO_INCLUDE_MAIN is not defined.
    std::string cc = std::string(KRO_TEST_CC) + " " + mode + " -Wall -Werror -DKRO_INCLUDE_CODE ";
    ASSERT_EQ(run(cc + "-I" + dir.path() + " " KRO_TEST_DATA_DIR "/codegen/setters_driver.c -o " +
                      dir.path() + "/driver", &log), 0) << mode << log;
    EXPECT_EQ(run(dir.path() + "/driver", &log), 0) << mode << "check " << log;
    EXPECT_EQ(log, "ok\n");
  }
}

TEST(KRODGenCModel, PredictionModelDeclaresPredictValueAndPrintsTheValue) {
  // Type 4 selects the prediction frame, whose result struct carries predictedValue in place of
  // classID and confidence, so the body has to fill that member.
  std::string text = writeModel(4, "price", {{"size", KRO_TYP_REAL}}, [](KRODGenProgram& p) {
    p << "res->predictedValue = " << 2.5 << ";\n" << "return 0;\n";
  });
  EXPECT_NE(text.find("struct KROModelPredictedValue{\n      KROREAL   predictedValue;\n"),
            std::string::npos);
  EXPECT_NE(text.find("extern\nint kroModelPredictValue(\n \tstruct KROModelInput* pf,\n"
                      " \tstruct KROModelPredictedValue* res);\n"),
            std::string::npos);
  EXPECT_NE(text.find("   rc = kroModelPredictValue(&inputValues,&pred);\n"), std::string::npos);
  // These searches cover the whole file, comments included; a model or field name that contained
  // either word would fail them.
  EXPECT_EQ(text.find("Classify"), std::string::npos);
  EXPECT_EQ(text.find("classID"), std::string::npos);
  KROTestTempDir dir("kro_codegen_");
  ASSERT_FALSE(dir.path().empty());
  EXPECT_EQ(compileEveryWay(text, dir.path()), "predicted value is '2.5'\n");
}

// Names are text from outside: in comments and string literals of the file
// they must neither end the comment or literal nor form a trigraph, and
// each member id must be a free identifier. Every field must still be
// found by its exact name.
TEST(KRODGenCModel, HostileNamesCompileAndAreFoundByTheirExactNames) {
  // Each row is checked twice: the generated file must compile with the name in its comments,
  // literals and members, and the driver must reach the field by the name's exact bytes. Rows that
  // would form a trigraph are split into adjacent strings so that this source does not contain
  // one.
  const struct {
    const char* name;
    KRO_TYP code;
    // An octal escape takes at most three digits, so \0017 means byte 1 followed by the digit 7,
    // as in the name.
    const char* literal;  // the name as the driver writes it in C
    const char* member;
  } fields[] = {
      {"a\"b */ x", KRO_TYP_REAL, R"(a\"b */ x)", "ax22b_x2Ax2F_x"},
      {"a b", KRO_TYP_REAL, "a b", "a_b"},
      {"a_b", KRO_TYP_STRING, "a_b", "a_b_2"},
      {"int", KRO_TYP_REAL, "int", "int_2"},
      {"linux", KRO_TYP_STRING, "linux", "linux_2"},
      {"KROREAL", KRO_TYP_REAL, "KROREAL", "KROREAL_2"},
      {"EOF", KRO_TYP_STRING, "EOF", "EOF_2"},
      {"asm", KRO_TYP_REAL, "asm", "asm_2"},
      {"typeof", KRO_TYP_REAL, "typeof", "typeof_2"},
      {"_LINE__", KRO_TYP_REAL, "_LINE__", "__LINE___2"},
      {"_id", KRO_TYP_STRING, "_id", "__id_2"},
      {"q?" "?=\001" "7", KRO_TYP_REAL, R"(q\?\?=\0017)", "qx3Fx3Fx3Dx017"},
      {"back\\slash", KRO_TYP_REAL, R"(back\\slash)", "backx5Cslash"},
      {"line\nfeed", KRO_TYP_STRING, R"(line\012feed)", "line_feed"},
      {"*/*", KRO_TYP_REAL, "*/*", "_x2Ax2Fx2A"},
      {"caf\xE9", KRO_TYP_REAL, "caf\xE9", "cafxE9"},
  };
  std::vector<Field> list;
  for (const auto& f : fields) list.push_back({f.name, f.code});
  // In the head the line feed turns into a blank, and a blank is put between star and slash and
  // between the two question marks. Left whole, the last three characters would be the trigraph
  // for a backslash.
  std::string text = writeModel(3, "bad */ name\nends ?" "?/", list, classifyBody);
  EXPECT_NE(text.find("** Name of model =    bad * / name ends ? ?/\n"), std::string::npos);
  EXPECT_NE(text.find("   KROREAL  ax22b_x2Ax2F_x;\t   /* a\"b * / x */\n"), std::string::npos);
  EXPECT_NE(text.find("   KROCHAR*  line_feed;\t   /* line feed */\n"), std::string::npos);
  // Here both pairs are split: star-slash would end the comment, and slash-star inside a comment
  // draws a warning that -Werror turns into a failure.
  EXPECT_NE(text.find("   KROREAL  _x2Ax2Fx2A;\t   /* * / * */\n"), std::string::npos);

  KROTestTempDir dir("kro_codegen_");
  ASSERT_FALSE(dir.path().empty());
  EXPECT_EQ(compileEveryWay(text, dir.path()),
            "predicted class is 'yes'\nconfidence = 75 percent\n");

  // A driver that sets each field by its name and looks at its member.
  std::string driver = "#include \"model.c\"\n#include <stdio.h>\nint main(void)\n{\n"
                       "    static KROCHAR text[] = \"t\";\n    struct KROModelInput in;\n";
  // The position of a field serves as the value set and as the driver's exit status on failure, so
  // status 3 points to the third row. Real fields get n.5, which is exact in binary and differs
  // per field, so a value in the wrong member shows. String fields get text + n % 2, that is text
  // + 1 for the third row; the array has two bytes, and the comparison is of pointers, not of
  // contents.
  int i = 0;
  for (const auto& f : fields) {
    std::string n = std::to_string(++i);
    if (f.code == KRO_TYP_REAL)
      driver += "    if (kroModelSetRealValue(&in, \"" + std::string(f.literal) + "\", " + n +
                ".5) != 0 || in." + f.member + " != " + n + ".5) return " + n + ";\n";
    else
      driver += "    if (kroModelSetStringValue(&in, \"" + std::string(f.literal) + "\", text + " +
                n + " % 2) != 0 || in." + f.member + " != text + " + n + " % 2) return " + n +
                ";\n";
  }
  driver += "    printf(\"ok\\n\");\n    return 0;\n}\n";
  writeFile(dir.path() + "/driver.c", driver);
  for (const char* mode : kModes) {
    std::string log;
    // The driver includes model.c from its own directory and defines main itself, so
    // KRO_INCLUDE_CODE is set and KRO_INCLUDE_MAIN is not.
    ASSERT_EQ(run(std::string(KRO_TEST_CC) + " " + mode + " -Wall -Werror -DKRO_INCLUDE_CODE " +
                      dir.path() + "/driver.c -o " + dir.path() + "/driver", &log), 0)
        << mode << log;
    EXPECT_EQ(run(dir.path() + "/driver", &log), 0) << mode << " field " << log;
    EXPECT_EQ(log, "ok\n");
  }
}

TEST(KRODGenCModel, FileShapesOfTheCallingOrder) {
  auto returnZero = [](KRODGenProgram& p) { p << "return 0;\n"; };
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character further on, so overlapping occurrences would count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // The texts of these cases are searched and not compiled. An entry in present must occur
  // somewhere in the file, one in absent nowhere, comments included.
  const struct {
    const char* what;
    std::function<std::string()> write;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } cases[] = {
      {"a model without a name",
       [&] { return writeModel(3, nullptr, {}, returnZero); },
       {"\n** Name of model =    unknown\n"},
       {}},
      {"a model without fields",
       [&] { return writeModel(3, "m", {}, returnZero); },
       {"struct KROModelInput {\n} kroModelGlobalInput;\n#define KROMODEL_NB_INPUT_FIELDS  0\n",
        "} KroModelFields[KROMODEL_NB_INPUT_FIELDS] = {\n};\n"},
       {}},
      {"beginCode(0) writes no setters and no reset",
       [&] { return writeModel(3, "m", {{"age", KRO_TYP_REAL}}, returnZero, 0); },
       {"#ifdef KRO_INCLUDE_CODE\n\nint kroModelClassify(\n"},
       {"kroModelResetValues", "kroModelSetRealValue", "kroModelSetStringValue", "KroModelFields"}},
      {"repeated ids take the first free suffix",
       [&] {
         // The second x finds x taken and becomes x_2. The field really named x_2 then finds that
         // id taken and becomes x_2_2, and the last x passes over x and x_2 to x_3.
         return writeModel(3, "m", {{"x", KRO_TYP_REAL}, {"x", KRO_TYP_REAL},
                                    {"x_2", KRO_TYP_REAL}, {"x", KRO_TYP_REAL}}, returnZero);
       },
       {"   KROREAL  x;\t   /* x */\n   KROREAL  x_2;\t   /* x */\n"
        "   KROREAL  x_2_2;\t   /* x_2 */\n   KROREAL  x_3;\t   /* x */\n",
        "(char*)(&KroModelGlobalInput.x_2_2)-", "   \tpf->x_3 = KRO_MISSING_REAL;\n",
        "   inputValues.x_3 = KRO_MISSING_REAL;\n"},
       {}},
      {"a model type without result",
       [&] { return writeModel(7, "m", {{"age", KRO_TYP_REAL}}, returnZero); },
       {"struct  pred;\n", "rc = (&inputValues,&pred);\n"},
       {"KROModelPredicted", "kroModelClassify", "kroModelPredictValue", "printf(\"pred"}},
      {"setInputFields writes the head once; later fields join the copied list",
       [] {
         // This sequence is written out because writeModel passes its fields through addInputField
         // and does not call setInputFields.
         std::ostringstream out;
         KRODGenCProgram program(out);
         KRODGenCModel model(program);
         model.setModelType(1);
         KRODGenArgList fields;
         fields.add(KRODGenTypeIdent(KRO_TYP_REAL), KRODGenIdent("age"));
         model.setInputFields(fields);
         // The local list still holds one field at this point; the count of 2 in the file shows
         // that the model extends its own copy. This call also uses the overload that takes a
         // variable.
         model.addInputField(
             KRODGenVariable(KRODGenTypeIdent(KRO_TYP_STRING), KRODGenIdent("job")));
         model.beginCode(1);
         model.writeApplyFuncBegin();
         // No body is written, so the braces of the function follow each other directly in the
         // expected text.
         program.writeFuncEnd();
         model.endCode();
         return out.str();
       },
       {"#define KROMODEL_NB_INPUT_FIELDS  2\n", "   \tpf->job = KRO_MISSING_STRING;\n",
        "int kroModelClassify(\n \tstruct KROModelInput* pf,\n"
        " \tstruct KROModelPredictedClass* res)\n{\n}\n"},
       {}},
  };
  for (const auto& c : cases) {
    std::string text = c.write();
    EXPECT_EQ(count(text, "Program generated by"), 1) << c.what;
    for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << c.what << ": " << p;
    for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.what << ": " << a;
  }
}

// The C++ frame leaves the sample main and the apply head to a derived
// class; this one writes the classify head there.
class CppModel : public KRODGenCppModel {
 public:
  using KRODGenCppModel::KRODGenCppModel;
  // Nothing is written here, so the expected tail shows just what the frame itself puts before the
  // closing #endif.
  void writeExampleMain() override {}
  void writeApplyFuncBegin() override { writeClfFuncBegin(); }
};

TEST(KRODGenCppModel, WritesTheClassFrame) {
  std::ostringstream out;
  {
    // The inner block destroys the model and then its writer before the text is examined.
    KRODGenCppProgram program(out);
    CppModel model(program);
    model.setModelType(3);
    model.addInputField(KRODGenTypeIdent(KRO_TYP_REAL), KRODGenIdent("age"));
    model.addInputField(KRODGenTypeIdent(KRO_TYP_STRING), KRODGenIdent("job */"));
    model.beginCode(1);
    model.writeApplyFuncBegin();
    program.writeFuncEnd();
    model.endCode();
  }
  std::string text = out.str();
  // rfind with start position 0 can match only at the beginning, so a result of 0 means the file
  // starts with this class.
  EXPECT_EQ(text.rfind("class KROClassifier {\n   public:\n      const KROCHAR*  classID;\n"
                       "      KROREAL   confidence;\n      virtual int classify();\n};\n\n"
                       "/*-----",
                       0),
            0u);
  // The comparison is anchored at the end of the file. The comment that opens after the first
  // class is left out of both checks, apart from its first characters.
  const std::string tail =
      "#define KROMODEL_NB_INPUT_FIELDS  2\n"
      "\n#ifndef KRO_MODEL_NB_INPUT_FIELDS\n"
      "#define KRO_MODEL_NB_INPUT_FIELDS  KROMODEL_NB_INPUT_FIELDS\n#endif\n"
      "\nclass KROModel : public KROClassifier {\n"
      "   public:\n"
      "    \tKROREAL  age;\t   /* age */\n"
      "   \tconst KROCHAR*  job_x2Ax2F;\t   /* job * / */\n"
      "   \n   \tvoid ResetValues();\n"
      "   \n   \tint classify();\n"
      "\n};\n\n"
      "\n\n/*--------  begin code ---------- */\n\n#ifdef KRO_INCLUDE_CODE\n\n"
      "\nvoid KROModel::ResetValues()\n{\n"
      "   \tage = KRO_MISSING_REAL;\n   \tjob_x2Ax2F = KRO_MISSING_STRING;\n};\n\n"
      "\nint KROModel::classify()\n{\n}\n\n\n"
      " /** !? add example **/\n#endif /* KRO_INCLUDE_CODE */\n\n";
  // Without this check a shorter text would make the unsigned subtraction below wrap around, and
  // substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
