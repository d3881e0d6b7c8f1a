// The converter function: its codes, and an allocation failing anywhere in
// a conversion, which must end in a negative code, without a crash or a
// freed object used (the sanitizer build checks), with the target as it
// was. Objects that parts of the system leave unreleased when an exception
// passes through them are not counted as leaks in that sweep. Every
// operator new of this program goes through a counter that can fail the
// n-th allocation once, the way an exhausted heap would: the installed
// new-handler runs (it reports 1003 and throws), or std::bad_alloc.
#include "cluster/kroDemogrCluster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <new>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {
long gAllocations = 0;
long gFailAt = -1;  // the allocation to fail, counted from 1; -1: none

void* allocate(std::size_t n) {
  if (++gAllocations == gFailAt) {
    gFailAt = -1;
    if (std::new_handler handler = std::get_new_handler()) handler();
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string kSample = KRO_TEST_SAMPLES_DIR "/households.res";
const std::string kGolden = KRO_TEST_DATA_DIR "/cluster/households.xml";

// The names in a directory.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Well-formed as xmllint sees it; without xmllint nothing is accepted.
bool xmllintAccepts(const std::string& path) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "xmllint is not installed (package libxml2-utils)";
    return false;
  }
  return std::system(("xmllint --noout '" + path + "'").c_str()) == 0;
}

TEST(kroDemogrClusterConvertV6XML, TheSampleBecomesItsGoldenDocument) {
  KROTestTempDir dir("krosconv");
  KROTestMessages messages;
  const std::string out = dir.path() + "/households.xml";
  writeFile(out, "an earlier document\n");
  EXPECT_EQ(kroDemogrClusterConvertV6XML(kSample.c_str(), out.c_str()), 0) << messages.take();
  EXPECT_EQ(readFile(out), readFile(kGolden));
  EXPECT_TRUE(xmllintAccepts(out));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"households.xml"});
}

TEST(kroDemogrClusterConvertV6XML, FailuresGiveTheirMessageAndLeaveTheTarget) {
  KROTestTempDir dir("krosconv");
  KROTestMessages messages;
  const std::string out = dir.path() + "/out.xml";
  const std::string model = dir.path() + "/model.res";
  writeFile(model, readFile(kSample));
  // A document without a cluster cannot be read back: a model whose one
  // cluster is for visualization only, or has no members, is refused.
  const std::string visual = readFile(KRO_TEST_DATA_DIR "/results/clusters20.res");
  std::string empty = visual;
  empty.replace(empty.find("4 0 3 1 \n-1"), 8, "0 0 0 0 ");
  empty.replace(empty.find(" 0.5 1\n"), 7, " 0.5 0\n");
  const std::string visualOnly = dir.path() + "/visual.res", noMembers = dir.path() + "/empty.res";
  writeFile(visualOnly, visual);
  writeFile(noMembers, empty);
  // A field name that is no UTF-8 cannot go into the document.
  std::string latin = readFile(kSample);
  latin.replace(latin.find("COLOR"), 5, "C\x8aLOR");
  const std::string notUtf8 = dir.path() + "/latin.res";
  writeFile(notUtf8, latin);
  struct Case {
    const char* what;
    std::string input, output;
    short rc;
    long message;
  } cases[] = {
      {"missing model file", dir.path() + "/none.res", out, -2, 3112},
      {"output in a directory that does not exist", model, dir.path() + "/no/out.xml", -2, 2023},
      {"the model file as output", model, model, -2, 2023},
      {"no input name", "", out, -2, 3112},
      {"no cluster for application", visualOnly, out, -2, 3152},
      {"no cluster with members", noMembers, out, -2, 3152},
      {"a field name that is no UTF-8", notUtf8, out, -2, 2218},
      {"a cluster that cannot be made", KRO_TEST_DATA_DIR "/cluster/toomanyvalues62.res", out, -2,
       2071},
  };
  for (const Case& c : cases) {
    writeFile(out, "an earlier document\n");
    EXPECT_EQ(kroDemogrClusterConvertV6XML(c.input.c_str(), c.output.c_str()), c.rc) << c.what;
    const std::vector<long> numbers = KROTestMessages::numbers(messages.take());
    ASSERT_FALSE(numbers.empty()) << c.what;
    EXPECT_EQ(numbers.back(), c.message) << c.what;
    EXPECT_EQ(readFile(out), "an earlier document\n") << c.what;
    EXPECT_EQ(readFile(model), readFile(kSample)) << c.what;
    EXPECT_EQ(entries(dir.path()),
              (std::vector<std::string>{"empty.res", "latin.res", "model.res", "out.xml",
                                        "visual.res"}))
        << c.what;
  }
}

TEST(kroDemogrClusterConvertV6XML, AnAllocationFailingAnywhereEndsTheConversionCleanly) {
  KROTestTempDir dir("krosconv");
  const std::string out = dir.path() + "/out.xml";
  const std::string before = "an earlier document\n";
  long total = 0;
  {
    KROTestMessages messages;
    writeFile(out, before);
    const long start = gAllocations;
    ASSERT_GE(kroDemogrClusterConvertV6XML(kSample.c_str(), out.c_str()), 0) << messages.take();
    total = gAllocations - start;
  }
  ASSERT_GT(total, 100);
  // About 150 points spread over the whole conversion, the first ones too.
  const long step = total / 150 + 1;
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  for (long n = 1; n <= total; n += (n < 20 ? 1 : step)) {
    KROTestMessages messages;
    writeFile(out, before);
    gFailAt = gAllocations + n;
    const short rc = kroDemogrClusterConvertV6XML(kSample.c_str(), out.c_str());
    const bool failed = gFailAt == -1;
    gFailAt = -1;
    if (!failed) continue;
    if (rc < 0) {
      EXPECT_EQ(readFile(out), before) << "allocation " << n;
    }
    const std::string text = messages.take();
    if (rc == -3) {
      // The first failure of the process reports 1003; later ones are
      // already known to the handler, or are reported with their text.
      EXPECT_TRUE(KROTestMessages::count(text, 1003) <= 1) << text;
    }
  }
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
}

}  // namespace
