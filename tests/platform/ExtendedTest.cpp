// Truncation of an extended value to the 8- and 16-bit integers the methods keep.
#include "platform/Extended.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace orvalen {
namespace {

TEST(Extended, TruncationKeepsTheLowBits) {
  const std::tuple<Extended, uint8_t, uint16_t> cases[] = {
      {300.7L, 44, 300},   {-1.5L, 255, 65535}, {65541.0L, 5, 5},
      {0.999L, 0, 0},      {1E30L, 0, 0},       {std::numeric_limits<Extended>::quiet_NaN(), 0, 0}};
  for (const auto& [x, byte, word] : cases) {
    EXPECT_EQ(TruncToByte(x), byte) << x;
    EXPECT_EQ(TruncToWord(x), word) << x;
  }
}

}  // namespace
}  // namespace orvalen
