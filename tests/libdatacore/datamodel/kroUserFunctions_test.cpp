#include "libdatacore/datamodel/kroUserFunctions.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <inttypes.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUFile.h"
#include "tests/support/KROTestField.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

// The registries and the once-flag of the library search are process-wide,
// so every scenario runs in a child process of its own (the parent never
// touches them). A scenario returns 0 when its checks hold; otherwise it
// says on standard error what failed and returns 1.

namespace fs = std::filesystem;

namespace {

#define CHECK(cond)                                                                 \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #cond);       \
      return 1;                                                                     \
    }                                                                               \
  } while (0)

std::string fixture(const char* library) {
  return std::string(KRO_TEST_USERFUNC_DIR) + "/" + library + "/UserFunc.exe";
}
std::string fixtureDir(const char* library) {
  return std::string(KRO_TEST_USERFUNC_DIR) + "/" + library;
}

// Each test's own directory, with the child's message file in it.
class UserFunctionsTest : public ::testing::Test {
 protected:
  UserFunctionsTest() : dir_("krousrfn") {}
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string messageFile() const { return path("messages.log"); }

  // Runs the scenario in a child with messages going to messageFile() and
  // expects it to end with status 0; the child exits normally, so that the
  // process's exit hooks run.
  template <class Scenario>
  void inChild(Scenario scenario) {
    EXPECT_EXIT(
        {
          KROMsg::init(KRO_TEST_CATALOG, messageFile().c_str());
          const int code = scenario();
          if (code != 0) std::fprintf(stderr, "messages:\n%s", readFile(messageFile()).c_str());
          KROMsg::exit();
          std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");
  }

  KROTestTempDir dir_;
};

// Declares, evaluates at the value text and frees; the result or -1.
double evalReal(KROFunction<double>* f, const char* value) {
  if (f == nullptr) return -1.0;
  KROTestField x("x", KRO_FIELD_CONTINUOUS);
  x.set(value);
  KROField* args[] = {&x};
  double result = -1.0;
  long width = 0;
  void* state = nullptr;
  f->function(args, 1, KRO_STATE_DECLARE, result, width, state);
  f->function(args, 1, KRO_STATE_EVALUATE, result, width, state);
  f->function(args, 1, KRO_STATE_FREE, result, width, state);
  return result;
}

std::string evalText(KROFunction<char*>* f, const char* a, const char* b) {
  if (f == nullptr) return "<none>";
  KROTestField x("x"), y("y");
  x.set(a);
  y.set(b);
  KROField* args[] = {&x, &y};
  char* result = nullptr;
  long width = 0;
  void* state = nullptr;
  f->function(args, 2, KRO_STATE_DECLARE, result, width, state);
  f->function(args, 2, KRO_STATE_EVALUATE, result, width, state);
  std::string text = result != nullptr ? result : "<null>";
  f->function(args, 2, KRO_STATE_FREE, result, width, state);
  return text;
}

// ---------------------------------------------------------------- finding UserFunc.exe

TEST_F(UserFunctionsTest, LibraryInBinDirRegistersAfterBothRegistries) {
  const std::string out = path("stdout");
  inChild([&] {
    setenv("KRO_BIN_DIR", fixtureDir("myfunc").c_str(), 1);
    CHECK(std::freopen(out.c_str(), "w", stdout) != nullptr);
    char name[] = "myfunc";
    KROFunction<double>* f = KROFunction<double>::get(name);
    CHECK(f != nullptr);
    CHECK(KROFunction<char*>::cvFunctionsDeclared == 1);
    CHECK(KROFunction<double>::get("myfunc") == f);
    CHECK(evalReal(f, "21") == 42.0);
    CHECK(KROFunction<char*>::get("myfunc") == nullptr);
    CHECK(readFile(messageFile()).find("(E)") == std::string::npos);
    return 0;
  });
  EXPECT_EQ("kroAddRealFunction(... myfunc ...)\n", readFile(out));
}

// The library is looked for once: a file that appears later is not loaded.
TEST_F(UserFunctionsTest, BinDirWithoutLibraryKeepsTheBuiltInsAndIsSearchedOnce) {
  const std::string bin = path("bin");
  ASSERT_TRUE(fs::create_directory(bin));
  inChild([&] {
    setenv("KRO_BIN_DIR", bin.c_str(), 1);
    CHECK(KROFunction<double>::get("abs") != nullptr);
    CHECK(KROFunction<double>::get("myfunc") == nullptr);
    fs::copy_file(fixture("myfunc"), bin + "/UserFunc.exe");
    CHECK(KROFunction<char*>::get("concat") != nullptr);
    CHECK(KROFunction<double>::get("myfunc") == nullptr);
    CHECK(readFile(messageFile()).find("(E)") == std::string::npos);
    return 0;
  });
}

// Without KRO_BIN_DIR the working directory's UserFunc.exe is loaded, not
// one that the loader would find on LD_LIBRARY_PATH. The loader reads that
// variable at start-up, so the lookup runs in a program started for it.
TEST_F(UserFunctionsTest, WithoutBinDirTheWorkingDirectoryLibraryLoads) {
  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    if (chdir(fixtureDir("myfunc").c_str()) != 0) _exit(120);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "KRO_BIN_DIR=", 12) != 0 && std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0)
        env.push_back(*e);
    }
    env.push_back("LD_LIBRARY_PATH=" + fixtureDir("failing"));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char probe[] = KRO_TEST_USERFUNC_PROBE;
    char name[] = "myfunc";
    char* argv[] = {probe, name, nullptr};
    execve(probe, argv, envp.data());
    _exit(121);
  }
  close(pipeFds[1]);
  std::string out;
  char buffer[256];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("kroAddRealFunction(... myfunc ...)\nfound myfunc 42\n", out);
}

