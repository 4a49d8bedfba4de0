// Reading numbers from text: the whole and real grammars, the extended range, and the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/NumberText.h"
#include "grid/report/Format.h"

namespace orvalen {
namespace {

// Only the verdict is compared, so what a failed parse leaves in value is not pinned. Blanks may
// lead but not trail, digits on one side of the point are enough, and a well-formed number too
// large for the type is OutOfRange rather than NotANumber.
TEST(NumberText, RealGrammar) {
  const std::pair<const char*, RealParse> cases[] = {
      {"4.0E-7", RealParse::Number}, {"  12", RealParse::Number},     {"-.5", RealParse::Number},
      {"7.", RealParse::Number},     {"+1e+3", RealParse::Number},    {"1E-", RealParse::NotANumber},
      {".", RealParse::NotANumber},  {"", RealParse::NotANumber},     {"1,5", RealParse::NotANumber},
      {"4e-7x", RealParse::NotANumber}, {"0x10", RealParse::NotANumber}, {"inf", RealParse::NotANumber},
      {"nan", RealParse::NotANumber}, {"1.5 ", RealParse::NotANumber}, {"- 1", RealParse::NotANumber},
      {"1e5000", RealParse::OutOfRange}, {"-1e5000", RealParse::OutOfRange},
  };
  for (const auto& [text, expected] : cases) {
    Extended value = 0.0L;
    EXPECT_EQ(ParseRealNumber(text, value), expected) << '"' << text << '"';
  }
}

TEST(NumberText, RealsConvertToTheNearestExtended) {
  Extended value = 0.0L;
  // Exact equality with 0.1L catches a conversion that passes through double, whose nearest value
  // to 0.1 is a different one.
  ASSERT_EQ(ParseRealNumber("0.1", value), RealParse::Number);
  EXPECT_EQ(value, 0.1L);
  ASSERT_EQ(ParseRealNumber("-0", value), RealParse::Number);
  // The sign bit is asked for because -0 compares equal to 0.
  EXPECT_TRUE(std::signbit(value));
  ASSERT_EQ(ParseRealNumber("1e-5000", value), RealParse::Number);  // below the smallest magnitude
  EXPECT_EQ(value, 0.0L);
}

TEST(NumberText, WholeGrammarSaturates) {
  int64_t value = 0;
  EXPECT_TRUE(ParseWholeNumber(" -3", value));
  EXPECT_EQ(value, -3);
  EXPECT_TRUE(ParseWholeNumber("+7", value));
  EXPECT_EQ(value, 7);
  // Thirty digits exceed INT64_MAX, yet the parse succeeds and clamps, where a real too large is
  // refused as OutOfRange.
  EXPECT_TRUE(ParseWholeNumber("123456789012345678901234567890", value));
  EXPECT_EQ(value, INT64_MAX);
  for (const char* text : {"", "12.0", "2.5", "1 2", "x", "-", "9 "}) EXPECT_FALSE(ParseWholeNumber(text, value)) << text;
}

TEST(NumberText, ExactTextReadsBackToTheSameBits) {
  // A 64-bit significand needs 1 + 64·log10(2), rounded up to 21 significant digits, to read back
  // unchanged.
  for (Extended x : {0.1L, 1.0L / 3.0L, 1E-4000L, 1.18E4932L, -2.5L}) {
    Extended back = 0.0L;
    ASSERT_EQ(ParseRealNumber(ExtendedToText(x, 21), back), RealParse::Number);
    EXPECT_EQ(back, x) << ExtendedToText(x, 21);
  }
}

TEST(NumberText, ReaderSkipsBlanksAndLineEnds) {
  NumberTextReader reader("1.5\r\n 2 junk\n\t3\n4");
  std::string token;
  ASSERT_TRUE(reader.NextToken(token));
  EXPECT_EQ(token, "1.5");
  // NextToken must leave the line end unread: had it taken "\r\n" with "1.5", this SkipLine would
  // drop the second line and the next token would be "3".
  reader.SkipLine();
  ASSERT_TRUE(reader.NextToken(token));
  EXPECT_EQ(token, "2");
  reader.SkipLine();  // "junk" is the rest of the line
  ASSERT_TRUE(reader.NextToken(token));
  EXPECT_EQ(token, "3");
  EXPECT_EQ(reader.TokenLine(), 3);
  ASSERT_TRUE(reader.NextToken(token));
  EXPECT_EQ(token, "4");
  EXPECT_FALSE(reader.NextToken(token));
}

// A desktop with a decimal comma still reads "4.0E-7" and writes "0.0500".
TEST(NumberText, CommaLocaleChangesNothing) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  Extended value = 0.0L;
  EXPECT_EQ(ParseRealNumber("4.0E-7", value), RealParse::Number);
  EXPECT_EQ(value, 4.0E-7L);
  EXPECT_EQ(ParseRealNumber("4,0", value), RealParse::NotANumber);
  EXPECT_EQ(FormatReal(0.05L, 4), "0.0500");
  EXPECT_EQ(FormatReal(0.0000015L, 4), " 1.500E-6");
  EXPECT_EQ(ExtendedToText(1.5L, 3), "1.5");
  // The locale belongs to the whole process, so it is put back for later tests; the checks above
  // are EXPECTs, which do not return early.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace orvalen
