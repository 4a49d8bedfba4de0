// The 6-byte real: rounding half away from zero to 40 bits, and the range judged after rounding.
#include "platform/Real48.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalen {
namespace {

struct Real48Case {
  Extended in;
  Extended out;
  bool outOfRange;
};

TEST(Real48, RoundsHalfUpAndJudgesTheRangeAfterRounding) {
  const Extended smallest = ldexpl(1.0L, -128);
  const Real48Case cases[] = {
      {1.0L + ldexpl(1.0L, -40), 1.0L + ldexpl(1.0L, -39), false},      // exactly half: up
      {1.0L + ldexpl(1.0L, -41), 1.0L, false},                          // below half: down
      {-(1.0L + ldexpl(1.0L, -40)), -(1.0L + ldexpl(1.0L, -39)), false},  // away from zero
      {2.0L - ldexpl(1.0L, -41), 2.0L, false},                          // carry raises the exponent
      {smallest, smallest, false},
      {smallest * (1.0L - ldexpl(1.0L, -41)), smallest, false},  // rounds up to the smallest: kept
      {ldexpl(1.0L, -129), 0.0L, false},
      {ldexpl(2.0L - ldexpl(1.0L, -39), 126), ldexpl(2.0L - ldexpl(1.0L, -39), 126), false},
      {ldexpl(2.0L - ldexpl(1.0L, -41), 126), ldexpl(1.0L, 127), true},  // rounds beyond the largest
      {1.5L, 1.5L, false},
  };
  for (const auto& c : cases) {
    const Real48Rounding r = RoundToReal48(c.in);
    EXPECT_EQ(r.outOfRange, c.outOfRange) << c.in;
    if (!c.outOfRange) {
      EXPECT_EQ(r.value, c.out) << c.in;
    }
  }
}

}  // namespace
}  // namespace orvalen
