/*
 * Reads keyword-driven pieces of a parameter stream for the section readers and turns a failed
 * check into a ParamError. runEntry is the outer frame: it opens the stream, runs the given reader
 * and, on a ParamError, calls the given reset. The readers use require for the keyword, then
 * checkTokens or readParameterNumber for the value. The stream position is the state they share,
 * so calls have to follow the order of the text.
 */
#include "libdatacore/dataaccess/KROParamSection.h"

#include <iostream>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "libdatacore/dataaccess/KRODataSourceInput.h"
#include "libdatacore/dataaccess/KROMiningParameters.h"
#include "libdatacore/datamodel/KROField.h"
#include "libdatacore/foundation/KROBuffer.h"
#include "libdatacore/foundation/KROMsg.h"

namespace {

char kTraining[] = "training";
char kTest[] = "test";
char kApplication[] = "application";
// Words and values are parallel arrays: position i of one belongs to position i of the other, and
// the count in the table built from them must match both.
char* useModeWords[] = {kTraining, kTest, kApplication};
long useModeValues[] = {0, 1, 2};

char kAsValid[] = "as-valid-values";
char kIncreasing[] = "increasing-bucket-sizes";
char kAsMissing[] = "as-missing-values";
char kAsExtreme[] = "as-extreme-values";
char* outlierWords[] = {kAsValid, kIncreasing, kAsMissing, kAsExtreme};
long outlierValues[] = {0, 1, 2, 3};

char kDefaultModel[] = "default-model";
char kBackPropagation[] = "back-propagation";
char kKohonen[] = "kohonen-map";
char* networkWords[] = {kDefaultModel, kBackPropagation, kKohonen};
// Not in rising order: back-propagation is the second word and has the value 2, kohonen-map the
// third with 1. Sorting this array alone would swap the two.
long networkValues[] = {0, 2, 1};

char kNoFeedback[] = "no-feedback";
char kFromHidden[] = "from-1st-hidden-layer";
char kFromOutput[] = "from-output-layer";
char* feedbackWords[] = {kNoFeedback, kFromHidden, kFromOutput};
long feedbackValues[] = {0, 1, 2};

char kPruned[] = "pruned-tree";
char kUnpruned[] = "unpruned-tree";
char* treeWords[] = {kPruned, kUnpruned};
long treeValues[] = {0, 1};

void require(std::istream& in, const char* keyword) {
  if (!KROBuffer::checkToken(in, keyword, -2)) throw KROMiningParameters::ParamError();
}

template <class T>
void readChecked(const char* keyword, std::istream& in, T* values, int n) {
  require(in, keyword);
  for (int i = 0; i < n; ++i) {
    if (!KROField::readParameterNumber(in, values[i], keyword)) {
      throw KROMiningParameters::ParamError();
    }
  }
}

// Closes the parameter stream when the entry leaves, whichever way.
class StreamCloser {
 public:
  explicit StreamCloser(std::istream* in) : in_(in) {}
  ~StreamCloser() { KROMiningParameters::closeParamStream(in_); }
  StreamCloser(const StreamCloser&) = delete;
  StreamCloser& operator=(const StreamCloser&) = delete;

 private:
  std::istream* in_;
};

}  // namespace

const KROParamKeywordTable KROParamSection::cvUseModes = {3, useModeWords, useModeValues};
const KROParamKeywordTable KROParamSection::cvOutlierTreatments = {4, outlierWords,
                                                                   outlierValues};
const KROParamKeywordTable KROParamSection::cvNetworkModels = {3, networkWords, networkValues};
const KROParamKeywordTable KROParamSection::cvFeedbackTypes = {3, feedbackWords,
                                                               feedbackValues};
const KROParamKeywordTable KROParamSection::cvTreeTypes = {2, treeWords, treeValues};

long KROParamSection::readKeyword(const char* keyword, std::istream& in,
                                  const KROParamKeywordTable& table) {
  require(in, keyword);
  long value = 0;
  if (!KROBuffer::checkTokens(in, table.n, table.words, table.values, value, -2)) {
    throw KROMiningParameters::ParamError();
  }
  return value;
}

