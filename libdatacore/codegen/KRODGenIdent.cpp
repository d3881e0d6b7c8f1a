/*
 * Turns a name into its id once, at construction, and keeps both texts, so that writing only hands
 * the borrowed scope and the stored id to the writer.
 */
#include "libdatacore/codegen/KRODGenIdent.h"

#include <cstring>

#include "libdatacore/codegen/KRODGenProgram.h"

namespace {

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAsciiSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

KRODUStdString idOf(const char* name) {
  // Null must not reach makeId, which would turn it into "_"; the empty id is what makes hasId()
  // false.
  if (name == nullptr) return KRODUStdString();
  char* id = KRODGenIdent::makeId(name);
  KRODUStdString s(id);
  delete[] id;
  return s;
}

}  // namespace

KRODGenIdent::KRODGenIdent() : scope_(nullptr) {}

KRODGenIdent::KRODGenIdent(const char* name) : name_(name), scope_(nullptr), id_(idOf(name)) {}

KRODGenIdent::KRODGenIdent(const char* scope, const char* name)
    : name_(name), scope_(scope), id_(idOf(name)) {}

KRODGenIdent::KRODGenIdent(const KRODGenIdent& other)
    : KRODGenExpr(other), name_(other.name_.c_str()), scope_(other.scope_), id_(other.id_.c_str()) {}

KRODGenIdent& KRODGenIdent::operator=(const KRODGenIdent& other) {
  if (this == &other) return *this;
  // Both copies are made before a member changes, so an exception while making them leaves this
  // identifier as it was.
  KRODUStdString name(other.name_.c_str());
  KRODUStdString id(other.id_.c_str());
  name_ = name;
  id_ = id;
  scope_ = other.scope_;
  return *this;
}

void KRODGenIdent::writeTo(KRODGenProgram& program) const { program.writeIdent(scope_, id()); }

char* KRODGenIdent::makeId(const char* text) {
  if (text == nullptr) text = "";
  size_t len = std::strlen(text);
  // Room for three bytes per input byte, a leading "_" and the terminator: "-" becomes "_x2D",
  // which with its null fills exactly 5.
  char* out = new char[3 * len + 2];
  char* o = out;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  // For an empty text this tests the terminator, which is no letter, so the result is "_".
  if (!isAsciiLetter(t[0])) *o++ = '_';
  static const char hex[] = "0123456789ABCDEF";
  for (; *t != 0; ++t) {
    unsigned char c = *t;
    if (isAsciiLetter(c) || isAsciiDigit(c) || c == '_') {
      *o++ = static_cast<char>(c);
    } else if (isAsciiSpace(c)) {
      *o++ = '_';
    } else {
      *o++ = 'x';
      *o++ = hex[c >> 4];
      *o++ = hex[c & 15];
    }
  }
  *o = '\0';
  return out;
}