// ---------------------------------------------------------------- what a library does

// User functions register after every built-in, so a user "abs" and a
// user text "concat" are refused and the built-ins stay.
TEST_F(UserFunctionsTest, UserFunctionsCannotReplaceBuiltIns) {
  inChild([&] {
    setenv("KRO_BIN_DIR", fixtureDir("clash").c_str(), 1);
    KROFunction<double>* abs = KROFunction<double>::get("abs");
    CHECK(evalReal(abs, "-3") == 3.0);
    CHECK(evalText(KROFunction<char*>::get("concat"), "ab", "cd") == "abcd");
    const std::string messages = readFile(messageFile());
    CHECK((KROTestMessages::numbers(messages) == std::vector<long>{2166, 2166}));
    CHECK(messages.find("named abs is") != std::string::npos);
    CHECK(messages.find("named concat is") != std::string::npos);
    return 0;
  });
}

TEST_F(UserFunctionsTest, LibraryWithoutEntryIsReportedOnce) {
  inChild([&] {
    setenv("KRO_BIN_DIR", fixtureDir("nomain").c_str(), 1);
    CHECK(KROFunction<double>::get("nothing") == nullptr);
    CHECK(KROFunction<char*>::get("nothing") == nullptr);
    CHECK(KROFunction<double>::get("abs") != nullptr);
    const std::string messages = readFile(messageFile());
    CHECK((KROTestMessages::numbers(messages) == std::vector<long>{2209}));
    CHECK(messages.find(fixture("nomain") + " () has no entry local_main") != std::string::npos);
    return 0;
  });
}

// local_main returning 1 fails the load; what it registered stays. The
// trace shows the load and the entry's address.
TEST_F(UserFunctionsTest, FailingEntryKeepsItsFunctionsAndTraces) {
  const std::string trace = path("trace.log");
  inChild([&] {
    KROMsg::init(KRO_TEST_CATALOG, messageFile().c_str(), nullptr, 1, trace.c_str());
    setenv("KRO_BIN_DIR", "/nonexistent-kro-bin-dir", 1);
    const std::string lib = fixture("failing");
    CHECK(kroUserDefinedFunctionDeclarationsExe(lib.c_str(), "label") == -2);
    CHECK(KROFunction<double>::get("failingFunc") != nullptr);
    CHECK(KROTestMessages::numbers(readFile(messageFile())).empty());

    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    CHECK(handle != nullptr);
    char address[64];
    std::snprintf(address, sizeof address, "(%" PRIXPTR ")",
                  reinterpret_cast<uintptr_t>(dlsym(handle, "local_main")));
    const std::string traced = readFile(trace);
    CHECK(traced.find("krodfdcl: load user-exe '" + lib + "' 'label'") != std::string::npos);
    CHECK(traced.find("krodfdcl: call user-exe " + lib + " " + address) != std::string::npos);
    return 0;
  });
}

