// The settings fields' parsers, the upper-extreme field and the splitting of the data file's path.
#include <gtest/gtest.h>

#include "grid/settings/SettingsText.h"

namespace orvalen {
namespace {

// The parsers return true on refusal. They then keep the old setting and overwrite the text with
// it, while an accepted text stays as typed, blank and plus sign included.
TEST(SettingsText, WholeNumberSettingsRefuseWhatDoesNotFit) {
  struct Case {
    const char* text;
    bool refused;
    unsigned value;     // the setting afterwards (it starts at 4)
    const char* shown;  // the field's text afterwards
  };
  const Case cases[] = {{"12", false, 12, "12"}, {" +7", false, 7, " +7"}, {"255", false, 255, "255"},
                        {"256", true, 4, "4"},   {"-1", true, 4, "4"},     {"", true, 4, "4"},
                        {"1.5", true, 4, "4"},   {"7x", true, 4, "4"}};
  for (const auto& c : cases) {
    // Reset for each case, so a 4 afterwards proves that the refused text changed nothing.
    uint8_t digits = 4;
    std::string text = c.text;
    EXPECT_EQ(ParseByteSetting(text, digits), c.refused) << c.text;
    EXPECT_EQ(digits, c.value) << c.text;
    EXPECT_EQ(text, c.shown) << c.text;
  }
  uint16_t replications = 300;
  // One more than 16 bits can hold, so the field falls back to the 300 set above.
  std::string text = "65536";
  EXPECT_TRUE(ParseWordSetting(text, replications));
  EXPECT_EQ(text, "300");
  text = "65535";
  EXPECT_FALSE(ParseWordSetting(text, replications));
  EXPECT_EQ(replications, 65535);
}

TEST(SettingsText, RealSettingsKeepTheirValueAndShowAShortText) {
  RunSettings s = DefaultSettings();
  // An unfinished exponent, as it stands halfway through typing, is refused and the default value
  // is shown again.
  std::string text = "1E-";
  EXPECT_TRUE(ParseExtendedSetting(text, s.Tolerance));
  EXPECT_EQ(s.Tolerance, 1E-15L);
  EXPECT_EQ(text, "1e-15");
  // The keystroke path from 1E-15 to 1E-12 passes through 1E-1.
  text = "1E-1";
  // An accepted text takes effect at once, so the intermediate 0.1 really is stored until the next
  // keystroke.
  EXPECT_FALSE(ParseExtendedSetting(text, s.Tolerance));
  EXPECT_EQ(s.Tolerance, 0.1L);
  // A long text is read through its first 10 characters: 0.00000000 is 0.
  text = FieldText("0.000000000001");
  EXPECT_FALSE(ParseExtendedSetting(text, s.Tolerance));
  EXPECT_EQ(s.Tolerance, 0.0L);
  // Too large even for the extended type. The text shown is 0 because the previous step left the
  // tolerance at 0.
  text = "1e99999";
  EXPECT_TRUE(ParseExtendedSetting(text, s.Tolerance));
  EXPECT_EQ(text, "0");

  text = "2.5";
  EXPECT_FALSE(ParseRealSetting(text, s.TIntercept));
  EXPECT_EQ(s.TIntercept.ToExtended(), 2.5L);
  // Setting one threshold leaves its neighbour at the default.
  EXPECT_EQ(s.TSlope.ToExtended(), 2.0L);
  text = "0.1";  // rounded to the 6-byte real
  EXPECT_FALSE(ParseRealSetting(text, s.TPearsonR2));
  EXPECT_EQ(s.TPearsonR2.ToExtended(), RoundToReal48(0.1L).value);
  EXPECT_NE(s.TPearsonR2.ToExtended(), 0.1L);
  text = "1E39";  // beyond the 6-byte range
  EXPECT_TRUE(ParseRealSetting(text, s.TPearsonR2));
  // The stored value is only the 6-byte neighbour of 0.1, yet the short text is enough because it
  // rounds to that same neighbour when read.
  EXPECT_EQ(text, "0.1");
  std::string back = text;
  EXPECT_FALSE(ParseRealSetting(back, s.TPearsonR2));  // the shown text reads back as the same value
  EXPECT_EQ(s.TPearsonR2.ToExtended(), RoundToReal48(0.1L).value);
}

// Values whose "%Lg" text is longer than the 10 characters a field reads still get a text that reads back.
TEST(SettingsText, ReplacementTextsFitTheField) {
  // Where shown is null, only the length and the exact round trip are checked. 896899E8 is
  // 8.96899E13, which "%Lg" would write as 8.96899e+13, eleven characters and one too many for the
  // field.
  const std::pair<const char*, const char*> cases[] = {
      {"6899E96", nullptr}, {"9.99991E54", nullptr}, {".001234567", nullptr}, {"896899E8", "896899E8"},
      {"-1.2345E-7", nullptr}};
  for (const auto& [typed, shown] : cases) {
    Extended tolerance = 0.0L;
    std::string text = FieldText(typed);
    ASSERT_FALSE(ParseExtendedSetting(text, tolerance)) << typed;
    const Extended value = tolerance;
    // A text that is sure to be refused makes the parser write out the stored value, and that
    // replacement is what the test examines.
    text = std::string("x");
    ASSERT_TRUE(ParseExtendedSetting(text, tolerance));
    EXPECT_LE(text.size(), 10u) << typed << " shown as " << text;
    if (shown != nullptr) {
      EXPECT_EQ(text, shown) << typed;
    }
    std::string back = text;
    EXPECT_FALSE(ParseExtendedSetting(back, tolerance)) << text;
    // Equality is exact: a user who leaves the shown text alone must not shift the setting by even
    // one unit of the last place.
    EXPECT_EQ(tolerance, value) << typed << " shown as " << text;
  }
  Real48 t;
  std::string text = "8.96899E13";
  ASSERT_FALSE(ParseRealSetting(text, t));
  text = "x";
  ASSERT_TRUE(ParseRealSetting(text, t));
  EXPECT_EQ(text, "896899E8");  // the shortest compact form
}

// The count and its reciprocal step are set in one call, and a refused text leaves both alone,
// here at 20 and 0.05. Zero is refused as well, since it has no reciprocal.
TEST(SettingsText, UnitPartitionsSetTheStepTogether) {
  RunSettings s = DefaultSettings();
  EXPECT_FALSE(ParseUnitPartitions("20", s));
  EXPECT_EQ(s.UnitPartitions, 20);
  EXPECT_EQ(s.PartitionStep, 1.0L / 20.0L);
  for (const char* text : {"2x", "0", "65536", "", "-4"}) {
    EXPECT_TRUE(ParseUnitPartitions(text, s)) << text;
    EXPECT_EQ(s.UnitPartitions, 20);
    EXPECT_EQ(s.PartitionStep, 0.05L);
  }
}

// Unlike the settings parsers, this one does not keep the old value: a text that is not a number
// returns true and sets 0. A number that is too large is accepted and limited to INT32_MAX.
TEST(SettingsText, UpperExtreme) {
  const std::tuple<const char*, bool, int32_t> cases[] = {
      {"9", false, 9}, {"  -3", false, -3}, {"912", false, 912}, {"", true, 0},
      {"9a", true, 0}, {"1.0", true, 0},    {"99999999999", false, INT32_MAX}};
  for (const auto& [text, notNumber, value] : cases) {
    // A start value that no case expects, so a call that failed to write its result would be
    // noticed.
    int32_t upper = 42;
    EXPECT_EQ(ReadUpperExtreme(text, upper), notNumber) << text;
    EXPECT_EQ(upper, value) << text;
  }
}

// The directory keeps its final slash and the base name loses only the extension. Letter case is
// preserved, and a ten-letter name is not shortened.
TEST(SettingsText, SplitDataFileNameKeepsWholeNames) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/data/TITRA1.DAT", "/data/", "TITRA1"},
      {"titra.dat", "", "titra"},
      {"/lab/runs/ABCDEFGHIJ.DAT", "/lab/runs/", "ABCDEFGHIJ"},
      {"rel/dir/x.dat", "rel/dir/", "x"},
  };
  for (const auto& [path, directory, base] : cases) {
    const RunFiles files = SplitDataFileName(path);
    EXPECT_EQ(files.DataDirectory, directory) << path;
    EXPECT_EQ(files.BaseName, base) << path;
  }
}

}  // namespace
}  // namespace orvalen
