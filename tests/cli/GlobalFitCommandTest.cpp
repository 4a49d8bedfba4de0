// orvalen-fit --global: every file's own run as before, then the global fit of their titrations.
#include <rapidjson/document.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "RunFit.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

// Runs orvalen-fit --global on three made-up titrations and checks the shared fit in the messages,
// the .FIT file, the JSON, the tables and the figure. WriteTitrations gives all three files the
// same value 4, and secondN changes it for b.dat alone, which makes the titrations agree or
// disagree. The tests then cover agreement, disagreement, a failed run and refused usage, each in
// its own folder.
void WriteTitrations(const TempDir& dir, Extended secondN = 4.0L) {
  WriteFile(dir / "a.dat", ScatteredTitrationText(3e-5L, 2e5L, 4.0L, 0.05L, 0.85L, 14, 0.02L));
  WriteFile(dir / "b.dat", ScatteredTitrationText(6e-5L, 2e5L, secondN, 0.1L, 0.9L, 14, 0.02L));
  WriteFile(dir / "c.dat", ScatteredTitrationText(1.5e-5L, 2e5L, 4.0L, 0.05L, 0.7L, 14, 0.02L));
}

// The run uses all the outputs at once, so one fit is checked in each place it is written.
// Messages are matched only up to "p = ", as the number after it is not fixed here.
TEST(GlobalFitCommand, FitsTheTitrationsTogetherAfterTheirOwnRuns) {
  TempDir dir;
  WriteTitrations(dir);
  const Result r =
      RunFit(dir, "-q --seed 7 -m 16 --global G --json g.json --results r.csv --curves c.csv --plot f.svg a.dat b.dat c.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  // The line end in front shows that the global line follows other output, here the messages of
  // the files' own runs.
  EXPECT_NE(r.out.find("\nGlobal fit G: The titrations agree on n and K (p = "), std::string::npos) << r.out;
  const std::string file = ReadFile(dir / "G.FIT");
  // Titrations are numbered from 1 in the order of the command line, so b.dat is 2 and c.dat is 3.
  for (const char* line : {"Global fit of 3 titrations", "Titration 2: b.dat, σ = ", "Profile interval of n (95 %): ",
                           "Titration 3 (c.dat) fitted alone\r\n", "Verdict: The titrations agree", "Warnings: none\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line;

  rapidjson::Document doc;
  doc.Parse(ReadFile(dir / "g.json").c_str());
  ASSERT_FALSE(doc.HasParseError());
  const auto& global = doc["global"];
  EXPECT_TRUE(global["fitted"].GetBool());
  // The data were made with 4 and some scatter, so the fit has to land between 3.95 and 4.05, and
  // the profile interval has to hold 4 inside it.
  EXPECT_NEAR(global["n"].GetDouble(), 4.0, 0.05);
  EXPECT_LT(global["profileN"]["low"]["value"].GetDouble(), 4.0);
  EXPECT_GT(global["profileN"]["high"]["value"].GetDouble(), 4.0);
  EXPECT_EQ(global["titrations"].Size(), 3u);
  EXPECT_FALSE(global["agreement"]["disagree"].GetBool());
  // Its row follows the runs' in --results; each titration's curve from the shared fit is in --curves.
  const std::string results = ReadFile(dir / "r.csv");
  // In the results the global fit's name stands where a run has its data file.
  EXPECT_NE(results.find("\nG,G,succeeded,"), std::string::npos) << results;
  const std::string curves = ReadFile(dir / "c.csv");
  // The line end before each name ties the match to the start of a row. The 14 of the data row is
  // the number of points that WriteTitrations asks for.
  for (const char* row : {"\na.dat,G,isotherm,1,", "\nb.dat,G,data,14,", "\nc.dat,G,isotherm,201,"})
    EXPECT_NE(curves.find(row), std::string::npos) << row;

  // The overlay of every titration, beside each run's own figures.
  const std::string overlay = ReadFile(dir / "f-G.svg");
  for (const char* name : {"a.dat", "b.dat", "c.dat", "Global fit G"})
    EXPECT_NE(overlay.find(name), std::string::npos) << name;
  EXPECT_TRUE(FileExists(dir / "f-a.svg"));

  // Each file's own run wrote what it writes without --global, byte for byte.
  TempDir alone;
  // b.dat is the middle file, so anything carried over from the run before it would show up as a
  // difference. The seed and the methods must be the same in both commands for the files to match.
  WriteFile(alone / "b.dat", ReadFile(dir / "b.dat"));
  ASSERT_EQ(RunFit(alone, "-q --seed 7 -m 16 b.dat").status, 0);
  for (const char* extension : {".OUT", ".DXY", ".M1", ".M1I", ".FIT"})
    EXPECT_EQ(ReadFile(dir / (std::string("b") + extension)), ReadFile(alone / (std::string("b") + extension)))
        << extension;
}

TEST(GlobalFitCommand, NamesTheTitrationThatDisagrees) {
  TempDir dir;
  // Only b.dat is made with 5.5 instead of 4, so it is the one the verdict has to name, as
  // titration 2.
  WriteTitrations(dir, 5.5L);
  const Result r = RunFit(dir, "-q -m 6 --strict --global G --share n a.dat b.dat c.dat");
  // The global fit itself succeeds; without --strict a warning would not change the exit status.
  EXPECT_EQ(r.status, 3);  // a warning, with --strict
  EXPECT_NE(r.out.find("Global fit G: The titrations disagree on n: p = "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; look at titration 2 (b.dat).\n"), std::string::npos) << r.out;
  // Standard error carries the warning under the name G, the way a run's messages carry their data
  // file.
  EXPECT_NE(r.err.find("G: warning: Global fit: the titrations disagree on n: p = "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[global-titrations-disagree]"), std::string::npos) << r.err;
  EXPECT_NE(ReadFile(dir / "G.FIT").find("Shared: n; "), std::string::npos);
}

TEST(GlobalFitCommand, AFileWhoseRunFailsLeavesNoGlobalFit) {
  TempDir dir;
  WriteTitrations(dir);
  // The count of 0 pairs is out of range, so this file fails in its own run and not as bad usage,
  // and the status is 1 rather than 2.
  WriteFile(dir / "bad.dat", "1E-5\r\n0\r\n");
  const Result r = RunFit(dir, "-q -m 6 --global G a.dat bad.dat c.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Global fit G: No global fit: the run of bad.dat did not finish"), std::string::npos) << r.out;
  EXPECT_FALSE(FileExists(dir / "G.FIT"));
  // The other files keep their own results; only the global fit is given up.
  EXPECT_TRUE(FileExists(dir / "a.FIT"));
}

TEST(GlobalFitCommand, RefusesBadUsageBeforeAnyRun) {
  // Each case breaks one rule. Every data file they name exists, so a refusal cannot come from a
  // missing file.
  const char* const kCases[] = {
      "--global G a.dat",                     // one titration
      "--global G a.dat sub/a.dat",           // two titrations of one name
      "--global a a.dat b.dat",               // NAME.FIT would be a.dat's own
      "--global sub/G a.dat b.dat",           // a folder in NAME
      "--global '' a.dat b.dat",
      "--global G --json G.FIT a.dat b.dat",  // NAME.FIT is another output
      "--global G --plot f.svg --summary f-G.svg a.dat b.dat",  // so is its figure
      "--share n a.dat b.dat",                // without --global
      "--model cooperative a.dat b.dat",
      "--global G --share q a.dat b.dat",
      "--global G --share n,n a.dat b.dat",
      "--global G --share w a.dat b.dat",     // ω is the cooperative model's
      "--global G --model hill a.dat b.dat",
  };
  for (const char* arguments : kCases) {
    TempDir dir;
    WriteTitrations(dir);
    std::filesystem::create_directories(dir / "sub");
    // A copy under the same base name, for the case of two titrations that would both be called
    // a.dat.
    WriteFile(dir / "sub/a.dat", ReadFile(dir / "a.dat"));
    // The shell turns the two quotes of the empty name into an empty argument, so --global does
    // not take a.dat as its name.
    const Result r = RunFit(dir, std::string("-q ") + arguments);
    EXPECT_EQ(r.status, 2) << arguments;
    EXPECT_EQ(r.out, "") << arguments;
    EXPECT_FALSE(FileExists(dir / "a.OUT")) << arguments;
    // Neither a run's report nor the global fit's file may exist after a refusal.
    EXPECT_FALSE(FileExists(dir / "G.FIT")) << arguments;
  }
}

}  // namespace
}  // namespace orvalen::testing
