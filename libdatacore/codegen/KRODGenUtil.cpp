#include "libdatacore/codegen/KRODGenUtil.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "libdatacore/codegen/KRODUStdString.h"

namespace {
const char kDefaultPrefix[] = "kroModel";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

void KRODGenUtil::strtoupper(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) *text = upper(*text);
}

const char* KRODGenUtil::mprefix(const char* prefix) {
  return prefix != nullptr ? prefix : kDefaultPrefix;
}

void KRODGenUtil::cvtTypeName(char* text) {
  if (text == nullptr) return;
  for (int i = 0; i < 3 && text[i] != '\0'; ++i) text[i] = upper(text[i]);
}

char* KRODGenUtil::newTypeName(const char* prefix, const char* suffix) {
  char* name = KRODUStdString::newstrcat(mprefix(prefix), suffix);
  cvtTypeName(name);
  return name;
}

char* KRODGenUtil::newMacroName(const char* prefix, const char* suffix) {
  char* name = KRODUStdString::newstrcat(mprefix(prefix), suffix);
  cvtMacroName(name);
  return name;
}

std::string KRODGenUtil::cStringText(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    unsigned char c = *p;
    if (c == '\\' || c == '"' || c == '?') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c == 127) {
      // Always three digits, so that a digit after it is not taken in.
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string KRODGenUtil::commentText(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    char c = (*p < 32 || *p == 127) ? ' ' : static_cast<char>(*p);
    if (!out.empty()) {
      char prev = out.back();
      if ((prev == '*' && c == '/') || (prev == '/' && c == '*') || (prev == '?' && c == '?'))
        out += ' ';
    }
    out += c;
  }
  return out;
}

namespace {

// Keywords of C99, C11 and C23, and the GNU keywords of the compiler's
// default mode that do not begin with "__". Sorted by strcmp.
const char* const kKeywords[] = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128",
    "_Decimal32", "_Decimal64", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert",
    "_Thread_local", "alignas", "alignof", "asm", "auto", "bool", "break", "case",
    "char", "const", "constexpr", "continue", "default", "do", "double", "else", "enum",
    "extern", "false", "float", "for", "goto", "if", "inline", "int", "long", "nullptr",
    "register", "restrict", "return", "short", "signed", "sizeof", "static",
    "static_assert", "struct", "switch", "thread_local", "true", "typedef", "typeof",
    "typeof_unqual", "union", "unsigned", "void", "volatile", "while",
};

