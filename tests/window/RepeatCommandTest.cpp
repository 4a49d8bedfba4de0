// The orvalen-fit command line of a run, formed without Qt.
#include <gtest/gtest.h>

#include "window/RepeatCommand.h"

namespace orvalen {
namespace {

// Compares the results of ShellQuote and RepeatCommand with literal strings, so a change of option
// order, spacing or number format fails here. The command tests start from default settings and
// texts and alter a few fields. A run reaches RepeatCommand as its request, the settings it used,
// the field texts and an optional seed.
TEST(ShellQuote, QuotesWhatTheShellWouldRead) {
  // An empty argument becomes '' because it would otherwise vanish from the command. A quote
  // inside closes the quoted part, stands escaped, and opens it again: it's gives 'it'\''s'.
  const std::pair<const char*, const char*> kCases[] = {{"plain-1.0/x_y.dat", "plain-1.0/x_y.dat"},
                                                        {"", "''"},
                                                        {"a b", "'a b'"},
                                                        {"it's", "'it'\\''s'"},
                                                        {"$HOME", "'$HOME'"},
                                                        {"a;rm -rf x", "'a;rm -rf x'"},
                                                        {"*.dat", "'*.dat'"},
                                                        {"\\n`x`", "'\\n`x`'"},
                                                        {" 2", "' 2'"}};
  for (const auto& [argument, quoted] : kCases) EXPECT_EQ(ShellQuote(argument), quoted) << argument;
}

// The texts the settings window starts with, Edit1 to Edit9. They are matched to fields by
// position, so the order must follow SettingTexts.
SettingTexts DefaultTexts() { return {"4", "10", "1E-15", "10", "1.5", "3", "2", "300", "2"}; }

TEST(RepeatCommand, NamesOnlyTheSettingsThatDifferFromTheirDefaults) {
  RunRequest request;
  request.upperExtreme = 9;
  EXPECT_EQ(RepeatCommand("/d/a.dat", request, DefaultSettings(), DefaultTexts(), std::nullopt),
            "orvalen-fit -u 9 -m 12345 /d/a.dat");
  // One request is changed step by step through this test. The fits' digits follow the methods'
  // digits in -m: 12345 and 6 give 123456, and 6 stands alone once the methods are off.
  request.fits = "6";
  EXPECT_EQ(RepeatCommand("/d/a.dat", request, DefaultSettings(), DefaultTexts(), std::nullopt),
            "orvalen-fit -u 9 -m 123456 /d/a.dat");
  request.methods = {false, false, false, false, false};
  EXPECT_EQ(RepeatCommand("/d/a.dat", request, DefaultSettings(), DefaultTexts(), std::nullopt),
            "orvalen-fit -u 9 -m 6 /d/a.dat");
  request.fits.clear();

  // Default values typed another way are still defaults.
  SettingTexts texts = DefaultTexts();
  // Compared by value, 1.0e-15 equals 1E-15 and 2.000 equals 2, so neither option appears.
  texts.tolerance = "1.0e-15";
  texts.tSlope = "2.000";
  request.methods = {false, false, false, false, false};
  request.upperExtreme = -3;
  // With no method and no fit left, -m says none. The ./ keeps a file name that starts with a dash
  // from being read as an option, and --seed appears only when a seed is passed.
  EXPECT_EQ(RepeatCommand("-odd.dat", request, DefaultSettings(), texts, 17u),
            "orvalen-fit -u -3 -m none --seed 17 ./-odd.dat");
}

TEST(RepeatCommand, NamesTheFitsErrorModelAndLevelWhenTheyAreNotTheDefaults) {
  struct Case {
    fit::ErrorModel errors;
    double level;
    const char* command;
  };
  // Ratio 1 and level 0.95 add nothing, even beside another error model. The ratio 0.1 must print
  // as 0.1, not with the extra digits of its binary value.
  const Case kCases[] = {
      {{fit::ErrorKind::Both, 1.0}, 0.95, "orvalen-fit -u 9 -m 6 a.dat"},
      {{fit::ErrorKind::Both, 0.5}, 0.95, "orvalen-fit -u 9 -m 6 --error-ratio 0.5 a.dat"},
      {{fit::ErrorKind::Both, 0.1}, 0.95, "orvalen-fit -u 9 -m 6 --error-ratio 0.1 a.dat"},
      {{fit::ErrorKind::Bound, 1.0}, 0.95, "orvalen-fit -u 9 -m 6 --error-model bound a.dat"},
      {{fit::ErrorKind::MassBalance, 1.0}, 0.95, "orvalen-fit -u 9 -m 6 --error-model mass-balance a.dat"},
      {{fit::ErrorKind::Both, 1.0}, 0.9, "orvalen-fit -u 9 -m 6 --fit-level 0.9 a.dat"},
      {{fit::ErrorKind::Bound, 1.0}, 0.6827, "orvalen-fit -u 9 -m 6 --error-model bound --fit-level 0.6827 a.dat"},
  };
  for (const Case& c : kCases) {
    RunRequest request;
    request.methods = {false, false, false, false, false};
    request.fits = "6";
    request.fitErrors = c.errors;
    request.fitLevel = c.level;
    EXPECT_EQ(RepeatCommand("a.dat", request, DefaultSettings(), DefaultTexts(), std::nullopt), c.command);
  }
}

TEST(RepeatCommand, UsesTheFieldTextOnlyWhenItGivesTheValueTheRunUsed) {
  RunSettings settings = DefaultSettings();
  settings.UnitPartitions = 4;  // taken from "4" before the field became "4x"
  // A step of 0.25 is 1/4, in keeping with the 4 partitions; the expected command has no option of
  // its own for it.
  settings.PartitionStep = 0.25L;
  settings.Tolerance = 0.0L;
  // 0.1 has no exact binary form, so the Real48 value differs from 0.1L; the command must still
  // read 0.1.
  settings.TIntercept = Real48::FromExtended(0.1L);
  settings.Digits = 6;
  SettingTexts texts = DefaultTexts();
  texts.unitPartitions = "4x";
  texts.tolerance = "0.000000000001";  // read as 0.00000000
  texts.tIntercept = "0.1";
  texts.digits = std::string("7");  // not what the run used
  RunRequest request;
  request.methods = {true, false, false, false, true};
  // Methods 1 and 5 give -m 15. The seed lies above 2147483647, the largest signed 32-bit value,
  // so it must be printed as unsigned.
  EXPECT_EQ(RepeatCommand("/d/a b.DAT", request, settings, texts, 4000000000u),
            "orvalen-fit -u 9 -m 15 --digits=6 --tolerance=0.000000000001 --unit-partitions=4 "
            "--t-intercept=0.1 --seed 4000000000 '/d/a b.DAT'");
}

}  // namespace
}  // namespace orvalen
