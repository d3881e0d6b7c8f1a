// Shared fixture of the document tests: a message facility writing into a
// message file of its own, which the tests read back.
#ifndef KRO_TESTS_FOUNDATION_KRODOMTESTFIXTURE_H
#define KRO_TESTS_FOUNDATION_KRODOMTESTFIXTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "libdatacore/foundation/KROMsg.h"
#include "tests/support/KROTestFiles.h"

class KRODOMTestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
    msgFile_ = dir_ + "/messages.log";
    ASSERT_EQ(KROMsg::init(KRO_TEST_CATALOG, msgFile_.c_str()), 0);
  }
  void TearDown() override {
    KROMsg::exit();
    ASSERT_TRUE(tmp_.remove());
  }

  // Everything reported so far.
  std::string messages() const {
    std::ifstream in(msgFile_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  KROTestTempDir tmp_{"krodom_test_"};
  std::string dir_;
  std::string msgFile_;
};

#endif  // KRO_TESTS_FOUNDATION_KRODOMTESTFIXTURE_H
