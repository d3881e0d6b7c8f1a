/*
 * Checks the neutral answers of the plain field descriptor and the width rule of the output
 * descriptor, which is used through a base pointer.
 */
#include "libdatacore/datamodel/KROFieldDescr.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(KROFieldDescr, BaseReportsNeutralValues) {
  KROFieldDescr d;
  EXPECT_EQ(0, d.width);
  EXPECT_EQ(0, d.stateful);
  EXPECT_EQ(0, d.fieldDescrType());
  EXPECT_EQ(nullptr, d.getName());
  EXPECT_EQ(0, d.getType() + d.getFCType() + d.getFSqlType() + d.getLength() + d.getScale());
  EXPECT_EQ(48, d.getNullInd());
  EXPECT_EQ(nullptr, d.getUdtSchema());
  EXPECT_EQ(nullptr, d.getUdt());
}

TEST(KROFieldDescr, OutputDescriptorWidth) {
  // A width of 0 or less is replaced by 10, so -5 gives 10, while 1 is kept as it is.
  const struct {
    long given, width;
  } cases[] = {{0, 10}, {-5, 10}, {7, 7}, {1, 1}};
  for (const auto& c : cases) {
    // Held and freed through the base, as a field does.
    std::unique_ptr<KROFieldDescr> d(new KROOutputFieldDescr(c.given));
    EXPECT_EQ(c.width, d->width) << c.given;
    EXPECT_EQ(4, d->fieldDescrType());
    EXPECT_EQ(48, d->getNullInd());
    EXPECT_EQ(0, d->stateful);
  }
}

}  // namespace
