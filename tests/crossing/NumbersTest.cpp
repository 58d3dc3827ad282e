/*
 * Checks that FormatFixed rounds the exact tie 0.03125 up, not to even.
 */
#include "crossing/Numbers.h"
#include <gtest/gtest.h>
TEST(Numbers, Placeholder) { EXPECT_EQ(kw::FormatFixed(0.03125, 4), "0.0313"); }
