/*
 * Pins down how saturating_cast treats values its target cannot hold, and how total_less orders
 * NaN.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrel::base {
namespace {

TEST(SaturatingCast, ClampsNanAndOutOfRange) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(saturating_cast<int32_t>(std::nan("")), 0);
  EXPECT_EQ(saturating_cast<int32_t>(inf), INT32_MAX);
  EXPECT_EQ(saturating_cast<int32_t>(-inf), INT32_MIN);
  EXPECT_EQ(saturating_cast<int32_t>(3e10), INT32_MAX);
  // INT64_MAX is about 9.22e18, so this is just out of range.
  EXPECT_EQ(saturating_cast<int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(saturating_cast<uint8_t>(-1.0), 0);
  // Fractions are cut toward zero, so 255.9 still fits.
  EXPECT_EQ(saturating_cast<uint8_t>(255.9), 255);
  EXPECT_EQ(saturating_cast<int32_t>(-2.7), -2);
  EXPECT_EQ(saturating_cast<uint32_t>(12.5f), 12u);
}

TEST(TotalLess, SortsKeysWithNanWithoutUndefinedBehaviour) {
  std::vector<double> v{3.0, std::nan(""), -1.0, std::nan(""), 2.0};
  // Plain < is no strict weak ordering once NaN is present, and the sort requires one.
  std::stable_sort(v.begin(), v.end(), total_less);
  EXPECT_EQ(v[0], -1.0);
  EXPECT_EQ(v[1], 2.0);
  EXPECT_EQ(v[2], 3.0);
  EXPECT_TRUE(std::isnan(v[3]) && std::isnan(v[4]));
}

}  // namespace
}  // namespace ostrel::base
