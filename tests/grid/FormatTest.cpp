// Numbers as report text: fixed and scientific forms, and the field writers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "grid/report/Format.h"
#include "support/TestSupport.h"

namespace orvalen {
namespace {

struct FormatCase {
  Extended value;
  uint8_t decimals;
  const char* text;
};

const FormatCase kFormatCases[] = {
    // Worked examples with 4 decimals.
    {2.0L, 4, "2"},
    {125000.0L, 4, "125000"},
    {0.05L, 4, "0.0500"},
    {123456.789L, 4, "123456.7890"},
    {0.00123L, 4, "0.0012"},
    {0.001L, 4, " 1.000E-3"},
    {0.0005L, 4, " 5.000E-4"},
    {0.00002L, 4, " 2.000E-5"},
    // With 0 and 3 decimals.
    {0.6L, 0, "1"},
    {0.4L, 0, " 4.000E-1"},
    {0.0012L, 3, " 1.200E-3"},
    {0.0011L, 4, "0.0011"},
    {0.0011L, 3, " 1.100E-3"},
    // Scientific form and its sign.
    {0.0000015L, 4, " 1.500E-6"},
    {-0.0000015L, 4, "-1.500E-6"},
    {0.00099996L, 4, " 1.000E-3"},
    // Half up on the first digit dropped, after the 18-digit form.
    {0.125L, 2, "0.13"},
    {-3.25L, 1, "-3.3"},
    {9.96L, 1, "10.0"},
    {0.000096L, 4, " 9.600E-5"},
    // The 18-digit form rounds ties to even: 60001/2^19 and 60003/2^19 have 19 significant digits.
    {60001.0L / 524288.0L, 18, "0.114442825317382812"},
    {60003.0L / 524288.0L, 18, "0.114446640014648438"},
    {60001.0L / 524288.0L, 30, "0.114442825317382812"},  // more than 18 decimals acts as 18
    // Whole values, negatives and zero.
    {-7.0L, 4, "-7"},
    {0.0L, 4, "0"},
    {-0.0L, 4, "0"},
    {3.0L - 6.5E-19L, 1, "3"},  // a grid value just below 3 narrows to 3
    {1E-40L, 4, "0"},           // below the 6-byte range
    // Beyond the 6-byte range, huge whole values, and values that are not numbers.
    {1E40L, 4, " 1.000E+40"},
    {-2.5E300L, 2, "-2.500E+300"},
    {1E36L, 4, "999999999999966543133399517472227328"},  // its 6-byte value lies below 1E36
    {1329227995784915872903807060280344576.0L, 4, " 1.329E+36"},  // 2^120, a whole value above 1E36
    {std::numeric_limits<Extended>::infinity(), 4, "INF"},
    {-std::numeric_limits<Extended>::infinity(), 4, "-INF"},
    {std::numeric_limits<Extended>::quiet_NaN(), 4, "NAN"},
};

TEST(FormatReal, WorkedExamplesAndEdges) {
  for (const auto& c : kFormatCases)
    EXPECT_EQ(FormatReal(c.value, c.decimals), c.text) << "value " << c.value << " decimals " << +c.decimals;
}

TEST(FormatReal, TrimExponentRemovesLeadingZerosOfTheExponent) {
  const std::pair<const char*, const char*> cases[] = {
      {" 1.500E-0006", " 1.500E-6"}, {"-2.000E+0040", "-2.000E+40"}, {" 1.000E-1000", " 1.000E-1000"}};
  for (const auto& [in, out] : cases) {
    std::string text = in;
    TrimExponent(text);
    EXPECT_EQ(text, out);
  }
}

class FieldWriters : public ::testing::Test {
 protected:
  std::string Written(const std::function<void(TextWriter&)>& write) {
    const std::string path = dir_ / "fields.txt";
    TextWriter out(path);
    out.Create();
    write(out);
    out.Close();
    return testing::ReadFile(path);
  }
  testing::TempDir dir_;
};

TEST_F(FieldWriters, NumberFieldAlignsAndEnds) {
  EXPECT_EQ(Written([](TextWriter& w) { WriteNumberField(w, 0.05L, 10, 4, true, false); }), "    0.0500\t");
  EXPECT_EQ(Written([](TextWriter& w) { WriteNumberField(w, 123456.789L, 10, 4, true, false); }),
            "123456.7890\t");  // wider than its field: written whole
  EXPECT_EQ(Written([](TextWriter& w) { WriteNumberField(w, 2.0L, 0, 4, true, false); }), "2\t");
  EXPECT_EQ(Written([](TextWriter& w) { WriteNumberField(w, 2.0L, 3, 4, true, true); }), "  2\r\n");
  EXPECT_EQ(Written([](TextWriter& w) { WriteNumberField(w, 2.0L, 3, 4, false, false); }), "  2");
}

TEST_F(FieldWriters, ConfidenceIntervalLine) {
  EXPECT_EQ(Written([](TextWriter& w) { WriteConfidenceInterval(w, "K", 12.34567L, 23.4L, 4); }),
            "\r\n Confidence interval for K : [ 12.3457 , 23.4000 ] \r\n");
  EXPECT_EQ(Written([](TextWriter& w) { WriteConfidenceInterval(w, "n", 1.0L, 3.0L, 1); }),
            "\r\n Confidence interval for n : [   1 ,   3 ] \r\n");
  EXPECT_EQ(Written([](TextWriter& w) { WriteConfidenceInterval(w, "R2D2", 0.5L, 0.75L, 2); }),
            "\r\n Confidence interval for R2 : [ 0.50 , 0.75 ] \r\n");
}

}  // namespace
}  // namespace orvalen
