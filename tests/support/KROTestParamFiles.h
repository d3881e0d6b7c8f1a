// Mining parameter files for the tests of the section readers: a fixture
// of tests/data/dataaccess/params (or a text) is written into a temporary
// directory of its own, with @DATA@ standing for tests/data and @TMP@ for
// that directory, and named on a command line. The fixtures name
// @TMP@/run.msg as their message file; messages() hands out what the
// readings wrote there since the last look.
#ifndef KRO_TESTS_SUPPORT_KROTESTPARAMFILES_H
#define KRO_TESTS_SUPPORT_KROTESTPARAMFILES_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

// A replacement of a fixture's text: the first occurrence of from becomes to.
using KROTestEdit = std::pair<std::string, std::string>;

class KROTestParamFiles {
 public:
  KROTestParamFiles() : dir_("kroparams") {
    KROMiningParameters::pcvCatalogPath = KRO_TEST_CATALOG;
  }

  const std::string& dir() const { return dir_.path(); }

  // The fixture's text with the placeholders filled in.
  std::string fixture(const std::string& name) const {
    return fill(readFile(std::string(KRO_TEST_DATA_DIR) + "/dataaccess/params/" + name));
  }

  std::string fill(std::string text) const {
    replaceAll(text, "@DATA@", KRO_TEST_DATA_DIR);
    replaceAll(text, "@TMP@", dir_.path());
    return text;
  }

  // Writes the fixture with the edits applied (each must match) under its
  // own name and returns that path.
  std::string write(const std::string& name, const std::vector<KROTestEdit>& edits = {}) {
    std::string text = fixture(name);
    for (const KROTestEdit& e : edits) {
      const std::string from = fill(e.first);
      const size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << "edit not found: " << e.first;
      if (at != std::string::npos) text.replace(at, from.size(), fill(e.second));
    }
    const std::string path = dir_.path() + "/" + name;
    writeFile(path, text);
    return path;
  }

  // Runs a reader entry on the file: argv = {"kernel", path}. The
  // tokenizer's pushback is cleared first, as a new process has it.
  template <class Entry>
  short run(Entry entry, const std::string& path) {
    std::vector<char> exec{'k', 'e', 'r', 'n', 'e', 'l', '\0'};
    std::vector<char> file(path.begin(), path.end());
    file.push_back('\0');
    char* argv[] = {exec.data(), file.data(), nullptr};
    KROBuffer::cvTokenInAuxBuffer = 0;
    return entry(2, argv, "");
  }

  // The numbers of the messages written to @TMP@/run.msg since the last call.
  std::vector<long> messages() {
    const std::string all = readFile(dir_.path() + "/run.msg");
    std::string fresh = all.size() > seen_ ? all.substr(seen_) : std::string();
    seen_ = all.size();
    return KROTestMessages::numbers(fresh);
  }

 private:
  static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }

  KROTestTempDir dir_;
  std::string::size_type seen_ = 0;
};

#endif  // KRO_TESTS_SUPPORT_KROTESTPARAMFILES_H