// Macros a generated file sees. Its own, the built-in macros that a
// listing leaves out, and those listed for the file's four headers by
//   printf '#include <%s>\n' math.h float.h string.h stdio.h | cc -dM -E -std=c99 -
// and by the same command without -std=c99,
// with gcc 12 and glibc 2.36 on x86-64. A member id beginning with "__" is
// always given a suffix, so of the listed names beginning with "__" only
// those ending in "_" and digits are kept: the ones a suffixed id could
// equal. Sorted by strcmp.
const char* const kMacros[] = {
    "BUFSIZ", "DBL_DECIMAL_DIG", "DBL_DIG", "DBL_EPSILON", "DBL_HAS_SUBNORM",
    "DBL_MANT_DIG", "DBL_MAX", "DBL_MAX_10_EXP", "DBL_MAX_EXP", "DBL_MIN",
    "DBL_MIN_10_EXP", "DBL_MIN_EXP", "DBL_TRUE_MIN", "DECIMAL_DIG", "EOF",
    "FILENAME_MAX", "FLT_DECIMAL_DIG", "FLT_DIG", "FLT_EPSILON", "FLT_EVAL_METHOD",
    "FLT_HAS_SUBNORM", "FLT_MANT_DIG", "FLT_MAX", "FLT_MAX_10_EXP", "FLT_MAX_EXP",
    "FLT_MIN", "FLT_MIN_10_EXP", "FLT_MIN_EXP", "FLT_RADIX", "FLT_ROUNDS",
    "FLT_TRUE_MIN", "FOPEN_MAX", "FP_ILOGB0", "FP_ILOGBNAN", "FP_INFINITE", "FP_NAN",
    "FP_NORMAL", "FP_SUBNORMAL", "FP_ZERO", "HUGE_VAL", "HUGE_VALF", "HUGE_VALL",
    "INFINITY", "KROCHAR", "KROMODEL_NB_INPUT_FIELDS", "KROREAL", "KRO_GLOBAL_DEFS",
    "KRO_INCLUDE_CODE", "KRO_INCLUDE_MAIN", "KRO_MISSING_REAL", "KRO_MISSING_STRING",
    "KRO_MODEL_NB_INPUT_FIELDS", "LDBL_DECIMAL_DIG", "LDBL_DIG", "LDBL_EPSILON",
    "LDBL_HAS_SUBNORM", "LDBL_MANT_DIG", "LDBL_MAX", "LDBL_MAX_10_EXP", "LDBL_MAX_EXP",
    "LDBL_MIN", "LDBL_MIN_10_EXP", "LDBL_MIN_EXP", "LDBL_TRUE_MIN", "L_ctermid",
    "L_tmpnam", "MATH_ERREXCEPT", "MATH_ERRNO", "M_1_PI", "M_2_PI", "M_2_SQRTPI", "M_E",
    "M_LN10", "M_LN2", "M_LOG10E", "M_LOG2E", "M_PI", "M_PI_2", "M_PI_4", "M_SQRT1_2",
    "M_SQRT2", "NAN", "NULL", "P_tmpdir", "SEEK_CUR", "SEEK_END", "SEEK_SET", "TMP_MAX",
    "_ATFILE_SOURCE", "_BITS_FLOATN_COMMON_H", "_BITS_FLOATN_H",
    "_BITS_LIBM_SIMD_DECL_STUBS_H", "_BITS_STDIO_LIM_H", "_BITS_TIME64_H",
    "_BITS_TYPESIZES_H", "_BITS_TYPES_H", "_BITS_TYPES_LOCALE_T_H",
    "_BITS_TYPES___LOCALE_T_H", "_BSD_SIZE_T_", "_BSD_SIZE_T_DEFINED_",
    "_DEFAULT_SOURCE", "_FEATURES_H", "_FLOAT_H___", "_GCC_SIZE_T", "_IOFBF", "_IOLBF",
    "_IONBF", "_IO_EOF_SEEN", "_IO_ERR_SEEN", "_IO_USER_LOCK", "_LP64", "_MATH_H",
    "_POSIX_C_SOURCE", "_POSIX_SOURCE", "_SIZET_", "_SIZE_T", "_SIZE_T_",
    "_SIZE_T_DECLARED", "_SIZE_T_DEFINED", "_SIZE_T_DEFINED_", "_STDC_PREDEF_H",
    "_STDIO_H", "_STRINGS_H", "_STRING_H", "_SYS_CDEFS_H", "_SYS_SIZE_T_H",
    "_Static_assert", "_T_SIZE", "_T_SIZE_", "_VA_LIST_DEFINED", "__BASE_FILE__",
    "__COUNTER__", "__DATE__", "__FILE_NAME__", "__FILE__",
    "__GCC_HAVE_SYNC_COMPARE_AND_SWAP_1", "__GCC_HAVE_SYNC_COMPARE_AND_SWAP_2",
    "__GCC_HAVE_SYNC_COMPARE_AND_SWAP_4", "__GCC_HAVE_SYNC_COMPARE_AND_SWAP_8",
    "__GCC_IEC_559", "__INCLUDE_LEVEL__", "__LINE__", "__TIMESTAMP__", "__TIME__",
    "__x86_64", "fpclassify", "isfinite", "isgreater", "isgreaterequal", "isinf",
    "isless", "islessequal", "islessgreater", "isnan", "isnormal", "isunordered",
    "linux", "math_errhandling", "signbit", "stderr", "stdin", "stdout", "unix",
};

bool lessByBytes(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

bool inTable(const char* const* begin, const char* const* end, const char* id) {
  return std::binary_search(begin, end, id, lessByBytes);
}

}  // namespace

bool KRODGenUtil::isReservedId(const char* id) {
  if (id == nullptr) return false;
  return inTable(std::begin(kKeywords), std::end(kKeywords), id) ||
         inTable(std::begin(kMacros), std::end(kMacros), id);
}
