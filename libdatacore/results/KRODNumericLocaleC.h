// KRODNumericLocaleC: switches the process's numeric locale (LC_NUMERIC) to
// "C" for its lifetime and restores the locale it found, on every path out
// of the scope that holds it. The legacy result readers hold one while they
// read. Process-wide, like setlocale itself.
#ifndef KRO_RESULTS_KRODNUMERICLOCALEC_H
#define KRO_RESULTS_KRODNUMERICLOCALEC_H

#include <clocale>
#include <string>

class KRODNumericLocaleC {
 public:
  KRODNumericLocaleC() {
    // The text setlocale returns is overwritten by the next call: keep a copy.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    haveSaved_ = current != nullptr;
    if (haveSaved_) saved_ = current;
    std::setlocale(LC_NUMERIC, "C");
  }
  ~KRODNumericLocaleC() {
    if (haveSaved_) std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  KRODNumericLocaleC(const KRODNumericLocaleC&) = delete;
  KRODNumericLocaleC& operator=(const KRODNumericLocaleC&) = delete;

 private:
  std::string saved_;
  bool haveSaved_ = false;
};

#endif  // KRO_RESULTS_KRODNUMERICLOCALEC_H
