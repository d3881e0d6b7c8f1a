// KRODUStdString: the reference-counted string of the code generator.
//
// A handle is either empty or points to one malloc'ed block that all its
// copies share:
//   int marker      33
//   int capacity    length + 1
//   int count       number of handles sharing the block
//   char text[]     the characters and their NUL
//   char guard      'x', right after the NUL
// A block never changes once built: append builds a new one. Not for
// sharing between threads (the count is a plain int).
#ifndef KRO_CODEGEN_KRODUSTDSTRING_H
#define KRO_CODEGEN_KRODUSTDSTRING_H

#include <iosfwd>

class KRODUStdString {
 public:
  // A block with count 1 holding a copy of the text; null gives an empty
  // handle. Throws std::bad_alloc when no memory is left, std::length_error
  // for a text whose length does not fit the int capacity.
  explicit KRODUStdString(const char* text = nullptr);
  KRODUStdString(const KRODUStdString& other);
  ~KRODUStdString();
  KRODUStdString& operator=(const KRODUStdString& other);

  // Count - 1, the block freed when this was its last handle; the handle
  // becomes empty.
  void discardRef();

  // The characters, or null for an empty handle.
  const char* c_str() const;
  int mylength() const;
  // A new block holding the old characters and then the text (count 1);
  // the old block is released. A null text changes nothing.
  void append(const char* text);

  // Copies in new[] arrays; the caller deletes them with delete[]. A null
  // text counts as empty.
  static char* newstr(const char* text);
  static char* newstrcat(const char* a, const char* b);

  // Block layout, for tests that look at it.
  static const int kMarker = 33;
  static const char kGuard = 'x';
  const int* header() const { return block_; }

 private:
  static int* build(const char* a, const char* b);
  int* block_;  // null, or marker, capacity, count, then the characters
};

std::ostream& operator<<(std::ostream& out, const KRODUStdString& s);

#endif  // KRO_CODEGEN_KRODUSTDSTRING_H
