// Quickest check that the library links and the catalog was built.
#include <gtest/gtest.h>
#include <fstream>
#include <string>

TEST(Smoke, CatalogIsBuilt) {
  std::ifstream res(std::string(KRO_TEST_CATALOG) + "/root.res", std::ios::binary);
  EXPECT_TRUE(res.good());
}
