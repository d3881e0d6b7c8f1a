#include "libdatacore/datamodel/kroUserFunctions.h"

#include <dlfcn.h>
#include <inttypes.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "libdatacore/foundation/KRODTrace.h"
#include "libdatacore/foundation/KROMsg.h"
#include "libdatacore/foundation/KROUError.h"
#include "libdatacore/foundation/KROUFile.h"
#include "libdatacore/foundation/KROUProcess.h"

extern char** environ;

#ifndef KRO_LINKER_PATH
#define KRO_LINKER_PATH "/usr/bin/ld"
#endif

const char* kroLinkerPath = KRO_LINKER_PATH;

namespace {

// Set once the search for the user library has started.
int cvUserFunctionsLookedFor = 0;

void trace(const std::string& what) {
  KRODTrace::trace(KRO_COMP_DATA_ACCESS, "krodfdcl", what.c_str());
}

void freeSignature(KROArray<KROExtendedFieldType*>* signature) {
  if (signature == nullptr) return;
  for (long i = 0; i < signature->numberOfElements(); ++i) delete signature->get(i);
  delete signature;
}

template <class T>
short addFunction(const char* caller, const char* name, typename KROFunction<T>::Function function,
                  KROArray<KROExtendedFieldType*>* signature, long nbArguments, int stateless,
                  long reserved) {
  std::printf("%s(... %s ...)\n", caller, name != nullptr ? name : "(null)");
  std::fflush(stdout);
  short rc = 0;
  KROFunction<T>* f = nullptr;
  try {
    f = new KROFunction<T>(rc, name, function, signature, nbArguments, stateless, reserved);
  } catch (const std::bad_alloc&) {
    freeSignature(signature);
    return -2;
  }
  if (rc != 0) delete f;  // frees the signature it took over
  return rc;
}

// The recorded utility error, reported as an error.
short reportUtilityError() {
  return KROMsg::getInstance()->iexception(-2, KRO_COMP_DATA_ACCESS, KROUError::cvErrorId,
                                           KROUError::cvErrorArg1, KROUError::cvErrorArg2,
                                           KROUError::cvErrorArg3);
}

// A word of the libraries list that the linker may get: -lNAME, -LDIR, or
// a word that is no option (ld reads further options from an '@' file).
bool acceptedLibraryWord(const std::string& word) {
  if (word[0] == '@') return false;
  if (word[0] != '-') return true;
  return word.size() > 2 && (word[1] == 'l' || word[1] == 'L');
}

std::vector<std::string> blankSeparatedWords(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ' ' || *p == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += *p;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  return text;
}

// Runs args[0] with args as its argument vector and waits for it. 0 when
// it ran, with ranAndFailed set when it ended other than with status 0;
// otherwise the errno of the call that failed. The child starts with the terminating
// signals at their default action, so that no clean-up hook of this
// process can run in it, and it never returns into this process's code.
int runAndWait(const std::vector<std::string>& args, bool& ranAndFailed) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  int e = posix_spawnattr_init(&attributes);
  if (e != 0) return e;
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int i = 0; i < KROUProcess::nbEndSignals; ++i) sigaddset(&defaults, KROUProcess::endSignals[i]);
  e = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (e == 0) e = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  if (e == 0) e = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (e != 0) return e;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  ranAndFailed = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return 0;
}

}  // namespace

short kroAddRealFunction(const char* name, KROFunction<double>::Function function,
                         KROArray<KROExtendedFieldType*>* signature, long nbArguments,
                         int stateless, long reserved) {
  return addFunction<double>("kroAddRealFunction", name, function, signature, nbArguments,
                             stateless, reserved);
}

short kroAddStringFunction(const char* name, KROFunction<char*>::Function function,
                           KROArray<KROExtendedFieldType*>* signature, long nbArguments,
                           int stateless, long reserved) {
  return addFunction<char*>("kroAddStringFunction", name, function, signature, nbArguments,
                            stateless, reserved);
}

void kroLookForUserFunctions() {
  if (cvUserFunctionsLookedFor != 0) return;
  cvUserFunctionsLookedFor = 1;
  // User functions come after every built-in, so that none replaces one.
  KROFunction<double>::functionDeclarations();
  KROFunction<char*>::functionDeclarations();
  kroUserDefinedFunctionDeclarations();
}

