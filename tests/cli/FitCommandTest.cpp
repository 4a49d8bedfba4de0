// A few end-to-end checks of orvalen-fit with several data files and the new outputs.
#include <rapidjson/document.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "RunFit.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

TEST(FitCommand, ManyFilesInParallelKeepEachFilesMessagesTogether) {
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  WriteFile(dir / "bad.dat", "1E-5\r\n0\r\n");
  WriteFile(dir / "b.dat", ExampleText());
  const std::string arguments = "-j 3 --seed 7 a.dat bad.dat b.dat --summary s.csv --json out.json --plot fig.png";
  const Result r = RunFit(dir, arguments);
  EXPECT_EQ(r.status, 1);  // the worst of the runs
  EXPECT_EQ(r.out,
            "a.dat: Calculations are finished\n"
            "bad.dat: Error: the number of data overflows limit\n"
            "bad.dat: Error in data file\n"
            "b.dat: Calculations are finished\n");
  for (const char* progress : {"a.dat: finished (", "bad.dat: error in data file (", "b.dat: finished ("})
    EXPECT_NE(r.err.find(progress), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(3 of 3)"), std::string::npos) << r.err;
  // The two messages of the bad count share one detail, shown once.
  const std::string detail = "bad.dat: line 2, column 1: `0`: the number of pairs must be 1 to 201\n";
  ASSERT_NE(r.err.find(detail), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(detail, r.err.find(detail) + 1), std::string::npos) << r.err;
  const Result single = RunFit(dir, "bad.dat");
  EXPECT_EQ(single.err, "orvalen-fit: line 2, column 1: `0`: the number of pairs must be 1 to 201\n");
  // Both good runs had the same data and seed.
  EXPECT_EQ(ReadFile(dir / "a.M5b"), ReadFile(dir / "b.M5b"));
  const std::string summary = ReadFile(dir / "s.csv");
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 4);
  rapidjson::Document doc;
  doc.Parse(ReadFile(dir / "out.json").c_str());
  ASSERT_FALSE(doc.HasParseError());
  EXPECT_EQ(doc["runs"].Size(), 3u);
  EXPECT_TRUE(FileExists(dir / "fig-a.png"));
  EXPECT_TRUE(FileExists(dir / "fig-b.png"));
  EXPECT_FALSE(FileExists(dir / "fig-bad.png"));
}

TEST(FitCommand, JsonOnStandardOutputSendsTheMessagesToStandardError) {
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  const Result r = RunFit(dir, "--seed 7 --json - a.dat");
  EXPECT_EQ(r.status, 0);
  rapidjson::Document doc;
  doc.Parse(r.out.c_str());
  ASSERT_FALSE(doc.HasParseError()) << r.out;
  EXPECT_STREQ(doc["runs"][0]["messages"][0]["text"].GetString(), kFinishedMessage);
  EXPECT_EQ(r.err, std::string(kFinishedMessage) + "\n");
}

TEST(FitCommand, RefusesBadUsageBeforeAnyRun) {
  const char* const kCases[] = {
      "a.dat ./A.DAT",          // both would write the same files
      "a.dat a.dat",
      "-j 0 a.dat",
      "--plot fig.jpg a.dat",
      "--summary - --json-lines - a.dat",  // two outputs on standard output
      "--json s.csv --summary s.csv a.dat",
      "--results a.FIT a.dat",           // an output over a result file
      "--output-dir missing a.dat",      // no such folder
      "--output-dir out a.dat sub/a.dat",  // the same base name in one output folder
      "--fit-level 95 a.dat",
      "-m 128 a.dat",
      "--json - --json-lines - a.dat",
  };
  for (const char* arguments : kCases) {
    TempDir dir;
    WriteFile(dir / "a.dat", ExampleText());
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_directories(dir / "sub");
    WriteFile(dir / "sub/a.dat", ExampleText());
    const Result r = RunFit(dir, arguments);
    EXPECT_EQ(r.status, 2) << arguments;
    EXPECT_EQ(r.out, "") << arguments;
    EXPECT_FALSE(FileExists(dir / "a.OUT")) << arguments;
  }
}