TEST_F(UserFunctionsTest, LoaderErrors) {
  inChild([&] {
    CHECK(kroUserDefinedFunctionDeclarationsExe(nullptr, "x") == -2);
    CHECK(kroUserDefinedFunctionDeclarationsExe("/nonexistent-kro/lib.so", nullptr) == -2);
    CHECK(kroUserDefinedFunctionDeclarationsObj(nullptr, "-lm") == -2);
    const std::string messages = readFile(messageFile());
    CHECK((KROTestMessages::numbers(messages) == std::vector<long>{2206, 2208, 2205}));
    CHECK(messages.find("/nonexistent-kro/lib.so () cannot be loaded") != std::string::npos);
    return 0;
  });
}

// The exported calls announce each registration on standard output; a
// failed one frees what it took over (the leak check watches).
TEST_F(UserFunctionsTest, AddFunctionsAnnounceAndRegister) {
  const std::string out = path("stdout");
  inChild([&] {
    CHECK(std::freopen(out.c_str(), "w", stdout) != nullptr);
    auto real = [] { return KROExtendedFieldType::signature(KRO_CARD_SINGLE, KRO_DATA_REAL); };
    KROFunction<double>::Function f = [](KROField**, long, KRO_ComputationState, double& r, long&,
                                         void*&) {
      r = 7.0;
      return 1;
    };
    KROFunction<char*>::Function t = [](KROField**, long, KRO_ComputationState, char*&, long&,
                                        void*&) { return 0; };
    CHECK(kroAddRealFunction(nullptr, f, real(), 1, 1, 0) == -2);
    CHECK(kroAddRealFunction("negative", f, real(), -1, 1, 0) == -2);
    CHECK(kroAddStringFunction("userText", t, real(), 1, 1, 0) == 0);
    CHECK(kroAddStringFunction("userText", t, real(), 1, 1, 0) == -2);
    CHECK(kroAddRealFunction("userReal", f, real(), 1, 1, 0) == 0);
    setenv("KRO_BIN_DIR", "/nonexistent-kro-bin-dir", 1);
    CHECK(evalReal(KROFunction<double>::get("userReal"), "1") == 7.0);
    CHECK(KROFunction<char*>::get("userText") != nullptr);
    CHECK((KROTestMessages::numbers(readFile(messageFile())) == std::vector<long>{2167, 2164, 2166}));
    return 0;
  });
  EXPECT_EQ(
      "kroAddRealFunction(... (null) ...)\n"
      "kroAddRealFunction(... negative ...)\n"
      "kroAddStringFunction(... userText ...)\n"
      "kroAddStringFunction(... userText ...)\n"
      "kroAddRealFunction(... userReal ...)\n",
      readFile(out));
}

// ---------------------------------------------------------------- linking an object

// An object named with a leading '-', a blank and ';' links and loads; the
// private directory and the library go at exit.
TEST_F(UserFunctionsTest, ObjectLinksLoadsAndLeavesNothingBehind) {
  const std::string tmp = path("tmp");
  const std::string work = path("work");
  ASSERT_TRUE(fs::create_directory(tmp));
  ASSERT_TRUE(fs::create_directory(work));
  fs::copy_file(KRO_TEST_USER_OBJECT, work + "/-user obj;1.o");
  inChild([&] {
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("KRO_BIN_DIR", "/nonexistent-kro-bin-dir", 1);
    CHECK(chdir(work.c_str()) == 0);
    CHECK(kroUserDefinedFunctionDeclarationsObj("-user obj;1.o", "-lm") == 0);
    KROFunction<char*>* f = KROFunction<char*>::get("objfunc");
    CHECK(evalText(f, "a", "b") == "obj");
    CHECK(!fs::is_empty(tmp));
    CHECK(KROTestMessages::numbers(readFile(messageFile())).empty());
    return 0;
  });
  EXPECT_TRUE(fs::is_empty(tmp));
}

