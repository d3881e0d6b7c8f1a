// Helpers of the parameter-section tests: a run directory that takes the
// bundled parameter files (tests/data/dataaccess/params) with their
// placeholders filled in, an entry called as a program calls it, the
// listing of a show() as text, and value mappings registered once per
// process.
//
// Placeholders of the bundled files: @TMP@ the run directory, @DATA@ the
// test data directory.
#ifndef KRO_TESTS_LIBDATACORE_DATAACCESS_KROPARAMTESTSUPPORT_H
#define KRO_TESTS_LIBDATACORE_DATAACCESS_KROPARAMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KRODValueMapping.h"
#include "libdatacore/foundation/KROMsg.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestTables.h"

// Replaces every occurrence of from by to.
inline std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The text with its first occurrence of from replaced by to; a test
// failure when from is not there.
inline std::string edit(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "not in the parameter text: " << from;
  if (at == std::string::npos) return text;
  std::string out = text;
  out.replace(at, from.size(), to);
  return out;
}

// The elements of a list read from a parameter file (null: none).
inline std::vector<std::string> names(const KROArray<char*>* array) {
  std::vector<std::string> out;
  for (long i = 0; array != nullptr && i < array->numberOfElements(); ++i) {
    out.push_back(array->get(i));
  }
  return out;
}
inline std::vector<double> values(const KROArray<double>* array) {
  std::vector<double> out;
  for (long i = 0; array != nullptr && i < array->numberOfElements(); ++i) {
    out.push_back(array->get(i));
  }
  return out;
}

// Standard output as text while it lives.
class KROTestStdout {
 public:
  KROTestStdout() : saved_(std::cout.rdbuf(captured_.rdbuf())) {}
  ~KROTestStdout() { std::cout.rdbuf(saved_); }
  KROTestStdout(const KROTestStdout&) = delete;
  KROTestStdout& operator=(const KROTestStdout&) = delete;
  std::string text() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* saved_;
};

// What fn writes on standard output.
template <class F>
std::string listing(F fn) {
  KROTestStdout out;
  fn();
  std::cout.flush();
  return out.text();
}

class KROParamRun {
 public:
  KROParamRun() : dir_("kroparams"), file_(dir_.path() + "/run.par") {
    KROMiningParameters::pcvCatalogPath = KRO_TEST_CATALOG;
    // Until a reading sets its own: messages on standard error.
    KROMsg::init(KRO_TEST_CATALOG);
  }
  ~KROParamRun() { KROMsg::exit(); }
  KROParamRun(const KROParamRun&) = delete;
  KROParamRun& operator=(const KROParamRun&) = delete;

  const std::string& dir() const { return dir_.path(); }
  const std::string& file() const { return file_; }

  // The placeholders of a bundled text filled in.
  std::string fill(const std::string& text) const {
    return replaceAll(replaceAll(text, "@TMP@", dir_.path()), "@DATA@", KRO_TEST_DATA_DIR);
  }
  // A bundled file of tests/data/dataaccess/params, filled in.
  std::string bundled(const std::string& name) const {
    const std::string text = readFile(std::string(KRO_TEST_DATA_DIR) + "/dataaccess/params/" + name);
    EXPECT_FALSE(text.empty()) << name;
    return fill(text);
  }

  // Writes the parameter file and calls the entry as a program does:
  // "program <parameter file>".
  short read(short (*entry)(long, char**, const char*), const std::string& text) {
    writeFile(file_, text);
    std::string program = "kro";
    std::string path = file_;
    char* argv[] = {&program[0], &path[0], nullptr};
    return entry(2, argv, "2026-12-26");
  }

  // The message file of the bundled texts since the last look.
  std::string messages() {
    const std::string all = readFile(dir_.path() + "/run.msg");
    std::string fresh = all.size() > seen_ ? all.substr(seen_) : std::string();
    seen_ = all.size();
    return fresh;
  }
  std::string trace() const { return readFile(dir_.path() + "/run.trc"); }

 private:
  KROTestTempDir dir_;
  std::string file_;
  std::string::size_type seen_ = 0;
};

// A value mapping of that name over a small table, registered the first
// time it is asked for; the registry keeps it for the process.
inline KRODValueMapping* registeredMapping(const std::string& name) {
  if (KRODValueMapping* m = KRODValueMapping::get(name.c_str())) return m;
  std::istringstream in(matrixDescription(name, {"CITY cat", "SIM cat"},
                                          {{"Berlin", "near"}, {"Paris", "far"}}) +
                        "argument-fields 1\nCITY\nvalue-field\nSIM\n");
  short rc = -9;
  auto* m = new KRODValueMapping(rc, in);
  EXPECT_EQ(rc, 0) << name;
  if (rc != 0) {
    delete m;
    return nullptr;
  }
  return m;
}

#endif  // KRO_TESTS_LIBDATACORE_DATAACCESS_KROPARAMTESTSUPPORT_H