TEST(FitCommand, RefusesAnErrorModelItDoesNotKnow) {
  struct Case {
    const char* arguments;
    const char* said;  // the start of the line on standard error
  };
  const Case kCases[] = {
      {"--error-model none a.dat", "orvalen-fit: --error-model: 'none' is not both, bound or mass-balance"},
      {"--error-model Both a.dat", "orvalen-fit: --error-model: 'Both' is not"},
      {"--error-ratio 0 a.dat", "orvalen-fit: --error-ratio: '0' is not a positive number"},
      {"--error-ratio -0.5 a.dat", "orvalen-fit: --error-ratio: '-0.5' is not a positive number"},
      {"--error-ratio inf a.dat", "orvalen-fit: --error-ratio: 'inf' is not a positive number"},
      {"--error-ratio nan a.dat", "orvalen-fit: --error-ratio: 'nan' is not a positive number"},
      {"--error-ratio 1e999 a.dat", "orvalen-fit: --error-ratio: '1e999' is not a positive number"},
      {"--error-ratio 1,5 a.dat", "orvalen-fit: --error-ratio: '1,5' is not a positive number"},
      {"--error-ratio 0.5x a.dat", "orvalen-fit: --error-ratio: '0.5x' is not a positive number"},
      {"--error-model bound --error-ratio 2 a.dat", "orvalen-fit: --error-ratio: the ratio belongs to --error-model both"},
      {"--error-model mass-balance --error-ratio 1 a.dat", "orvalen-fit: --error-ratio: the ratio belongs"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.dat", ExampleText());
    const Result r = RunFit(dir, c.arguments);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
    EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << c.arguments << ": " << r.err;
    EXPECT_FALSE(FileExists(dir / "a.OUT")) << c.arguments;
  }
  // Each model it knows runs, and the .FIT file names it.
  const std::pair<const char*, const char*> kKnown[] = {
      {"", "Error model: relative errors on [E]_b and [E]_f, ratio 1\r\n"},
      {"--error-ratio 0.25 ", "Error model: relative errors on [E]_b and [E]_f, ratio 0.25\r\n"},
      {"--error-model bound ", "Error model: relative errors on [E]_b only\r\n"},
      {"--error-model mass-balance ", "Error model: relative errors on [E]_b, [E]_f = total - [E]_b (mass balance)\r\n"},
  };
  for (const auto& [options, line] : kKnown) {
    TempDir dir;
    WriteFile(dir / "a.dat", ExampleText());
    const Result r = RunFit(dir, std::string(options) + "-m 6 a.dat");
    EXPECT_EQ(r.status, 0) << options << r.err;
    EXPECT_NE(ReadFile(dir / "a.FIT").find(line), std::string::npos) << options;
  }
}

TEST(FitCommand, AMistypedOptionGetsTheNearestOne) {
  TempDir dir;
  const Result r = RunFit(dir, "--upper 9 a.dat");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("did you mean --upper-extreme?"), std::string::npos) << r.err;
  const Result help = RunFit(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--digits INT 0..255=4"), std::string::npos) << help.out;
}

// --output-dir: the data folder is only read, and the files are those of a run beside the data.
TEST(FitCommand, OutputFolderTakesTheFilesOfARunBesideTheData) {
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "out");
  WriteFile(dir / "data/a.dat", ExampleText());
  ASSERT_EQ(RunFit(dir, "--seed 3 a.dat").status, 0);
  ASSERT_EQ(RunFit(dir, "--seed 3 --output-dir out data/a.dat").status, 0);
  std::vector<std::string> inData;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
    inData.push_back(entry.path().filename().string());
  EXPECT_EQ(inData, std::vector<std::string>{"a.dat"});
  size_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') continue;
    std::string beside = ReadFile(dir / name), there = ReadFile(entry.path().string());
    if (name == "a.OUT") {  // the report names the data file where it is
      const std::string line = " Data file : a.DAT";
      const std::string lineThere = " Data file : data/a.DAT";
      ASSERT_NE(beside.find(line), std::string::npos);
      ASSERT_NE(there.find(lineThere), std::string::npos);
      beside.replace(beside.find(line), line.size(), lineThere);
    }
    EXPECT_TRUE(beside == there) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 13u);  // the report, the data copy, ten result files and the direct fit's
}