short kroUserDefinedFunctionDeclarations() {
  char* path = KROUFile::concatPathFileName(std::getenv("KRO_BIN_DIR"), "UserFunc.exe", nullptr);
  // A name without '/' would send the loader along its search path, to a
  // file other than the one checked here.
  std::string file = std::strchr(path, '/') != nullptr ? path : std::string("./") + path;
  delete[] path;
  if (!KROUFile::exists(file.c_str())) return 1;
  return kroUserDefinedFunctionDeclarationsExe(file.c_str(), "");
}

short kroUserDefinedFunctionDeclarationsExe(const char* path, const char* label) {
  KROMsg* msg = KROMsg::getInstance();
  if (path == nullptr) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2206);
  if (label == nullptr) label = "";
  if (KROMsg::cvTraceLevel > 0)
    trace(std::string("load user-exe '") + path + "' '" + label + "'");

  dlerror();
  errno = 0;
  void* library = dlopen(path, RTLD_NOW);
  if (library == nullptr) {
    const int e = errno;
    const char* why = dlerror();
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2208, path, label, std::to_string(e).c_str(),
                           std::strerror(e), why != nullptr ? why : "");
  }
  dlerror();
  errno = 0;
  void* entry = dlsym(library, "local_main");
  if (entry == nullptr) {
    const int e = errno;
    const char* why = dlerror();
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2209, path, label, "local_main",
                           std::to_string(e).c_str(), std::strerror(e), why != nullptr ? why : "");
  }
  if (KROMsg::cvTraceLevel > 0) {
    char text[260];
    std::snprintf(text, sizeof text, "call user-exe %.200s (%" PRIXPTR ")", path,
                  reinterpret_cast<uintptr_t>(entry));
    trace(text);
  }
  // The library stays loaded: the functions it registered point into it.
  int (*localMain)() = reinterpret_cast<int (*)()>(entry);
  return localMain() != 0 ? -2 : 0;
}

short kroUserDefinedFunctionDeclarationsObj(const char* objectFile, const char* libraries) {
  KROMsg* msg = KROMsg::getInstance();
  if (objectFile == nullptr) return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2205);
  const char* libs = libraries != nullptr ? libraries : "";
  if (KROMsg::cvTraceLevel > 0)
    trace(std::string("link user-obj '") + objectFile + "' '" + libs + "'");

  std::string object = objectFile;
  if (object[0] == '-' || object[0] == '@') object = "./" + object;  // not an option
  std::vector<std::string> args = {kroLinkerPath, "-shared", "-e", "local_main", object, "-lc"};
  bool refused = false;
  for (const std::string& word : blankSeparatedWords(libs)) {
    if (!acceptedLibraryWord(word)) refused = true;
    args.push_back(word);
  }
  if (refused) {
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2210, objectFile, libs, joined(args).c_str(),
                           std::to_string(EINVAL).c_str(), std::strerror(EINVAL));
  }

  // The library goes into a directory of its own that only this user can
  // enter; both are removed at exit, the library first.
  KROString tempDir = KROUFile::getTempDirectory();
  if (tempDir.isEmpty()) return reportUtilityError();
  std::string pattern = std::string(tempDir.c_str()) + "kroXXXXXX";
  std::vector<char> directory(pattern.begin(), pattern.end());
  directory.push_back('\0');
  if (mkdtemp(directory.data()) == nullptr) {
    const int e = errno;
    return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2202, std::to_string(e).c_str(),
                           std::strerror(e));
  }
  KROUFile::atexitRemove(directory.data());
  char* library = KROUFile::newTempDirFileName(directory.data(), "kro");
  if (library == nullptr) return reportUtilityError();
  KROUFile::atexitRemove(library);
  args.push_back("-o");
  args.push_back(library);
  const std::string output = library;
  delete[] library;

  if (KROMsg::cvTraceLevel > 0) trace(joined(args));
  bool ranAndFailed = false;
  const int e = runAndWait(args, ranAndFailed);
  if (e == 0 && !ranAndFailed) return kroUserDefinedFunctionDeclarationsExe(output.c_str(), nullptr);
  return msg->iexception(-2, KRO_COMP_DATA_ACCESS, 2210, objectFile, libs, joined(args).c_str(),
                         std::to_string(e).c_str(), std::strerror(e));
}
