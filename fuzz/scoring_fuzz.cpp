// The scoring functions: kroDemogrClusterApply_openL on a document, then
// kroDemogrClusterApply_fetch on rows, then close.
//
// The input is the document up to its first NUL byte; the parts after it,
// split at NUL bytes, are up to 16 rows. The document's bytes are
// overwritten and freed as soon as open returns.
//
// Checked beyond "no crash, no leak": open gives 0, 1 or -2 and writes the
// handle only on success; the numeric locale stays "C". Each row is
// fetched twice: the code is -2, 0 or 1; *assignment is null exactly after
// -2; the second fetch of a row gives the same record as the first (unless
// the first was the handle's first row and was refused). A record is
// consistent: each flag 0 or 1, a score's flag equal to its cluster's, a
// cluster not valid has id -1 and score DBL_MIN, a valid one an id among
// the model's segments, distinct from the other valid one; the confidence
// is valid exactly when both clusters are and is DBL_MIN otherwise.
//
// Seeds: tests/data/cluster/*.xml fuzz/seeds/scoring_fuzz/*
#include <cfloat>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define KRO_FUZZ_PARSES_XML
#include "cluster/KROClusterApplyHandle.h"
#include "cluster/KROSSegmentationModel.h"
#include "cluster/kroDemogrCluster.h"
#include "fuzz/FuzzSupport.h"
#include "libdatacore/foundation/KROArray.h"

namespace {

void checkRecord(const KROModelAssignedCluster& a, long segments) {
  const int32_t flags[] = {a.clusterIdValid, a.scoreValid, a.secondClusterIdValid,
                           a.secondScoreValid, a.confidenceValid};
  for (int32_t f : flags) KRO_FUZZ_CHECK(f == 0 || f == 1);
  KRO_FUZZ_CHECK(a.scoreValid == a.clusterIdValid);
  KRO_FUZZ_CHECK(a.secondScoreValid == a.secondClusterIdValid);
  struct Slot {
    int32_t id, valid;
    double score;
  } slots[] = {{a.clusterId, a.clusterIdValid, a.score},
               {a.secondClusterId, a.secondClusterIdValid, a.secondScore}};
  for (const Slot& s : slots) {
    if (s.valid) {
      KRO_FUZZ_CHECK(s.id >= 0 && s.id < segments);
    } else {
      KRO_FUZZ_CHECK(s.id == -1);
      KRO_FUZZ_CHECK(s.score == DBL_MIN);
    }
  }
  if (a.clusterIdValid && a.secondClusterIdValid) KRO_FUZZ_CHECK(a.clusterId != a.secondClusterId);
  KRO_FUZZ_CHECK(a.confidenceValid == (a.clusterIdValid && a.secondClusterIdValid ? 1 : 0));
  if (!a.confidenceValid) KRO_FUZZ_CHECK(a.confidence == DBL_MIN);
}

// Field by field (the record's tail padding is not written), the doubles
// bit for bit.
bool sameRecord(const KROModelAssignedCluster& x, const KROModelAssignedCluster& y) {
  auto same = [](double u, double v) { return std::memcmp(&u, &v, sizeof u) == 0; };
  return x.clusterId == y.clusterId && x.clusterIdValid == y.clusterIdValid &&
         same(x.score, y.score) && x.scoreValid == y.scoreValid &&
         x.secondClusterId == y.secondClusterId &&
         x.secondClusterIdValid == y.secondClusterIdValid && same(x.secondScore, y.secondScore) &&
         x.secondScoreValid == y.secondScoreValid && same(x.confidence, y.confidence) &&
         x.confidenceValid == y.confidenceValid;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kroFuzzInit();
  std::setlocale(LC_NUMERIC, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t docSize = nul != nullptr ? static_cast<size_t>(nul - data) : size;
  std::vector<std::string> rows;
  if (nul != nullptr) {
    const char* p = reinterpret_cast<const char*>(nul + 1);
    const char* const end = reinterpret_cast<const char*>(data + size);
    while (p <= end && rows.size() < 16) {
      const char* q = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
      if (q == nullptr) q = end;
      rows.emplace_back(p, static_cast<size_t>(q - p));
      p = q + 1;
    }
  }

  KROClusterApplyHandle* handle = nullptr;
  KROClusterApplyHandle* const preset = reinterpret_cast<KROClusterApplyHandle*>(&rows);
  KROClusterApplyHandle* out = preset;
  short rc;
  {
    std::vector<unsigned char> bytes(data, data + docSize);
    const KRODMemData mem{bytes.empty() ? nullptr : bytes.data(),
                          static_cast<unsigned int>(bytes.size()), "fuzz.xml"};
    rc = kroDemogrClusterApply_openL(&mem, 0, nullptr, &out);
    if (!bytes.empty()) std::memset(bytes.data(), 'x', bytes.size());
  }
  KRO_FUZZ_CHECK(std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") == 0);
  KRO_FUZZ_CHECK(rc == 0 || rc == 1 || rc == -2);
  if (rc < 0) {
    KRO_FUZZ_CHECK(out == preset);
    return 0;
  }
  handle = out;
  KRO_FUZZ_CHECK(handle != nullptr && handle != preset);
  const long segments =
      handle->model->segments != nullptr ? handle->model->segments->numberOfElements() : 0;

  bool first = true;
  for (const std::string& row : rows) {
    KROModelAssignedCluster* a = nullptr;
    const short rc1 = kroDemogrClusterApply_fetch(handle, row.c_str(), &a);
    KRO_FUZZ_CHECK(rc1 == -2 || rc1 == 0 || rc1 == 1);
    KRO_FUZZ_CHECK((a == nullptr) == (rc1 == -2));
    KROModelAssignedCluster copy{};
    if (a != nullptr) {
      checkRecord(*a, segments);
      copy = *a;
    }
    KROModelAssignedCluster* b = nullptr;
    const short rc2 = kroDemogrClusterApply_fetch(handle, row.c_str(), &b);
    KRO_FUZZ_CHECK(rc2 == -2 || rc2 == 0 || rc2 == 1);
    KRO_FUZZ_CHECK((b == nullptr) == (rc2 == -2));
    if (!(first && rc1 == -2)) {
      KRO_FUZZ_CHECK(rc2 == rc1 || (first && rc1 == 1 && rc2 >= 0));
      KRO_FUZZ_CHECK((a == nullptr) == (b == nullptr));
      if (b != nullptr) KRO_FUZZ_CHECK(sameRecord(copy, *b));
    }
    KRO_FUZZ_CHECK(std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") == 0);
    first = false;
  }
  KRO_FUZZ_CHECK(kroDemogrClusterApply_close(handle) == 0);
  return 0;
}
