// The message catalog "kromsg": every entry is a pattern that formats with
// string arguments and shows each argument it names, every message number
// the system reports, or that the code passes to the facility, has an
// entry, and every such call in the code passes an argument for each
// placeholder of the entry.

#include <gtest/gtest.h>

#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace {

struct BundleCloser {
  void operator()(UResourceBundle* b) const { ures_close(b); }
};
using Bundle = std::unique_ptr<UResourceBundle, BundleCloser>;

// All entries of the built catalog: message number -> pattern (UTF-8).
std::map<long, std::string> loadCatalog() {
  UErrorCode status = U_ZERO_ERROR;
  Bundle root(ures_open(KRO_TEST_CATALOG, "", &status));
  EXPECT_FALSE(U_FAILURE(status)) << "catalog " << KRO_TEST_CATALOG << ": "
                                  << u_errorName(status);
  std::map<long, std::string> entries;
  if (U_FAILURE(status)) return entries;
  ures_resetIterator(root.get());
  while (ures_hasNext(root.get())) {
    status = U_ZERO_ERROR;
    Bundle item(ures_getNextResource(root.get(), nullptr, &status));
    EXPECT_FALSE(U_FAILURE(status)) << u_errorName(status);
    if (U_FAILURE(status)) break;
    const std::string key = ures_getKey(item.get());
    EXPECT_EQ(ures_getType(item.get()), URES_STRING) << "entry " << key;
    EXPECT_TRUE(!key.empty() && key.find_first_not_of("0123456789") == std::string::npos)
        << "key is not a message number: " << key;
    int32_t len = 0;
    const UChar* text = ures_getString(item.get(), &len, &status);
    if (U_FAILURE(status) || key.empty()) continue;
    std::string utf8;
    icu::UnicodeString(text, len).toUTF8String(utf8);
    entries[std::stol(key)] = utf8;
  }
  return entries;
}

const std::map<long, std::string>& catalog() {
  static const std::map<long, std::string> entries = loadCatalog();
  return entries;
}

// Every message number that the system reports or records, by subsystem.
const long kReportedMessages[] = {
    // memory, output data files, dense matrices
    1003, 1004, 1030, 1031, 1032, 1033, 1034,
    // numeric field parameters
    1290, 1291, 1292, 1293,
    // data sources, keywords, options, mappings, results, statistics
    2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011,
    2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024,
    2025, 2026, 2027, 2028, 2029, 2030, 2031, 2032, 2033, 2034, 2035, 2036,
    2037, 2038, 2039, 2040, 2041, 2042, 2043, 2044, 2045, 2046, 2047, 2048,
    2049, 2050, 2051, 2052, 2053, 2057, 2058, 2059, 2060, 2065, 2066, 2067,
    2068, 2069, 2070, 2071, 2072, 2073, 2074, 2075, 2076, 2079, 2080, 2081,
    2082, 2083, 2085, 2086, 2087, 2088, 2089, 2090, 2091, 2092, 2093, 2094, 2095,
    2096,
    // message facility, tokenizer, signatures, output cursors, results
    2097, 2098, 2099, 2100, 2101, 2102, 2103, 2105, 2106, 2109, 2110, 2111,
    2112, 2113, 2114, 2115, 2116, 2117, 2118, 2119, 2120, 2121, 2122, 2123,
    2124, 2125, 2126, 2127,
    // quantiles, functions, statistics checks, tests, data samples
    2150, 2151, 2152, 2153, 2154, 2155, 2156, 2157, 2158, 2159, 2160, 2161,
    2162, 2163, 2164, 2165, 2166, 2167, 2168, 2169, 2170, 2171, 2172, 2173,
    2174, 2175, 2176, 2180, 2181, 2184, 2185,
    // status file, file utilities, record buffer, sort, user functions
    2186, 2187, 2188, 2189, 2190, 2191, 2192, 2193, 2194, 2195, 2197, 2198,
    2199, 2200, 2201, 2202, 2203, 2204, 2205, 2206, 2208, 2209, 2210, 2212,
    2213, 2214, 2215, 2216, 2217, 2223, 2224,
    // look-aside buffers and pipe copies
    2333, 2334, 2335, 2336, 2337, 2338, 2340, 2343, 2344, 2345, 2346, 2347,
    2348, 2349, 2350, 2351, 2352, 2353, 2354,
    // settings file, XML documents, catalog, XML rows, clustering documents
    2495, 2496, 2497, 2498, 2499, 2500, 2501, 2502, 2503, 2504, 2505, 2506,
    2507, 2508, 2520, 2567, 2568,
    // demographic clustering
    3022, 3101, 3102, 3103, 3106, 3107, 3108, 3109, 3111, 3112, 3113, 3116,
    3118, 3119, 3120, 3135, 3137, 3142, 3144, 3146, 3147, 3148, 3149,
    // basic statistics model
    7600, 7601, 7603, 7604, 7605, 7606, 7607, 7608, 7609, 7610, 7611, 7613,
    7614,
    // tree converter, PMML statistics reader
    8402, 8641, 8666, 9999,
};

