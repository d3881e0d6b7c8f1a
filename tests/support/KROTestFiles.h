// File helpers shared by the tests: reading a whole file, writing one,
// splitting text into lines, and a fresh temporary directory that removes
// itself (with everything in it) when it goes out of scope.
#ifndef KRO_TESTS_SUPPORT_KROTESTFILES_H
#define KRO_TESTS_SUPPORT_KROTESTFILES_H

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

// The file's bytes as they are (binary mode); empty when it cannot be opened.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file's content with exactly these bytes (binary mode).
inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The lines of the text as std::getline splits them: no line ends, and no
// empty last entry for a final '\n'.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A directory made by mkdtemp below $TMPDIR (or /tmp when that is unset or
// empty), named prefix + six random characters. path() is empty when it
// could not be made. The destructor removes the whole tree.
class KROTestTempDir {
 public:
  explicit KROTestTempDir(const std::string& prefix) {
    const char* env = std::getenv("TMPDIR");
    std::string base = env != nullptr && *env != '\0' ? env : "/tmp";
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string tmpl = base + "/" + prefix + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
  }
  ~KROTestTempDir() { remove(); }
  KROTestTempDir(const KROTestTempDir&) = delete;
  KROTestTempDir& operator=(const KROTestTempDir&) = delete;

  const std::string& path() const { return path_; }

  // Removes the tree now (again harmless); true when that succeeded.
  bool remove() const {
    if (path_.empty()) return true;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    return !ec;
  }

 private:
  std::string path_;
};

#endif  // KRO_TESTS_SUPPORT_KROTESTFILES_H
