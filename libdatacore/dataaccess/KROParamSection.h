// KROParamSection: what the section readers of the mining functions
// (clustering, prediction, classification) share beyond the typed readers
// of KROMiningParameters: their keyword tables, the reading of a keyword
// with one of those values, of numbers that follow a keyword directly, of a
// count that lines follow, the entry that opens the parameter file and runs
// a chain, and the stream settings of their listings.
//
// Every reader here throws KROMiningParameters::ParamError on a failure,
// after the tokenizer or the number check has reported it; nothing is
// allocated from a count. No state of its own.
#ifndef KRO_DATAACCESS_KROPARAMSECTION_H
#define KRO_DATAACCESS_KROPARAMSECTION_H

#include <ios>
#include <istream>
#include <locale>
#include <ostream>

#include "libdatacore/foundation/KROArray.h"

// A keyword and the values its words stand for, in the order they are
// tried.
struct KROParamKeywordTable {
  long n;
  char** words;
  long* values;
};

class KROParamSection {
 public:
  KROParamSection() = delete;

  // "use-mode": training 0, test 1, application 2.
  static const KROParamKeywordTable cvUseModes;
  // "outlier-treatment": as-valid-values 0, increasing-bucket-sizes 1,
  // as-missing-values 2, as-extreme-values 3.
  static const KROParamKeywordTable cvOutlierTreatments;
  // "network-model": default-model 0, back-propagation 2, kohonen-map 1.
  static const KROParamKeywordTable cvNetworkModels;
  // "feedback-type": no-feedback 0, from-1st-hidden-layer 1,
  // from-output-layer 2.
  static const KROParamKeywordTable cvFeedbackTypes;
  // "treetype": pruned-tree 0, unpruned-tree 1.
  static const KROParamKeywordTable cvTreeTypes;

  // "use-mode" and its value. A training run writes the trace entry 2099
  // (level 0) "KRO_TRAINING_MODE requires multiple passes"; the data source,
  // when there is one, is told whether it will be read more than once
  // (training) or not.
  static long readUseMode(std::istream& in);

  // The keyword (2001 when it is missing), then one of the table's words
  // (2002 with the word found and the table's words): its value.
  //   outlier-treatment as-missing-values      gives 2
  static long readKeyword(const char* keyword, std::istream& in,
                          const KROParamKeywordTable& table);

  // The keyword, then n numbers on the same or the following lines, each
  // checked (2002 with the text found and "<keyword> <number>"):
  //   nb-hidden-units 5 3 0
  static void readNumbers(const char* keyword, std::istream& in, long* values, int n);
  static void readNumbers(const char* keyword, std::istream& in, double* values, int n);

  // The count of a keyword that lines follow, checked as above, then the
  // end of its line: a rest of the line that holds only blanks is skipped
  // with its line end, otherwise one character is skipped.
  static long readCount(const char* keyword, std::istream& in);

  // A reader entry: opens the parameter file named by the second argument
  // (-2 when that fails), runs read with the section keyword, closes the
  // stream on every path and returns 0. A ParamError makes it call reset
  // and return -2.
  static short runEntry(long argc, char** argv, const char* sectionKeyword,
                        void (*read)(std::istream&, const char*), void (*reset)());

  // Drops every name equal to one at a lower position, keeping the first
  // occurrences in order; the names are not freed, since the statistics
  // fields borrow them from the section's own lists. One pass; nothing for
  // null.
  static void removeRepeatedNames(KROArray<char*>* names);

  // The text, or "" for null: a null text is listed as nothing.
  static const char* shown(const char* text) { return text != nullptr ? text : ""; }

  // Replaces a stored value, freeing the one it held.
  static void store(char*& slot, char* value) {
    delete[] slot;
    slot = value;
  }
  static void store(KROArray<char*>*& slot, KROArray<char*>* value);
  template <class T>
  static void store(KROArray<T>*& slot, KROArray<T>* value) {
    delete slot;
    slot = value;
  }

  // Standard output set for a listing while it lives: the classic locale,
  // six significant digits for reals, numbers in their default notation;
  // what was set before comes back afterwards.
  class Listing {
   public:
    Listing();
    ~Listing();
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    std::ostream& out;

   private:
    std::locale locale_;
    std::ios_base::fmtflags flags_;
    std::streamsize precision_;
  };
};

#endif  // KRO_DATAACCESS_KROPARAMSECTION_H
