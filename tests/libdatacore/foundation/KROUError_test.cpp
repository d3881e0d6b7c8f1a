/*
 * Checks the static error record: one number and up to four text slots, which stay readable until
 * the next record replaces them.
 */
#include "libdatacore/foundation/KROUError.h"

#include <gtest/gtest.h>

namespace {

TEST(KROUError, RecordsNumberAndArgumentsAndReturnsRc) {
  EXPECT_EQ(-2, KROUError::error(-2, 2191, "path", "2", "text"));
  EXPECT_EQ(2191, KROUError::cvErrorId);
  EXPECT_STREQ("path", KROUError::cvErrorArg1);
  EXPECT_STREQ("2", KROUError::cvErrorArg2);
  EXPECT_STREQ("text", KROUError::cvErrorArg3);
  EXPECT_EQ(nullptr, KROUError::cvErrorArg4);

  // The next record replaces every slot; a null text clears it.
  char own[] = "mine";
  EXPECT_EQ(1, KROUError::error(1, 2203, own));
  // Changing the caller's array after the call shows whether the slot still points to it.
  own[0] = 'X';
  EXPECT_EQ(2203, KROUError::cvErrorId);
  EXPECT_STREQ("mine", KROUError::cvErrorArg1) << "a copy, not the caller's text";
  EXPECT_EQ(nullptr, KROUError::cvErrorArg2);
  EXPECT_EQ(nullptr, KROUError::cvErrorArg3);
}

TEST(KROUError, UpdateArgWithItsOwnText) {
  KROUError::error(-2, 2202, "28", "No space");
  // Source and slot are the same memory here, so the new text must be copied before the old one is
  // freed.
  KROUError::updateArg(&KROUError::cvErrorArg2, KROUError::cvErrorArg2);
  EXPECT_STREQ("No space", KROUError::cvErrorArg2);
  KROUError::updateArg(&KROUError::cvErrorArg2, nullptr);
  EXPECT_EQ(nullptr, KROUError::cvErrorArg2);
}

}  // namespace
