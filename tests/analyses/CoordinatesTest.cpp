// The map of a bounded coordinate to an unbounded one, and the coordinates of a model's parameters.
#include "analyses/engine/Coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvalen::fit {
namespace {

// As a parameter's limit this means no bound on that side, so 0 to kInf on a log scale is open at
// both ends of its coordinate.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One range lies wholly below zero and one straddles it, and the widths run from 4.8 to 999000,
// which is why the tolerances below are multiples of the range.
const BoundedMap kMaps[] = {{1.0, 100.0}, {0.2, 5.0}, {-3.0, 7.5}, {-1e6, -1e3}};

TEST(BoundedMap, RoundTripsInsideAndStaysWithinTheEnds) {
  for (const BoundedMap& map : kMaps) {
    const double range = map.high - map.low;
    EXPECT_DOUBLE_EQ(map.Value(0.0), map.low + 0.5 * range);
    for (double f : {1e-4, 0.01, 0.3, 0.5, 0.77, 0.999}) {
      const double x = map.low + f * range;
      EXPECT_NEAR(map.Value(map.Unbounded(x)), x, 1e-12 * range) << map.low << " " << f;
    }
    // Far out on either side u gives the ends themselves, never beyond them.
    for (double u : {-800.0, -40.0, 40.0, 800.0}) {
      const double x = map.Value(u);
      EXPECT_GE(x, map.low) << u;
      EXPECT_LE(x, map.high) << u;
    }
    // The low end is met exactly; the high end is allowed a few units in the last place, since
    // adding the range back to low can round.
    EXPECT_EQ(map.Value(-800.0), map.low);
    EXPECT_DOUBLE_EQ(map.Value(800.0), map.high);
  }
}

TEST(BoundedMap, AnEndStartsOneMillionthOfTheRangeInside) {
  // At an end u would be infinite, where no solver step moves it; beyond an end likewise.
  const double u = std::log((1.0 - 1e-6) / 1e-6);
  for (const BoundedMap& map : kMaps) {
    const double range = map.high - map.low;
    // For 1 to 100 the three x are 1, -98 and 1.000000099; each lies outside the margin of one
    // millionth, so all give the same u, about -13.8.
    for (double x : {map.low, map.low - range, map.low + 1e-9 * range}) EXPECT_NEAR(map.Unbounded(x), -u, 1e-9) << x;
    for (double x : {map.high, map.high + range, map.high - 1e-9 * range}) EXPECT_NEAR(map.Unbounded(x), u, 1e-9) << x;
    EXPECT_NEAR(map.Value(map.Unbounded(map.low)), map.low + 1e-6 * range, 1e-12 * range);
  }
}

TEST(BoundedMap, DerivativeIsTheSlopeOfTheValue) {
  for (const BoundedMap& map : kMaps)
    for (double u : {-9.0, -1.5, 0.0, 0.4, 3.0, 11.0}) {
      const double h = 1e-5;
      const double slope = (map.Value(u + h) - map.Value(u - h)) / (2.0 * h);
      // The tolerance is absolute, a fraction of the range, because the slope itself becomes small
      // far from u = 0.
      EXPECT_NEAR(map.Derivative(u), slope, 1e-7 * (map.high - map.low)) << map.low << " " << u;
    }
}

TEST(CoordinateSpace, BoundsValuesAndEndsOfEachParameter) {
  // Limits are given as parameter values, but the space works in coordinates: w's 0.5 to 8 becomes
  // about -0.69 to 2.08 in ln w.
  const models::Parameter parameters[] = {{"K", "K", models::Scale::Log, 0.0, kInf},
                                          {"n", "n", models::Scale::Linear, 1.0, 100.0},
                                          {"w", "w", models::Scale::Log, 0.5, 8.0}};
  const CoordinateSpace space(parameters);
  ASSERT_EQ(space.size(), 3u);
  EXPECT_FALSE(space.Bounded(0));
  EXPECT_EQ(space.Low(0), -kInf);
  EXPECT_TRUE(space.Bounded(1));
  EXPECT_TRUE(space.Bounded(2));
  EXPECT_EQ(space.High(2), std::log(8.0));
  // Compared with exp(log(2e5)) and not 2e5, because the round trip need not return the same bits.
  EXPECT_EQ(space.Value(0, std::log(2e5)), std::exp(std::log(2e5)));
  EXPECT_EQ(space.Value(1, 4.5), 4.5);
  EXPECT_TRUE(space.AtBound(1, 100.0));
  EXPECT_FALSE(space.AtBound(1, 99.0));
  // An unbounded coordinate is never at a bound, not even at an infinite value.
  EXPECT_FALSE(space.AtBound(0, kInf));
  EXPECT_TRUE(space.Inside(std::vector<double>{50.0, 2.0, 1.0}));
  // Inside is strict: n = 1 lies on its bound and does not count.
  EXPECT_FALSE(space.Inside(std::vector<double>{50.0, 1.0, 1.0}));
  // 3 is less than 8, but it is ln w, and ln 8 is only about 2.08.
  EXPECT_FALSE(space.Inside(std::vector<double>{50.0, 2.0, 3.0}));
  EXPECT_EQ(space.AllBut(1), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(space.All(), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(CoordinateSpace, RefusesACoordinateBoundedAtOneEndOnly) {
  // The ends are judged after scaling: b starts at ln 1 = 0, a finite end, whereas K above, from 0
  // on a log scale, starts at minus infinity and is accepted.
  for (const models::Parameter& p : {models::Parameter{"a", "a", models::Scale::Linear, 0.0, kInf},
                                     models::Parameter{"b", "b", models::Scale::Log, 1.0, kInf},
                                     models::Parameter{"c", "c", models::Scale::Linear, -kInf, 3.0}}) {
    const models::Parameter one[] = {p};
    EXPECT_THROW(CoordinateSpace{one}, std::invalid_argument) << p.key;
  }
}

}  // namespace
}  // namespace orvalen::fit