// Writes each argument it gets as a line of `args`, then fails.
std::string writeFakeLinker(const std::string& dir) {
  const std::string script = dir + "/fake-ld";
  writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir + "/args'\nexit 1\n");
  chmod(script.c_str(), 0700);
  return script;
}

TEST_F(UserFunctionsTest, LinkerGetsTheArgumentsOneByOne) {
  const std::string tmp = path("tmp");
  ASSERT_TRUE(fs::create_directory(tmp));
  const std::string linker = writeFakeLinker(dir_.path());
  const std::string trace = path("trace.log");
  inChild([&] {
    KROMsg::init(KRO_TEST_CATALOG, messageFile().c_str(), nullptr, 1, trace.c_str());
    setenv("TMPDIR", tmp.c_str(), 1);
    kroLinkerPath = linker.c_str();
    // Words that are options other than -l and -L, or option files, are
    // refused before anything is made or run.
    const char* refused[] = {"-plugin x.so", "@opts", "-l", "-L", "-lm -Wl,-z,now"};
    for (const char* words : refused) {
      CHECK(kroUserDefinedFunctionDeclarationsObj("u.o", words) == -2);
    }
    CHECK(!KROUFile::exists((dir_.path() + "/args").c_str()));
    CHECK(fs::is_empty(tmp));
    std::string messages = readFile(messageFile());
    CHECK((KROTestMessages::numbers(messages) == std::vector<long>(5, 2210)));
    CHECK(messages.find("failed: error " + std::to_string(EINVAL) + ", " + std::strerror(EINVAL)) !=
          std::string::npos);

    CHECK(kroUserDefinedFunctionDeclarationsObj("-x.o", " -lm  -L/opt/lib\tlibextra.a ") == -2);
    const std::vector<std::string> args = lines(readFile(dir_.path() + "/args"));
    CHECK(args.size() == 10);
    const std::vector<std::string> head(args.begin(), args.begin() + 9);
    CHECK((head == std::vector<std::string>{"-shared", "-e", "local_main", "./-x.o", "-lc", "-lm",
                                             "-L/opt/lib", "libextra.a", "-o"}));
    CHECK(args[9].rfind(tmp + "/kro", 0) == 0);
    CHECK(args[9].find("/kro", tmp.size() + 4) != std::string::npos);
    const std::string joined =
        linker + " -shared -e local_main ./-x.o -lc -lm -L/opt/lib libextra.a -o " + args[9];
    messages = readFile(messageFile());
    CHECK(messages.find(joined + " failed: error 0") != std::string::npos);
    const std::string traced = readFile(trace);
    CHECK(traced.find("krodfdcl: link user-obj '-x.o' ' -lm  -L/opt/lib\tlibextra.a '") !=
          std::string::npos);
    CHECK(traced.find("krodfdcl: " + joined + "\n") != std::string::npos);
    return 0;
  });
  EXPECT_TRUE(fs::is_empty(tmp));
}

// A linker that cannot be started: 2210 with ENOENT; the process's own
// temporary files stay until its exit and its buffered output is written
// once.
TEST_F(UserFunctionsTest, MissingLinkerLeavesTheProcessIntact) {
  const std::string out = path("stdout");
  const std::string kept = path("kept");
  const std::string tmp = path("tmp");
  writeFile(kept, "x");
  ASSERT_TRUE(fs::create_directory(tmp));
  inChild([&] {
    setenv("TMPDIR", tmp.c_str(), 1);
    CHECK(std::freopen(out.c_str(), "w", stdout) != nullptr);
    std::printf("written before the link\n");
    KROUFile::atexitRemove(kept.c_str());
    kroLinkerPath = "/nonexistent-kro/ld";
    CHECK(kroUserDefinedFunctionDeclarationsObj(KRO_TEST_USER_OBJECT, nullptr) == -2);
    CHECK(KROUFile::exists(kept.c_str()));
    const std::string messages = readFile(messageFile());
    CHECK((KROTestMessages::numbers(messages) == std::vector<long>{2210}));
    CHECK(messages.find(std::string("error ") + std::to_string(ENOENT) + ", " +
                        std::strerror(ENOENT)) != std::string::npos);
    return 0;
  });
  EXPECT_EQ("written before the link\n", readFile(out));
  EXPECT_FALSE(KROUFile::exists(kept.c_str()));
  EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace
