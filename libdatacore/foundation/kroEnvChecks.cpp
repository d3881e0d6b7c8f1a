/*
 * Describes the process's environment on a stream and ends the process when an assertion fails.
 * kroEnvChecks runs its probes in a fixed order, finishing with the shell's own variable list.
 * That list comes from kroTraceSystemCall, which captures a command's output in a temporary file
 * and feeds it line by line to SetOutputMasker. The masker and the single-variable dump both ask
 * kroIsSecretVariableName whether to show a value. The probes share errno: kroTraceErrnoCheck
 * prints and clears it, so a report covers what happened since the last clearing. Failed
 * assertions take a separate path through one process-wide callback.
 */
#include "libdatacore/foundation/kroEnvChecks.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <iostream>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "libdatacore/foundation/KROUFile.h"

namespace {

// Null means that a failed assertion is reported on std::cerr instead.
KROAssertCallback assertCallback = nullptr;

// The fixed length keeps the length of the hidden value out of the dump too.
const char kMask[] = "****";

// Single quotes with a quote written as '\'' or '"'"' (the POSIX shell),
// $'...' with backslash escapes, and double quotes: the forms in which shells
// print variables with "set".
enum class Quote { none, single, dollar, dbl };

// Masks the values of secret variables in the output of the shell's "set":
// a line "NAME=value" whose name is secret becomes "NAME=****". A quoted
// value may run over several lines; they are dropped with it.
class SetOutputMasker {
 public:
  explicit SetOutputMasker(std::ostream& out) : out_(out) {}

  // Takes one physical line without its newline. A name is looked for only when no quote is open
  // from the line before, so "B=2" inside a quoted value is not taken for an assignment. With
  // T_KEY='a on one line and b' on the next, the first call writes "T_KEY=****" and no newline;
  // the second drops its text and writes the newline, because the quote has closed.
  void line(const std::string& text, bool hasNewline) {
    size_t valueStart = 0;
    if (quote_ == Quote::none) {
      masking_ = false;
      size_t eq = assignment(text);
      if (eq != std::string::npos && kroIsSecretVariableName(text.substr(0, eq).c_str())) {
        masking_ = true;
        out_ << text.substr(0, eq + 1) << kMask;
        valueStart = eq + 1;
      }
    }
    bool wasMasking = masking_;
    // An unmasked line is scanned as well, from position 0, since it may open a quote that runs on
    // into the following lines.
    scan(text, valueStart);
    if (!wasMasking) out_ << text;
    if (hasNewline && (!wasMasking || quote_ == Quote::none)) out_ << '\n';
  }

 private:
  // Position of "=" when the line starts with a shell identifier and "=".
  static size_t assignment(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
      ++i;
    // "PATH=/bin" gives 4; "=x", "1A=x" and a line without "=" directly after the name give npos.
    if (i == 0 || i >= text.size() || text[i] != '=' ||
        std::isdigit(static_cast<unsigned char>(text[0])))
      return std::string::npos;
    return i;
  }

  // Moves quote_ along the text and leaves it as the state in which the next line starts. For
  // 'it'\''s' the quote closes after "it", the backslash skips the next quote, and the following
  // one opens again, so the line ends outside quotes.
  void scan(const std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
      char c = text[i];
      switch (quote_) {
        case Quote::none:
          if (c == '\\')
            ++i;
          else if (c == '\'')
            quote_ = Quote::single;
          else if (c == '"')
            quote_ = Quote::dbl;
          else if (c == '$' && i + 1 < text.size() && text[i + 1] == '\'') {
            quote_ = Quote::dollar;
            // Steps over the opening quote, which would otherwise end the $'...' form at once.
            ++i;
          }
          break;
        // A backslash is an ordinary character here, so only the quote itself matters.
        case Quote::single:
          if (c == '\'') quote_ = Quote::none;
          break;
        case Quote::dollar:
          if (c == '\\')
            ++i;
          else if (c == '\'')
            quote_ = Quote::none;
          break;
        case Quote::dbl:
          if (c == '\\')
            ++i;
          else if (c == '"')
            quote_ = Quote::none;
          break;
      }
    }
  }

  std::ostream& out_;
  // Both fields outlive a call to line(): they carry a value that spans several lines.
  Quote quote_ = Quote::none;
  bool masking_ = false;
};

// Makes text one literal shell word: it's becomes 'it'\''s'. The quote is closed, an escaped quote
// added, and the quoting opened again.
std::string shellQuoted(const char* text) {
  std::string quoted = "'";
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\'')
      quoted += "'\\''";
    else
      quoted += *p;
  }
  quoted += "'";
  return quoted;
}

}  // namespace

// Matches the words anywhere in the name, so "MONKEY" counts as secret because it contains "KEY".
// A null name is not secret.
bool kroIsSecretVariableName(const char* name) {
  if (name == nullptr) return false;
  std::string upper(name);
  // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const words[] = {"PASS", "SECRET", "TOKEN", "KEY", "CRED"};
  for (const char* w : words)
    if (upper.find(w) != std::string::npos) return true;
  return false;
}

void kroFlushAllStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::cout.flush();
  std::cerr.flush();
}

KROAssertCallback kroSetAssertHandler(KROAssertCallback callback) {
  KROAssertCallback previous = assertCallback;
  assertCallback = callback;
  return previous;
}

void kroCatchAssertException(const char* expression, const char* file, int line) {
  if (expression == nullptr) expression = "";
  if (file == nullptr) file = "";
  // The record file stays behind on purpose: it is what is left to look at.
  char* name = KROUFile::newTempFileName("kroAssertion");
  // The record is written before the callback runs, so it does not depend on the callback
  // returning.
  if (name != nullptr) {
    FILE* f = std::fopen(name, "a");
    if (f != nullptr) {
      std::fprintf(f, "Assert failed: %s, file %s, line %d\n", expression, file, line);
      std::fflush(f);
      std::fclose(f);
    }
    delete[] name;
  }
  if (assertCallback != nullptr)
    assertCallback(expression, file, line);
  else
    std::cerr << "KRO Assertion failed: " << expression << ", file " << file << ", line " << line
              << std::endl;
  // std::abort need not flush open streams, so buffered output has to go out first.
  kroFlushAllStreams();
  std::abort();
}

void kroTraceErrnoCheck(const char* label, std::ostream& out) {
  // Copied first, because the output below may itself change errno.
  int e = errno;
  if (e == 0) return;
  out << (label != nullptr ? label : "") << " errno=" << e << " " << std::strerror(e) << "\n";
  errno = 0;
}

void kroTraceShowEnvVar(const char* name, std::ostream& out) {
  if (name == nullptr) return;
  const char* value = std::getenv(name);
  if (value == nullptr)
    out << name << " = NULL\n";
  else
    out << name << " = '" << (kroIsSecretVariableName(name) ? kMask : value) << "'\n";
}

int kroTraceTryWrite(const char* path, int n, std::ostream& out) {
  // Reports and clears an errno left by earlier work, so that the check after fopen does not blame
  // the open for it.
  kroTraceErrnoCheck("tryWrite", out);
  FILE* f = path != nullptr ? std::fopen(path, "wb") : nullptr;
  if (f == nullptr) {
    kroTraceErrnoCheck("tryWrite:open", out);
    out << "could not open temporary file '" << (path != nullptr ? path : "") << "'\n";
    return -1;
  }
  for (int i = 0; i < n; ++i) std::fputc('X', f);
  // Closing writes out what stdio still buffers, so a write error such as a full disk may show up
  // only here.
  if (std::fclose(f) != 0) {
    kroTraceErrnoCheck("tryWrite:close", out);
    out << "could not write " << n << " bytes to temporary file '" << path << "'\n";
    return -1;
  }
  out << "successfully wrote " << n << " bytes to temporary file '" << path << "'\n";
  std::remove(path);
  return 0;
}

void kroTraceSystemCall(const char* command, std::ostream& out) {
  if (command == nullptr) command = "";
  // The output file exists before the shell writes to it, and its name is
  // quoted for the shell.
  char* outputName = KROUFile::newTempFileName("kro");
  if (outputName == nullptr) {
    kroTraceErrnoCheck("system(.)", out);
    out << "no output read\n";
    return;
  }
  // The order of the redirections counts: stdout goes to the file first, then stderr joins it.
  std::string commandLine = std::string(command) + " > " + shellQuoted(outputName) + " 2>&1 ";
  // Flushed before the shell starts, so the command is already visible should it hang.
  out << "shellCmd: '" << commandLine << "'" << std::flush;
  int rc = std::system(commandLine.c_str());
  out << " rc=" << rc << "\n";
  kroTraceErrnoCheck("system(.)", out);

  FILE* f = std::fopen(outputName, "r");
  if (f != nullptr) {
    SetOutputMasker masker(out);
    std::string text;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = std::getc(f)) != EOF) {
      if (c == '\n') {
        masker.line(text, true);
        text.clear();
      } else {
        text += static_cast<char>(c);
      }
    }
    // A last line without a newline is still passed on, and none is added to it.
    if (!text.empty()) masker.line(text, false);
    std::fclose(f);
    out << "EOF";
  } else {
    out << "no output read";
  }
  out << "\n";
  std::remove(outputName);
  delete[] outputName;
}

void kroEnvChecks(std::ostream& out) {
  kroTraceErrnoCheck("Before EnvCheck", out);

  char host[99];
  if (gethostname(host, sizeof host - 1) == 0) {
    // A truncated host name may come back without a NUL; the call was given 98 bytes, which leaves
    // the last one for it.
    host[sizeof host - 1] = '\0';
    out << "gethostname() = '" << host << "'\n";
  } else {
    std::perror("gethostname() error");
  }

  out << "uid=" << getuid() << " euid=" << geteuid() << " gid=" << getgid() << " egid=" << getegid()
      << "\n";

  struct passwd* pw = getpwuid(getuid());
  if (pw != nullptr) {
    out << "  pw_name  = " << (pw->pw_name ? pw->pw_name : "") << "\n";
    out << "  pw_uid   = " << pw->pw_uid << "\n";
    out << "  pw_gid   = " << pw->pw_gid << "\n";
    out << "  pw_dir   = " << (pw->pw_dir ? pw->pw_dir : "") << "\n";
    out << "  pw_shell = " << (pw->pw_shell ? pw->pw_shell : "") << "\n";
  } else {
    std::perror("getpwuid() error");
  }

  // A size of 0 only asks for the count; the second call fills the vector. A failure of either
  // call leaves nbGroups negative and ends in the perror below, which writes to stderr and not to
  // out.
  int nbGroups = getgroups(0, nullptr);
  std::vector<gid_t> groups(nbGroups > 0 ? static_cast<size_t>(nbGroups) : 0);
  if (nbGroups > 0) nbGroups = getgroups(nbGroups, groups.data());
  if (nbGroups < 0) {
    std::perror("getgroups() error");
  } else {
    out << "getgroups() = [ ";
    for (int i = 0; i < nbGroups && i < 16; ++i) {
      if (i > 0) out << ", ";
      out << groups[static_cast<size_t>(i)];
      struct group* g = getgrgid(groups[static_cast<size_t>(i)]);
      if (g != nullptr && g->gr_name != nullptr) out << "(" << g->gr_name << ")";
    }
    out << " ]\n";
  }

  static const char* const variables[] = {
      "HOME",   "KRO_BIN_DIR", "PATH", "LIBPATH",        "LD_LIBRARY_PATH",
      "LC_ALL", "LC_NUMERIC",  "LANG", "TESSANINSTANCE", "TESSANDBDFT"};
  for (const char* v : variables) kroTraceShowEnvVar(v, out);

  char cwd[999];
  // Fails when the path does not fit the buffer; the permission listing of cwd further down is
  // then skipped.
  bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
  if (haveCwd)
    out << "getcwd() = '" << cwd << "'\n";
  else
    std::perror("getcwd() error");

  kroTraceShowEnvVar("TMPDIR", out);

  char* testName = KROUFile::newTempFileName("kro");
  if (testName != nullptr) {
    kroTraceTryWrite(testName, 10000, out);
    delete[] testName;
  } else {
    kroTraceErrnoCheck("tryWrite", out);
    out << "could not create a temporary file\n";
  }

  const char* binDir = std::getenv("KRO_BIN_DIR");
  if (binDir != nullptr) KROUFile::showAllPermissions(binDir, out);
  if (haveCwd) KROUFile::showAllPermissions(cwd, out);

  // "set" is built into the shell and also lists variables that are not exported, which getenv
  // could not show.
  kroTraceSystemCall("set", out);
}
