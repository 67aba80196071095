// The bar of row 24 is shown when a function starts and stays when it ends:
// what it says holds in the menu as well.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;

// Functions that end at the menu without drawing the background again.
TEST(FunctionBar, WhatRow24SaysHoldsAfterTheFunctionEnded) {
  for (const char* keys : {"<F4>", "5", "<F6>", "7"}) {  // each refuses: no exercise in memory
    Harness h;
    h.keys(keys);
    h.runMenusUntilScriptEnds();
    ASSERT_NE(h.row(11).find("IN MEMORY"), std::string::npos) << keys << ": " << h.row(11);
    const std::string row24 = h.row(24);
    EXPECT_EQ(row24.rfind("  korvale   │  VFR navigation exercises for flying instructors", 0), 0u)
        << keys << ": " << row24;
    EXPECT_EQ(row24.find("running"), std::string::npos) << keys;
  }
}

}  // namespace
}  // namespace korvale
