// KRODGenUtil: operations on the names that generated code is built from:
// the model prefix and the type and macro forms made from it, the escaping
// of names written into comments and string literals, and the check of a
// member id against the C keywords and the macros that a generated file
// sees.
//
// Every char* returned is new[]; the caller deletes it with delete[].
#ifndef KRO_CODEGEN_KRODGENUTIL_H
#define KRO_CODEGEN_KRODGENUTIL_H

#include <string>

class KRODGenUtil {
 public:
  // Upper-cases every byte below 128 in place; null is left alone.
  static void strtoupper(char* text);
  // The text, or "kroModel" for null.
  static const char* mprefix(const char* prefix);
  // Upper-cases the first three bytes in place (fewer in a shorter text).
  static void cvtTypeName(char* text);
  // mprefix(prefix) + suffix through cvtTypeName: (null, "Input") gives
  // "KROModelInput".
  static char* newTypeName(const char* prefix, const char* suffix);
  static void cvtMacroName(char* text) { strtoupper(text); }
  // mprefix(prefix) + suffix, all upper case: (null, "_NB_INPUT_FIELDS")
  // gives "KROMODEL_NB_INPUT_FIELDS".
  static char* newMacroName(const char* prefix, const char* suffix);

  // The characters between the quotes of a C string literal whose value is
  // the text: \ as \\, " as \", ? as \? (no trigraph can form), a byte
  // below 32 or 127 as three octal digits (\012); bytes of 128 and above
  // stay. Null gives "".
  static std::string cStringText(const char* text);
  // The text made safe inside a /* */ comment: a blank between a * and a /
  // that touch (in either order) and between two ? that touch, a blank for
  // every byte below 32 and 127. Other texts stay byte for byte. Null
  // gives "".
  static std::string commentText(const char* text);

  // True for a keyword of C (C99, C11, C23, and asm and typeof of the
  // compiler's default mode) and for a macro defined in a generated file:
  // its own and those of its headers. An id that is one of these cannot
  // name a structure member.
  static bool isReservedId(const char* id);
};

#endif  // KRO_CODEGEN_KRODGENUTIL_H
