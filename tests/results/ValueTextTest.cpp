// The styles in which a value becomes text: JSON's, which reads back to the same 80 bits, and the window's
// and the figures', n with 4 significant digits and K always in scientific form with 4.
#include "results/ValueText.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Extended.h"

namespace orvalen {
namespace {

std::string Bits(Extended x) {
  unsigned char raw[kExtendedRecordSize];
  EncodeExtended(x, raw);
  return std::string(reinterpret_cast<const char*>(raw), kExtendedRecordSize);
}

TEST(JsonNumberText, ExtremesReadBackAndNonNumbersAreNull) {
  const Extended kValues[] = {0.1L, 1.0L / 3.0L, -0.0L, LDBL_MAX, LDBL_TRUE_MIN, -LDBL_MIN, 1e-300L, 299792458.0L};
  for (Extended x : kValues) {
    const std::string text = JsonNumberText(x);
    EXPECT_EQ(Bits(std::strtold(text.c_str(), nullptr)), Bits(x)) << text;
    // Within the range of a double every JSON reader takes the text as a number.
    if (std::fabs(x) > DBL_MAX) continue;
    rapidjson::Document d;
    d.Parse(("[" + text + "]").c_str());
    ASSERT_FALSE(d.HasParseError()) << text;
    EXPECT_TRUE(d[0].IsNumber()) << text;
  }
  for (Extended x : {std::numeric_limits<Extended>::quiet_NaN(), std::numeric_limits<Extended>::infinity(),
                     -std::numeric_limits<Extended>::infinity()})
    EXPECT_EQ(JsonNumberText(x), "null");
}

TEST(WindowNumber, OneNumberStyleForK) {
  const std::pair<Extended, const char*> kCases[] = {
      {199445.3L, "1.994E5"}, {2.0L, "2.000E0"}, {0.000123456L, "1.235E-4"}, {-5.0E12L, "-5.000E12"}};
  for (const auto& [K, text] : kCases) EXPECT_EQ(WindowNumberOfK(K), text);
  const std::pair<Extended, const char*> kPlainOrScientific[] = {
      {3.01234L, "3.012"}, {0.001234L, "0.001234"}, {3.3142E-6L, "3.314E-6"}, {-2.5E-12L, "-2.5E-12"},
      {12345678.0L, "1.235E7"}};
  for (const auto& [n, text] : kPlainOrScientific) EXPECT_EQ(WindowNumberOfN(n), text) << text;
}

}  // namespace
}  // namespace orvalen