// Warnings go to standard error; --strict turns a run that finished with them into exit 3.
TEST(FitCommand, WarningsOnStandardErrorAndStrictExit) {
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  const Result loose = RunFit(dir, "-u 3 -m 16 a.dat");
  EXPECT_EQ(loose.status, 0);
  EXPECT_EQ(loose.out, std::string(kFinishedMessage) + "\n");
  EXPECT_NE(loose.err.find("warning: Method 1: the best n is the upper extreme 3"), std::string::npos) << loose.err;
  EXPECT_NE(loose.err.find("[grid-upper-extreme]"), std::string::npos) << loose.err;
  EXPECT_EQ(RunFit(dir, "--strict -u 3 -m 16 a.dat").status, 3);
  EXPECT_EQ(RunFit(dir, "--strict -m 16 a.dat").status, 0);
}


// Six pairs whose [E]_b falls as [E]_f rises: the fit runs K off to many decades. The data are warned as
// no isotherm (so --strict exits 3), and in the JSON and .FIT every interval end is a measured number or
// open: the asymptotic interval of K, whose ends underflow to 0 and overflow, is open at both.
TEST(FitCommand, FallingPairsAreWarnedAndTheirIntervalEndsSayWhatTheyAre) {
  TempDir dir;
  std::string data = "2.000E-05\n6\n";
  for (int i = 0; i < 6; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%.6E\t%.6E\n", 4e-6 - 5e-7 * i, 1e-7 * (1 + i));
    data += line;
  }
  WriteFile(dir / "f.dat", data);
  // Under the default error model the fit cannot tell n and K apart, and says so.
  const Result both = RunFit(dir, "--strict --seed 3 -m 6 f.dat");
  EXPECT_EQ(both.status, 3) << both.err;
  for (const char* code : {"[data-not-rising]", "[fit-not-identifiable]"})
    EXPECT_NE(both.err.find(code), std::string::npos) << code << "\n" << both.err;
  // With errors on [E]_b alone K runs off to 1E+96 with asymptotic ends of 0 and infinity on its scale,
  // which no writer may show as measured.
  const Result r = RunFit(dir, "--strict --seed 3 -m 6 --error-model bound --json f.json f.dat");
  EXPECT_EQ(r.status, 3) << r.err;
  for (const char* code : {"[data-not-rising]", "[fit-k-unbounded]"})
    EXPECT_NE(r.err.find(code), std::string::npos) << code << "\n" << r.err;
  rapidjson::Document doc;
  doc.Parse(ReadFile(dir / "f.json").c_str());
  ASSERT_FALSE(doc.HasParseError());
  const auto& direct = doc["runs"][0]["direct"];
  ASSERT_TRUE(direct["fitted"].GetBool());
  const struct {
    const char* interval;
    bool logScale;
  } intervals[] = {{"profileN", false}, {"profileK", true}, {"asymptoticN", false}, {"asymptoticK", true}};
  for (const auto& [interval, logScale] : intervals)
    for (const char* side : {"low", "high"}) {
      const auto& end = direct[interval][side];
      const bool open = end["open"].GetBool();
      const bool measured = end["value"].IsNumber() && std::isfinite(end["value"].GetDouble()) &&
                            (!logScale || end["value"].GetDouble() > 0.0);
      EXPECT_TRUE(open || measured) << interval << " " << side;
    }
  EXPECT_TRUE(direct["asymptoticK"]["low"]["open"].GetBool());
  EXPECT_TRUE(direct["asymptoticK"]["high"]["open"].GetBool());
  const std::string fitText = ReadFile(dir / "f.FIT");
  EXPECT_NE(fitText.find("Asymptotic interval of K (95 %): open (no lower end) to open (no upper end)\r\n"),
            std::string::npos)
      << fitText;
}

}  // namespace
}  // namespace orvalen::testing
