/*
 * Shares immutable text blocks between handles by counting them in the block itself. build() makes
 * each block with count 1, copying and assignment raise the count, and discardRef() lowers it or
 * frees the block. newstr and newstrcat stand apart: they return plain arrays without header or
 * count.
 */
#include "libdatacore/codegen/KRODUStdString.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>

namespace {
const size_t kHeaderInts = 3;  // marker, capacity, count
char* textOf(int* block) { return reinterpret_cast<char*>(block + kHeaderInts); }
}  // namespace

// One block holding a followed by b (either may be null).
int* KRODUStdString::build(const char* a, const char* b) {
  size_t la = a != nullptr ? std::strlen(a) : 0;
  size_t lb = b != nullptr ? std::strlen(b) : 0;
  if (la > static_cast<size_t>(INT_MAX) - 1 - lb)
    throw std::length_error("KRODUStdString: text too long");
  size_t len = la + lb;
  // The 2 is for the NUL and the guard. "ab" and "c" give len 3, so 5 bytes follow the three ints
  // and the capacity is 4.
  void* mem = std::malloc(kHeaderInts * sizeof(int) + len + 2);
  if (mem == nullptr) throw std::bad_alloc();
  int* block = static_cast<int*>(mem);
  block[0] = kMarker;
  block[1] = static_cast<int>(len + 1);
  block[2] = 1;
  char* text = textOf(block);
  if (la != 0) std::memcpy(text, a, la);
  if (lb != 0) std::memcpy(text + la, b, lb);
  text[len] = '\0';
  text[len + 1] = kGuard;
  return block;
}

KRODUStdString::KRODUStdString(const char* text)
    : block_(text != nullptr ? build(text, nullptr) : nullptr) {}

KRODUStdString::KRODUStdString(const KRODUStdString& other) : block_(other.block_) {
  if (block_ != nullptr) ++block_[2];
}

KRODUStdString::~KRODUStdString() { discardRef(); }

KRODUStdString& KRODUStdString::operator=(const KRODUStdString& other) {
  // Also covers self-assignment, where discardRef would empty this handle before its block could
  // be taken over.
  if (block_ == other.block_) return *this;
  discardRef();
  block_ = other.block_;
  if (block_ != nullptr) ++block_[2];
  return *this;
}

void KRODUStdString::discardRef() {
  if (block_ == nullptr) return;
  if (block_[2] == 1)
    std::free(block_);
  else
    --block_[2];
  block_ = nullptr;
}

const char* KRODUStdString::c_str() const {
  return block_ != nullptr ? textOf(block_) : nullptr;
}

int KRODUStdString::mylength() const { return block_ != nullptr ? block_[1] - 1 : 0; }

void KRODUStdString::append(const char* text) {
  if (text == nullptr) return;
  // Built before the old block is released, because the text may point into that block; a throw
  // also leaves the handle as it was.
  int* fresh = build(c_str(), text);
  discardRef();
  block_ = fresh;
}

char* KRODUStdString::newstr(const char* text) { return newstrcat(text, nullptr); }

char* KRODUStdString::newstrcat(const char* a, const char* b) {
  size_t la = a != nullptr ? std::strlen(a) : 0;
  size_t lb = b != nullptr ? std::strlen(b) : 0;
  char* out = new char[la + lb + 1];
  if (la != 0) std::memcpy(out, a, la);
  if (lb != 0) std::memcpy(out + la, b, lb);
  out[la + lb] = '\0';
  return out;
}

std::ostream& operator<<(std::ostream& out, const KRODUStdString& s) {
  if (s.c_str() != nullptr) out << s.c_str();
  return out;
}