TEST(KromsgCatalog, HasAnEntryForEveryReportedMessage) {
  const auto& entries = catalog();
  for (long n : kReportedMessages) {
    EXPECT_TRUE(entries.count(n)) << "no catalog entry for message " << n;
  }
  // The facility's own out-of-memory text, preloaded at init.
  ASSERT_TRUE(entries.count(1003));
  EXPECT_EQ(entries.at(1003), "Memory allocation error occurred.");
}

// Each pattern formats with six distinct string arguments, every
// placeholder {k} in it shows argument k, and nothing of the placeholder
// syntax is left over (an unfilled {6}, or a placeholder quoted away by an
// apostrophe next to it, would leave a brace or lose the argument).
TEST(KromsgCatalog, EveryEntryShowsTheArgumentsItNames) {
  const auto& entries = catalog();
  ASSERT_FALSE(entries.empty());
  const std::string args[6] = {"<a0>", "<a1>", "<a2>", "<a3>", "<a4>", "<a5>"};
  icu::Formattable fargs[6];
  for (int i = 0; i < 6; ++i) fargs[i] = icu::UnicodeString::fromUTF8(args[i]);
  const std::regex placeholder(R"(\{(\d+)\})");

  for (const auto& [number, pattern] : entries) {
    SCOPED_TRACE("message " + std::to_string(number) + ": " + pattern);
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(icu::UnicodeString::fromUTF8(pattern),
                              icu::Locale::getRoot(), status);
    ASSERT_FALSE(U_FAILURE(status)) << "pattern does not parse: " << u_errorName(status);
    icu::UnicodeString out;
    icu::FieldPosition pos;
    format.format(fargs, 6, out, pos, status);
    ASSERT_FALSE(U_FAILURE(status)) << "pattern does not format: " << u_errorName(status);
    std::string text;
    out.toUTF8String(text);

    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('{'), std::string::npos) << "formatted: " << text;
    EXPECT_EQ(text.find('}'), std::string::npos) << "formatted: " << text;
    for (auto it = std::sregex_iterator(pattern.begin(), pattern.end(), placeholder);
         it != std::sregex_iterator(); ++it) {
      const long k = std::stol((*it)[1]);
      ASSERT_LT(k, 6) << "placeholder beyond the six arguments";
      EXPECT_NE(text.find(args[k]), std::string::npos)
          << "argument " << k << " not shown in: " << text;
    }
    // An apostrophe in a pattern is written doubled; a single one would
    // start a quoted section.
    EXPECT_EQ(std::regex_replace(pattern, std::regex("''"), "").find('\''),
              std::string::npos)
        << "single apostrophe in pattern";
  }
}

// The source of the catalog keeps its entries in ascending order, each
// number once (a second entry for a number would silently replace the first).
TEST(KromsgCatalog, SourceEntriesAreAscendingAndUnique) {
  std::ifstream in(std::string(KRO_TEST_DATA_DIR) +
                   "/../../libdatacore/foundation/kromsg/root.txt");
  ASSERT_TRUE(in.good());
  const std::regex entry(R"(^\s*(\d+)\s*\{)");
  std::string line;
  long previous = -1;
  int count = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, entry)) continue;
    const long n = std::stol(m[1]);
    EXPECT_GT(n, previous) << "entry " << n << " out of order or repeated";
    previous = n;
    ++count;
  }
  EXPECT_EQ(static_cast<size_t>(count), catalog().size());
}

// ---------------------------------------------------------------------------
// Message numbers used in the code.
//
// The scanner blanks out comments and the contents of string and character
// literals (keeping their quotes), then looks for
// the calls that carry a message number and takes the decimal literals of
// that call's number argument (message numbers have four digits, so smaller
// literals there, such as the state compared in a condition, are left out):
//   iexception(sev, component, NUMBER, ...)       argument 3
//   itrace(component, level, NUMBER, ...)         argument 3
//   isetMessage(text, component, NUMBER, ...)     argument 3
//   getMessage(NUMBER, default, ...)              argument 1
//   updateStatusMessage(NUMBER, ...)              argument 1
//   writeStatus(phase, it, prog, m, v, NUMBER, ...)  argument 6
//   KROUError::error(rc, NUMBER, ...)             argument 2 (a recorded
//                                                 utility error, reported later)
// A number argument such as "state == 1 ? 3101 : 3102" yields both literals;
// one held in a variable is not seen. Declarations yield nothing, having no
// literal there.

