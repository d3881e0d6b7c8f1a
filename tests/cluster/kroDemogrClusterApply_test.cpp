// The scoring functions from C++: allocations failing inside open and
// fetch, other exceptions, handles used in turns, and many rounds of open,
// fetch and close (the sanitizer build checks that nothing leaks). The C
// caller's view (layout, codes and messages of bad calls, scores of the
// hand-written documents) is dlopen_score.c. Every operator new of this
// program goes through a counter that can fail the n-th allocation once, as
// an exhausted heap would (the installed new-handler runs: it reports 1003
// and throws), or throw another exception.
#include "cluster/kroDemogrCluster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "libdatacore/foundation/KROMsg.h"
#include "tests/support/KROTestFiles.h"
#include "tests/support/KROTestMessages.h"

namespace {
long gAllocations = 0;
long gFailAt = -1;      // the allocation to fail, counted from 1; -1: none
bool gThrowOther = false;  // fail with std::runtime_error instead

void* allocate(std::size_t n) {
  if (++gAllocations == gFailAt) {
    gFailAt = -1;
    if (gThrowOther) throw std::runtime_error("injected failure");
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

const std::string kTwoFields = KRO_TEST_DATA_DIR "/cluster/twofields.xml";
const std::string kMixed = KRO_TEST_DATA_DIR "/cluster/mixed.xml";
const std::string kHouseholds = KRO_TEST_DATA_DIR "/cluster/households.xml";

// twofields_scores.py
const char* const kTwoFieldsRows[] = {
    "<row><column name=\"color\">red</column><column name=\"age\">25</column></row>",
    "<row><column name=\"color\">blue</column><column name=\"age\">33</column></row>",
    "<row><column name=\"color\">green</column><column name=\"age\">12.5</column></row>",
};
const double kTwoFieldsScores[] = {0.62586084496902505, 0.52978523305557679, 0.41228745660687427};

// mixed_scores.py
const char* const kMixedRows[] = {
    "<row><column name=\"color\">red</column><column name=\"kids\">0</column><column "
    "name=\"age\">25</column></row>",
    "<row><column name=\"color\">blue</column><column name=\"kids\">2.5</column><column "
    "name=\"age\">55</column></row>",
    "<row><column name=\"color\">green</column><column name=\"kids\">1</column><column "
    "name=\"age\">3</column></row>",
};

struct Document {
  explicit Document(const std::string& path) : text(readFile(path)), path(path) {}
  KRODMemData mem() const {
    return KRODMemData{reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<unsigned int>(text.size()), path.c_str()};
  }
  std::string text, path;
};

// Closes the handle when the test is done with it.
struct Handle {
  ~Handle() {
    if (h != nullptr) kroDemogrClusterApply_close(h);
  }
  KROClusterApplyHandle* h = nullptr;
};

// The ten fields, for comparing assignments exactly.
std::vector<double> fields(const KROModelAssignedCluster& a) {
  return {double(a.clusterId), double(a.clusterIdValid), a.score, double(a.scoreValid),
          double(a.secondClusterId), double(a.secondClusterIdValid), a.secondScore,
          double(a.secondScoreValid), a.confidence, double(a.confidenceValid)};
}

std::vector<double> scoreAlone(const Document& doc, const char* row) {
  Handle h;
  const KRODMemData mem = doc.mem();
  EXPECT_EQ(kroDemogrClusterApply_openL(&mem, 0, nullptr, &h.h), 0);
  KROModelAssignedCluster* a = nullptr;
  EXPECT_EQ(kroDemogrClusterApply_fetch(h.h, row, &a), 0);
  return a != nullptr ? fields(*a) : std::vector<double>();
}

// The number of allocations that f makes.
template <class F>
long allocationsOf(F f) {
  const long start = gAllocations;
  f();
  return gAllocations - start;
}

TEST(kroDemogrClusterApply, OpenInstallsTheOutOfMemoryHandlerEachTime) {
  KROTestMessages messages;
  const Document doc(kTwoFields);
  const KRODMemData mem = doc.mem();
  std::set_new_handler(nullptr);
  Handle h;
  ASSERT_EQ(kroDemogrClusterApply_openL(&mem, 0, nullptr, &h.h), 0);
  EXPECT_EQ(std::get_new_handler(), &KROMsg::newHandler);
  ASSERT_EQ(kroDemogrClusterApply_close(h.h), 0);
  h.h = nullptr;
  EXPECT_EQ(std::get_new_handler(), &KROMsg::newHandler);  // close does not restore
  std::set_new_handler(nullptr);
}

// An allocation failing at any point of open, in the XML library too,
// gives -3 (1003 from the handler, at most once a process, and no other
// error) and no handle, and leaves nothing allocated. Only a failure while
// a warning is reported is passed over (reporting never throws): the open
// then succeeds and the handle scores as any other. The documents read
// different parts: continuous and categorical fields; discrete numeric
// fields and weights; value tables (the converter's output).
TEST(kroDemogrClusterApply, AnAllocationFailingInOpenEndsItCleanly) {
  const struct {
    const std::string& path;
    const char* row;
  } cases[] = {
      {kTwoFields, kTwoFieldsRows[0]},
      {kMixed, kMixedRows[1]},
      {kHouseholds,
       "<row><column name=\"ROOMS\">4</column><column name=\"COLOR\">blue</column>"
       "<column name=\"INCOME\">70</column></row>"},
  };
  for (const auto& c : cases) {
    const Document doc(c.path);
    const KRODMemData mem = doc.mem();
    long total = 0;
    std::vector<double> expected;
    {
      KROTestMessages messages;
      Handle h;
      total = allocationsOf([&] { ASSERT_EQ(kroDemogrClusterApply_openL(&mem, 0, nullptr, &h.h), 0); });
      expected = scoreAlone(doc, c.row);
    }
    ASSERT_GT(total, 50);
    int severe = 0;
    for (long n = 1; n <= total; ++n) {
      KROTestMessages messages;
      KROClusterApplyHandle* preset = reinterpret_cast<KROClusterApplyHandle*>(&severe);
      KROClusterApplyHandle* out = preset;
      gFailAt = gAllocations + n;
      const short rc = kroDemogrClusterApply_openL(&mem, 0, nullptr, &out);
      const bool failed = gFailAt == -1;
      gFailAt = -1;
      const std::string text = messages.take();
      if (!failed || rc >= 0) {
        EXPECT_EQ(rc, 0) << c.path << " allocation " << n << "\n" << text;
        if (rc < 0) continue;
        KROModelAssignedCluster* a = nullptr;
        EXPECT_EQ(kroDemogrClusterApply_fetch(out, c.row, &a), 0) << c.path << " allocation " << n;
        if (a != nullptr) {
          EXPECT_EQ(fields(*a), expected) << c.path << " allocation " << n;
        }
        kroDemogrClusterApply_close(out);
        continue;
      }
      EXPECT_EQ(rc, -3) << c.path << " allocation " << n << "\n" << text;
      EXPECT_EQ(KROTestMessages::count(text, 2099), 0) << c.path << " allocation " << n << "\n" << text;
      EXPECT_EQ(out, preset) << c.path << " allocation " << n;
      EXPECT_LE(KROTestMessages::count(text, 1003), 1) << text;
      ++severe;
    }
    EXPECT_GT(severe, 0) << c.path;
  }
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// An allocation failing in the first fetch (the model's caches grow then)
// or a later one gives -3 and a null *assignment, and the handle then
// scores the same row as if nothing had happened.
TEST(kroDemogrClusterApply, AnAllocationFailingInFetchLeavesTheHandleScoring) {
  KROTestMessages messages;
  const Document doc(kMixed);
  const KRODMemData mem = doc.mem();
  std::vector<std::vector<double>> expected;
  for (const char* row : kMixedRows) expected.push_back(scoreAlone(doc, row));
  {
    // Once a row's values have been seen, fetching it again allocates
    // nothing.
    Handle h;
    ASSERT_EQ(kroDemogrClusterApply_openL(&mem, 0, nullptr, &h.h), 0);
    KROModelAssignedCluster* a = nullptr;
    ASSERT_EQ(kroDemogrClusterApply_fetch(h.h, kMixedRows[1], &a), 0);
    EXPECT_EQ(allocationsOf([&] { kroDemogrClusterApply_fetch(h.h, kMixedRows[1], &a); }), 0);
    EXPECT_EQ(fields(*a), expected[1]);
  }
  for (int later = 0; later < 2; ++later) {
    long total = 0;
    {
      Handle h;
      ASSERT_EQ(kroDemogrClusterApply_openL(&mem, 0, nullptr, &h.h), 0);
      KROModelAssignedCluster* a = nullptr;
      if (later) {
        ASSERT_EQ(kroDemogrClusterApply_fetch(h.h, kMixedRows[0], &a), 0);
      }
      total = allocationsOf([&] { kroDemogrClusterApply_fetch(h.h, kMixedRows[1], &a); });
    }
    ASSERT_GT(total, 0);
    for (long n = 1; n <= total; ++n) {
      Handle h;
      ASSERT_EQ(kroDemogrClusterApply_openL(&mem, 0, nullptr, &h.h), 0);
      KROModelAssignedCluster* a = nullptr;
      if (later) {
        ASSERT_EQ(kroDemogrClusterApply_fetch(h.h, kMixedRows[0], &a), 0);
      }
      gFailAt = gAllocations + n;
      EXPECT_EQ(kroDemogrClusterApply_fetch(h.h, kMixedRows[1], &a), -3) << later << " " << n;
      gFailAt = -1;
      EXPECT_EQ(a, nullptr);
      for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(kroDemogrClusterApply_fetch(h.h, kMixedRows[i], &a), 0);
        EXPECT_EQ(fields(*a), expected[i]) << later << " " << n << " row " << i;
      }
    }
  }
  messages.take();
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// Any other exception is reported as error 2099 with the function and its
// text, and gives -3.
TEST(kroDemogrClusterApply, OtherExceptionsAreReportedWithTheirText) {
  KROTestMessages messages;
  const Document doc(kTwoFields);
  const KRODMemData mem = doc.mem();
  Handle h;
  ASSERT_EQ(kroDemogrClusterApply_openL(&mem, 0, nullptr, &h.h), 0);
  KROModelAssignedCluster* a = nullptr;
  // The first fetch of a handle allocates (its record, the tables).
  gThrowOther = true;
  gFailAt = gAllocations + 1;
  EXPECT_EQ(kroDemogrClusterApply_fetch(h.h, kTwoFieldsRows[1], &a), -3);
  EXPECT_EQ(a, nullptr);
  KROClusterApplyHandle* other = nullptr;
  gFailAt = gAllocations + 10;
  EXPECT_EQ(kroDemogrClusterApply_openL(&mem, 0, nullptr, &other), -3);
  EXPECT_EQ(other, nullptr);
  gThrowOther = false;
  gFailAt = -1;
  const std::string text = messages.take();
  EXPECT_EQ(KROTestMessages::count(text, 2099), 2) << text;
  EXPECT_NE(text.find("kroDemogrClusterApply_fetch: injected failure"), std::string::npos) << text;
  EXPECT_NE(text.find("kroDemogrClusterApply_openL: injected failure"), std::string::npos) << text;
  ASSERT_EQ(kroDemogrClusterApply_fetch(h.h, kTwoFieldsRows[1], &a), 0);
  EXPECT_NEAR(a->score, kTwoFieldsScores[1], 1e-12);
}

// Handles share nothing: two of one document and one of another, used in
// turns, give what each gives alone.
TEST(kroDemogrClusterApply, HandlesUsedInTurnsScoreAsAlone) {
  KROTestMessages messages;
  const Document two(kTwoFields), mixed(kMixed);
  Handle h[3];
  const KRODMemData mems[3] = {two.mem(), mixed.mem(), two.mem()};
  for (int k = 0; k < 3; ++k) ASSERT_EQ(kroDemogrClusterApply_openL(&mems[k], 0, nullptr, &h[k].h), 0);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) {
        const char* row = k == 1 ? kMixedRows[i] : kTwoFieldsRows[(i + k) % 3];
        KROModelAssignedCluster* a = nullptr;
        ASSERT_EQ(kroDemogrClusterApply_fetch(h[k].h, row, &a), 0);
        EXPECT_EQ(fields(*a), scoreAlone(k == 1 ? mixed : two, row)) << k << " " << i;
      }
    }
  }
}

// Rounds of open, fetches and close: nothing stays behind (the sanitizer
// build), and a document overwritten and freed after open scores the same.
TEST(kroDemogrClusterApply, ManyRoundsLeaveNothingBehind) {
  KROTestMessages messages;
  const Document doc(kTwoFields);
  for (int round = 0; round < 100; ++round) {
    auto bytes = std::make_unique<std::string>(doc.text);
    const KRODMemData mem{reinterpret_cast<const unsigned char*>(bytes->data()),
                          static_cast<unsigned int>(bytes->size()), "round.xml"};
    Handle h;
    ASSERT_EQ(kroDemogrClusterApply_openL(&mem, 0, nullptr, &h.h), 0);
    bytes->assign(bytes->size(), 'x');
    bytes.reset();
    for (int i = 0; i < 100; ++i) {
      KROModelAssignedCluster* a = nullptr;
      ASSERT_EQ(kroDemogrClusterApply_fetch(h.h, kTwoFieldsRows[i % 3], &a), 0);
      ASSERT_NEAR(a->score, kTwoFieldsScores[i % 3], 1e-12);
    }
    // A failed fetch in between is released like a good one.
    KROModelAssignedCluster* a = nullptr;
    ASSERT_EQ(kroDemogrClusterApply_fetch(h.h, "", &a), -2);
  }
  messages.take();
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
