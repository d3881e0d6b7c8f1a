#include "libdatacore/foundation/KROUESCAPE.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KROUESCAPE, Escapes) {
  struct {
    const char* text;
    std::u16string units;
  } cases[] = {
      {"\\u005c\"", u"\\\""},
      {"\\u00E9\\u00e9", u"\u00e9\u00e9"},
      {"a\\u12", u"a\\u12"},      // too few digits: ordinary units
      {"\\u12g4", u"\\u12g4"},    // not all hexadecimal
      {"\\x0041", u"\\x0041"},
      {"", u""},
  };
  for (const auto& c : cases) {
    KROUESCAPE e(c.text);
    const UChar* u = e.asUTF16();
    EXPECT_EQ(std::u16string(u), c.units) << c.text;
    // The same pointer must come back on a second call.
    EXPECT_EQ(e.asUTF16(), u);  // built once
  }
}

}  // namespace