std::string blankCommentsAndTexts(const std::string& src) {
  std::string out = src;
  enum { Code, Line, Block, Str, Chr } state = Code;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    const char next = i + 1 < out.size() ? out[i + 1] : '\0';
    switch (state) {
      case Code:
        if (c == '/' && next == '/') { state = Line; out[i] = ' '; }
        else if (c == '/' && next == '*') { state = Block; out[i] = ' '; out[++i] = ' '; }
        else if (c == '"') state = Str;
        else if (c == '\'') state = Chr;
        break;
      case Line:
        if (c == '\n') state = Code; else out[i] = ' ';
        break;
      case Block:
        if (c == '*' && next == '/') { out[i] = ' '; out[++i] = ' '; state = Code; }
        else if (c != '\n') out[i] = ' ';
        break;
      case Str:
      case Chr:
        if ((state == Str && c == '"') || (state == Chr && c == '\'')) {
          state = Code;
        } else if (c != '\n') {
          out[i] = ' ';
          if (c == '\\' && i + 1 < out.size()) out[++i] = ' ';
        }
        break;
    }
  }
  return out;
}

// The top-level arguments of the call whose '(' is at `open`; empty when the
// parenthesis is not closed.
std::vector<std::string> callArguments(const std::string& src, size_t open) {
  std::vector<std::string> args;
  std::string current;
  int depth = 0;
  char quote = 0;
  for (size_t i = open; i < src.size(); ++i) {
    const char c = src[i];
    if (quote) {
      current += c;
      if (c == '\\' && i + 1 < src.size()) current += src[++i];
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') { quote = c; current += c; continue; }
    if (c == '(' || c == '[' || c == '{') {
      if (depth++ > 0) current += c;
      continue;
    }
    if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) {
        args.push_back(current);
        return args;
      }
      current += c;
      continue;
    }
    if (c == ',' && depth == 1) { args.push_back(current); current.clear(); continue; }
    current += c;
  }
  return {};
}

// One call that carries message numbers: the literal numbers of its number
// argument and the arguments that follow it (the message's arguments).
struct MessageCall {
  std::set<long> numbers;
  std::vector<std::string> arguments;
};

std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The calls above in one source text.
std::vector<MessageCall> messageCallsIn(const std::string& source) {
  static const std::regex call(
      R"(\b(iexception|itrace|isetMessage|getMessage|updateStatusMessage|writeStatus|KROUError\s*::\s*error)\s*\()");
  static const std::map<std::string, size_t> position = {
      {"iexception", 2}, {"itrace", 2}, {"isetMessage", 2}, {"getMessage", 0},
      {"updateStatusMessage", 0}, {"writeStatus", 5}, {"error", 1}};
  static const std::regex literal(R"((^|[^\w.])(\d+)[lLuU]*\b)");
  const std::string src = blankCommentsAndTexts(source);
  std::vector<MessageCall> calls;
  for (auto it = std::sregex_iterator(src.begin(), src.end(), call);
       it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1];
    if (name.rfind("KROUError", 0) == 0) name = "error";
    const size_t open = it->position(0) + it->length(0) - 1;
    const auto args = callArguments(src, open);
    const size_t k = position.at(name);
    if (k >= args.size()) continue;
    const std::string& arg = args[k];
    if (arg.find('"') != std::string::npos) continue;  // a text, not a number
    MessageCall c;
    for (auto lit = std::sregex_iterator(arg.begin(), arg.end(), literal);
         lit != std::sregex_iterator(); ++lit) {
      const long n = std::stol((*lit)[2]);
      if (n >= 1000 && n <= 9999) c.numbers.insert(n);
    }
    if (c.numbers.empty()) continue;
    // getMessage takes its default text right after the number.
    for (size_t i = k + (name == "getMessage" ? 2 : 1); i < args.size(); ++i)
      c.arguments.push_back(trimmed(args[i]));
    calls.push_back(c);
  }
  return calls;
}

// Message numbers passed by the calls above in one source text.
std::set<long> messageNumbersIn(const std::string& source) {
  std::set<long> numbers;
  for (const MessageCall& c : messageCallsIn(source)) numbers.insert(c.numbers.begin(), c.numbers.end());
  return numbers;
}

// The facility fills placeholders from the leading non-null arguments: the
// number of arguments before the first written null.
size_t filledArguments(const MessageCall& c) {
  size_t n = 0;
  while (n < c.arguments.size() && c.arguments[n] != "nullptr" && c.arguments[n] != "NULL" &&
         c.arguments[n] != "0")
    ++n;
  return n;
}

// One more than the highest placeholder of a pattern; 0 without any.
size_t placeholdersOf(const std::string& pattern) {
  static const std::regex placeholder(R"(\{(\d+)\})");
  size_t n = 0;
  for (auto it = std::sregex_iterator(pattern.begin(), pattern.end(), placeholder);
       it != std::sregex_iterator(); ++it)
    n = std::max(n, static_cast<size_t>(std::stol((*it)[1]) + 1));
  return n;
}