long KROParamSection::readUseMode(std::istream& in) {
  const long mode = readKeyword("use-mode", in, cvUseModes);
  if (mode == 0) {
    KROMsg::getInstance()->itrace(KRO_COMP_DATA_ACCESS, 0, 2099,
                                  "KRO_TRAINING_MODE requires multiple passes");
  }
  if (KRODataSourceInput* source = KROMiningParameters::pcvDataSourceInput) {
    source->needMultiplePasses(mode == 0 ? 1 : 0);
  }
  return mode;
}

void KROParamSection::readNumbers(const char* keyword, std::istream& in, long* values, int n) {
  readChecked(keyword, in, values, n);
}

void KROParamSection::readNumbers(const char* keyword, std::istream& in, double* values,
                                  int n) {
  readChecked(keyword, in, values, n);
}

long KROParamSection::readCount(const char* keyword, std::istream& in) {
  long count = 0;
  readChecked(keyword, in, &count, 1);
  // "3   \n": the blanks go with their line end. "3x": one character goes.
  bool blanks = false;
  // Peeking leaves the first character that is not a blank in the stream. "3  x" loses its two
  // blanks and keeps the x for the next reader, because blanks is then set and the character is
  // not a line end.
  while (in.peek() == ' ' || in.peek() == '\t') {
    in.get();
    blanks = true;
  }
  if (in.peek() == '\r') {
    in.get();
    blanks = true;
  }
  if (in.peek() == '\n' || !blanks) in.get();
  return count;
}

short KROParamSection::runEntry(long argc, char** argv, const char* sectionKeyword,
                                void (*read)(std::istream&, const char*), void (*reset)()) {
  std::istream* in = KROMiningParameters::openParamStream(static_cast<int>(argc), argv);
  if (in == nullptr) return -2;
  // Declared outside the try block, so the stream is still open while reset runs and is closed as
  // the function returns.
  StreamCloser closer(in);
  try {
    read(*in, sectionKeyword);
  } catch (const KROMiningParameters::ParamError&) {
    reset();
    return -2;
  }
  return 0;
}

void KROParamSection::removeRepeatedNames(KROArray<char*>* names) {
  if (names == nullptr) return;
  const long n = names->numberOfElements();
  std::vector<char*> kept;
  kept.reserve(static_cast<size_t>(n));
  // The views point into the names' own text, which stays alive because no name is freed here.
  // Names are compared by text, not by address.
  std::unordered_set<std::string_view> seen;
  for (long i = 0; i < n; ++i) {
    char* name = names->get(i);
    // The insertion succeeds for the first occurrence of a text. Null entries are kept without a
    // lookup, since a string_view cannot be built from null: A, B, A, null becomes A, B, null.
    if (name == nullptr || seen.insert(std::string_view(name)).second) kept.push_back(name);
  }
  if (static_cast<long>(kept.size()) == n) return;
  names->removeAll();
  for (char* name : kept) names->addAsLast(name);
}

void KROParamSection::store(KROArray<char*>*& slot, KROArray<char*>* value) {
  // value must not be the list already in slot, because that one is released before the
  // assignment.
  KROMiningParameters::reinit(slot);
  slot = value;
}

KROParamSection::Listing::Listing()
    : out(std::cout),
      locale_(std::cout.getloc()),
      flags_(std::cout.flags()),
      precision_(std::cout.precision()) {
  // The classic locale has no digit grouping, so 1000000 is listed without separators whatever
  // locale the program has set.
  out.imbue(std::locale::classic());
  // Assigning the whole set also clears flags such as fixed, scientific or boolalpha that earlier
  // output may have left on.
  out.flags(std::ios_base::dec | std::ios_base::skipws);
  out.precision(6);
}

KROParamSection::Listing::~Listing() {
  out.imbue(locale_);
  out.flags(flags_);
  out.precision(precision_);
}
