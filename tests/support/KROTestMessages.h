// Message capture for tests: initialises the message facility with the
// built catalog and a message file in a temporary directory of its own, and
// hands out what was written since the last look. The facility is closed
// when the object goes.
#ifndef KRO_TESTS_SUPPORT_KROTESTMESSAGES_H
#define KRO_TESTS_SUPPORT_KROTESTMESSAGES_H

#include <cctype>
#include <string>
#include <vector>

#include "libdatacore/foundation/KROMsg.h"
#include "tests/support/KROTestFiles.h"

class KROTestMessages {
 public:
  KROTestMessages() : dir_("kromsgs"), file_(dir_.path() + "/messages.log") {
    KROMsg::init(KRO_TEST_CATALOG, file_.c_str());
  }
  ~KROTestMessages() { KROMsg::exit(); }
  KROTestMessages(const KROTestMessages&) = delete;
  KROTestMessages& operator=(const KROTestMessages&) = delete;

  // The text written to the message file since the previous call.
  std::string take() {
    const std::string all = readFile(file_);
    std::string fresh = all.size() > seen_ ? all.substr(seen_) : std::string();
    seen_ = all.size();
    return fresh;
  }

  // The numbers of the message lines in the text ("2089 (I): ..."), in
  // order; header lines are skipped.
  static std::vector<long> numbers(const std::string& text) {
    std::vector<long> out;
    for (const std::string& line : lines(text)) {
      size_t digits = 0;
      while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
      if (digits > 0 && line.compare(digits, 2, " (") == 0) out.push_back(std::stol(line.substr(0, digits)));
    }
    return out;
  }

  // How often "<number> " starts a message line in the text (a line
  // "2089 (I): ..." counts for 2089).
  static int count(const std::string& text, long number) {
    const std::string tag = std::to_string(number) + " (";
    int n = 0;
    for (const std::string& line : lines(text)) {
      if (line.compare(0, tag.size(), tag) == 0) ++n;
    }
    return n;
  }

 private:
  KROTestTempDir dir_;
  std::string file_;
  std::string::size_type seen_ = 0;
};

#endif  // KRO_TESTS_SUPPORT_KROTESTMESSAGES_H