// Every source file of the deliverables, relative name and text.
std::vector<std::pair<std::string, std::string>> sourceFiles() {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(KRO_TEST_DATA_DIR) / ".." / "..";
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* dir : {"libdatacore", "treeconv", "cluster", "statistic"}) {
    const fs::path base = root / dir;
    if (!fs::is_directory(base)) continue;
    for (const auto& e : fs::recursive_directory_iterator(base)) {
      const auto ext = e.path().extension();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      files.emplace_back(e.path().lexically_relative(root).string(), text.str());
    }
  }
  return files;
}

TEST(KromsgCatalog, ScannerFindsTheNumbersOfTheCallShapes) {
  const struct {
    const char* source;
    std::set<long> expected;
  } cases[] = {
      {"return KROMsg::getInstance()->iexception(-2, 0, 2097, fileName);", {2097}},
      {"msg->iexception(-2, KRO_COMP_KERNEL,\n   8402L, path, \"f(x, y)\");", {8402}},
      {"m->itrace(0, 1, 2100, buf); m->isetMessage(\"t\", 2, 3022, a, b);", {2100, 3022}},
      {"m->getMessage(1003, KROString(\"Memory allocation error occurred.\"));", {1003}},
      {"rc = KROUError::error(-2, 2191, path, errnoText(e), strerror(e));", {2191}},
      {"KROMsg::updateStatusMessage(3146, name, n, 0, 0, 0, 0, 0, 0, 0);", {3146}},
      {"KROMsg::writeStatus(1, 2, 0.5, 3, 0.25, 7609, a, b, c, d, e, f, g, h, i);", {7609}},
      {"m->iexception(-2, 2, state == 1 ? 3101 : (state == 2 ? 3102 : 3103));",
       {3101, 3102, 3103}},
      // Not calls with a literal number: a declaration, a variable, a comment,
      // a number that is only another argument, a text.
      {"short iexception(short sev, KRO_Component component, long msgNo);", {}},
      {"m->iexception(sev, comp, msgNo, \"2097\");", {}},
      {"// iexception(-2, 0, 2098, name)\n/* itrace(0, 0, 2099, x) */", {}},
      {"m->itrace(0, 2000, number, \"5000\");", {}},
      {"puts(\"iexception(-2, 0, 2098)\"); m->getMessage(n, \"x\");", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messageNumbersIn(c.source), c.expected) << c.source;
  }
}

TEST(KromsgCatalog, HasAnEntryForEveryMessageNumberInTheCode) {
  const auto& entries = catalog();
  const auto files = sourceFiles();
  std::set<long> used;
  for (const auto& [name, text] : files) {
    for (long n : messageNumbersIn(text)) {
      used.insert(n);
      EXPECT_TRUE(entries.count(n)) << "message " << n << " used in " << name
                                    << " has no catalog entry";
    }
  }
  EXPECT_GT(files.size(), 0u) << "no sources found";
  EXPECT_FALSE(used.empty()) << "no message numbers found in " << files.size() << " files";
}

TEST(KromsgCatalog, ScannerCountsTheArgumentsThatFillPlaceholders) {
  const struct {
    const char* source;
    size_t filled;
  } cases[] = {
      {"m->iexception(-2, 0, 2497, name, \"0\", \"0\", f(a, b));", 4},
      {"m->iexception(-2, 0, 2497, text.c_str());", 1},
      {"m->iexception(-2, 0, 8666);", 0},
      {"m->getMessage(2497, KROString(\"x\"), a, b);", 2},
      {"KROMsg::updateStatusMessage(3146, name, n, 0, 0, 0, 0, 0, 0, 0);", 2},
      {"m->itrace(0, 1, 2100, a, nullptr, c);", 1},
  };
  for (const auto& c : cases) {
    const auto calls = messageCallsIn(c.source);
    ASSERT_EQ(calls.size(), 1u) << c.source;
    EXPECT_EQ(filledArguments(calls[0]), c.filled) << c.source;
  }
}

// A report with fewer arguments than its text has placeholders would show
// a raw "{3}" to the user.
TEST(KromsgCatalog, EveryReportFillsEveryPlaceholderOfItsText) {
  const auto& entries = catalog();
  size_t checked = 0;
  for (const auto& [name, text] : sourceFiles()) {
    for (const MessageCall& c : messageCallsIn(text)) {
      for (long n : c.numbers) {
        if (!entries.count(n)) continue;  // reported by the test above
        ++checked;
        EXPECT_GE(filledArguments(c), placeholdersOf(entries.at(n)))
            << "message " << n << " in " << name << " fills " << filledArguments(c)
            << " of the placeholders of: " << entries.at(n);
      }
    }
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
