// The window's and the figures' style of a value: n with 4 significant digits, K always in scientific
// form with 4.
#include "results/ValueText.h"

#include <gtest/gtest.h>

namespace orvalen {
namespace {

TEST(WindowNumber, OneNumberStyleForK) {
  const std::pair<Extended, const char*> kCases[] = {
      {199445.3L, "1.994E5"}, {2.0L, "2.000E0"}, {0.000123456L, "1.235E-4"}, {-5.0E12L, "-5.000E12"}};
  for (const auto& [K, text] : kCases) EXPECT_EQ(WindowNumberOfK(K), text);
  EXPECT_EQ(WindowNumberOfN(3.01234L), "3.012");
}

}  // namespace
}  // namespace orvalen
