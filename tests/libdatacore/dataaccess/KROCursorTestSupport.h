// Helpers of the record-source tests: the AGE/CITY record part, records
// read as text, the process's open descriptors, and scoped changes of an
// environment variable and of the run's working directory.
#ifndef KRO_TESTS_LIBDATACORE_DATAACCESS_KROCURSORTESTSUPPORT_H
#define KRO_TESTS_LIBDATACORE_DATAACCESS_KROCURSORTESTSUPPORT_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <locale>
#include <sstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "libdatacore/dataaccess/KRODataInput.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KROCategoricalField.h"
#include "libdatacore/datamodel/KRONumericField.h"
#include "libdatacore/foundation/kroStringUtil.h"

// The fields of the fixtures: AGE in columns 1-3, CITY in 4-15.
inline const std::string kAgeCityFields =
    "datafields 2\n"
    "AGE\n"
    "cont single 1 1 3\n"
    "CITY\n"
    "cat single 1 4 15\n";

// The current record as "AGE|CITY": numbers printed as "%g" does in the "C" locale, texts as
// they are, a missing value as "-"; the fields in getFields() order.
inline std::string recordText(const KRODataInput& input) {
  KROArray<KROField*>* fields = input.getFields();
  std::string text;
  for (long i = 0; i < fields->numberOfElements(); ++i) {
    KROField* f = fields->get(i);
    if (i > 0) text += "|";
    if (!f->valid) {
      text += "-";
    } else if (KROGeneralField::fieldTypeToDataType(f->fieldType) == KRO_DATA_REAL) {
      // Like "%g", but with a '.' whatever the numeric locale.
      std::ostringstream number;
      number.imbue(std::locale::classic());
      number << static_cast<KRONumericField*>(f)->value;
      text += number.str();
    } else {
      const char* v = static_cast<KROCategoricalField*>(f)->getStringValue();
      text += v != nullptr ? v : "(null)";
    }
  }
  delete fields;
  return text;
}

// Every record left, as recordText gives them.
inline std::vector<std::string> readAll(KRODataInput& input) {
  std::vector<std::string> records;
  while (input.getNextRecord()) records.push_back(recordText(input));
  return records;
}

// The number of descriptors the process has open.
inline int openDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

// Sets (value) or removes (null) an environment variable for its scope.
class KROTestEnv {
 public:
  KROTestEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~KROTestEnv() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  KROTestEnv(const KROTestEnv&) = delete;
  KROTestEnv& operator=(const KROTestEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// The run's working directory for its scope (null: none).
class KROTestWorkingDirectory {
 public:
  explicit KROTestWorkingDirectory(const char* dir)
      : saved_(KROMiningParameters::pcvWorkingDirectory) {
    KROMiningParameters::pcvWorkingDirectory = dir != nullptr ? kroNewStr(dir) : nullptr;
  }
  ~KROTestWorkingDirectory() {
    delete[] KROMiningParameters::pcvWorkingDirectory;
    KROMiningParameters::pcvWorkingDirectory = saved_;
  }
  KROTestWorkingDirectory(const KROTestWorkingDirectory&) = delete;
  KROTestWorkingDirectory& operator=(const KROTestWorkingDirectory&) = delete;

 private:
  char* saved_;
};

// A child process that opens the named pipe for writing (waiting for a
// reader), writes text into it and ends. The caller waits for it.
inline pid_t writeIntoFifo(const std::string& fifo, const std::string& text) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 2);
  }
  return pid;
}

#endif  // KRO_TESTS_LIBDATACORE_DATAACCESS_KROCURSORTESTSUPPORT_H
