// What a batch reads beyond the data files it names: the folders --keep-folders mirrors under the output
// folder, and a titration from standard input.
#include <filesystem>

#include "RunFit.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(BatchInputs, KeepFoldersMirrorsEachDataFolderUnderTheOutputFolder) {
  TempDir dir;
  for (const char* folder : {"x", "y/z", "abs"}) {
    std::filesystem::create_directories(dir / folder);
    WriteFile(dir / (std::string(folder) + "/a.dat"), ExampleText());
  }
  std::filesystem::create_directories(dir / "out");
  const std::string absolute = dir / "abs/a.dat";
  // The same base name thrice in one output folder is refused, unless each keeps its folder.
  const std::string files = "x/a.dat ./y/./z/a.dat '" + absolute + "'";
  EXPECT_EQ(RunFit(dir, "-q -m none --output-dir out " + files).status, 2);
  const Result r = RunFit(dir, "-q -m none --output-dir out --keep-folders " + files);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& report :
       {std::string("out/x/a.OUT"), std::string("out/y/z/a.OUT"), "out/" + (dir / "abs/a.OUT").substr(1)})
    EXPECT_TRUE(FileExists(dir / report)) << report;
  EXPECT_FALSE(FileExists(dir / "x/a.OUT"));
}

TEST(BatchInputs, RefusesWhatCannotBeMirroredOrReadFromStandardInput) {
  struct Case {
    const char* arguments;
    const char* said;  // the first line on standard error
  };
  const Case kCases[] = {
      {"--keep-folders a.dat", "orvalen-fit: --keep-folders belongs to --output-dir"},
      {"--output-dir out --keep-folders sub/../../up/a.dat",
       "orvalen-fit: --keep-folders: sub/../../up/a.dat lies above the working folder, out of out"},
      {"- <a.dat", "orvalen-fit: the data file - needs --name BASE: its results are named BASE.OUT, BASE.M1, ..."},
      {"--name b a.dat", "orvalen-fit: --name belongs to the data file -, read from standard input"},
      {"--name b - - <a.dat", "orvalen-fit: standard input can be read once: - is named 2 times"},
      {"--files-from - --name b - <list",
       "orvalen-fit: standard input can be read once: --files-from - and the data "
       "file - both read it"},
      {"--output-dir out --keep-folders --name b - <a.dat",
       "orvalen-fit: --keep-folders: the data file - has no folder to mirror"},
      {"--name sub/b - <a.dat", "orvalen-fit: --name: 'sub/b' is not a base name (no folder, no leading -)"},
      {"--name other - <a.dat", "orvalen-fit: other.dat is there already with other data; give another --name"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.dat", ExampleText());
    WriteFile(dir / "other.dat", "1E-5\n1\n1E-6 1E-6\n");
    WriteFile(dir / "list", "a.dat\n");
    std::filesystem::create_directories(dir / "out");
    const Result r = RunFit(dir, c.arguments);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_EQ(FirstLine(r.err), c.said) << c.arguments;
    EXPECT_FALSE(FileExists(dir / "a.OUT")) << c.arguments;
    EXPECT_FALSE(FileExists(dir / "b.dat")) << c.arguments;
  }
}

TEST(BatchInputs, ATitrationFromStandardInputIsKeptBesideItsResults) {
  const std::pair<const char*, const char*> kCases[] = {{"", "s.dat"}, {"--output-dir out ", "out/s.dat"}};
  for (const auto& [options, kept] : kCases) {
    TempDir dir;
    WriteFile(dir / "a.dat", ExampleText());
    std::filesystem::create_directories(dir / "out");
    const Result r = RunFit(dir, std::string(options) + "--seed 1 -m 1 --summary t.csv --name s - <a.dat");
    ASSERT_EQ(r.status, 0) << options << r.err;
    EXPECT_EQ(r.out, std::string(kFinishedMessage) + "\n");
    EXPECT_EQ(ReadFile(dir / kept), ExampleText()) << kept;
    const std::string report = std::string(kept).replace(std::string(kept).size() - 4, 4, ".OUT");
    EXPECT_TRUE(FileExists(dir / report)) << report;
    EXPECT_NE(ReadFile(dir / "t.csv").find("\n" + std::string(kept) + ",finished,"), std::string::npos);
    // The same data again under the same name run again; other data are refused.
    EXPECT_EQ(RunFit(dir, std::string(options) + "--seed 1 -m 1 --name s - <a.dat").status, 0);
  }
}

// --resume skips a file whose committed stamp says its results are of the same data and settings, by
// content, so a copy of the folder (new dates, same bytes) still skips, and any change runs again.
TEST(BatchInputs, ResumeSkipsOnlyResultsOfTheSameDataAndSettings) {
  const std::string resume = "--resume -m 15 --replications 20 ";
  struct Case {
    const char* change;     // what is done after the first batch
    const char* arguments;  // of the second
    const char* ran;        // its messages: the files run again
  };
  const Case kCases[] = {
      {"", "--seed 1 a.dat b.dat", ""},
      {"copy", "--seed 1 a.dat b.dat", ""},
      {"edit b", "--seed 1 a.dat b.dat", "b.dat: Calculations are finished\n"},
      {"", "--seed 1 -u 8 a.dat b.dat", "a.dat: Calculations are finished\nb.dat: Calculations are finished\n"},
      {"", "--seed 1 --t-slope 2.5 a.dat", "Calculations are finished\n"},
      {"", "--seed 2 a.dat", "Calculations are finished\n"},
      {"run a without --resume", "--seed 1 a.dat b.dat", "a.dat: Calculations are finished\n"},
  };
  for (const Case& c : kCases) {
    TempDir first;
    WriteFile(first / "a.dat", ExampleText());
    WriteFile(first / "b.dat", ExampleText());
    ASSERT_EQ(RunFit(first, "-q " + resume + "--seed 1 a.dat b.dat").status, 0);
    EXPECT_TRUE(FileExists(first / "a.RUN"));
    TempDir copy;
    const std::string change = c.change;
    const TempDir& dir = change == "copy" ? copy : first;
    if (change == "copy") {
      std::filesystem::copy(
          first.path(), copy.path(),
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
      WriteFile(copy / "a.dat", ExampleText());  // written anew: a new date, the same bytes
    }
    if (change == "edit b") WriteFile(dir / "b.dat", ExampleText() + "\n");
    if (change == "run a without --resume") {
      ASSERT_EQ(RunFit(dir, "-q --seed 1 -m 15 -u 8 a.dat").status, 0);
    }
    const Result r = RunFit(dir, "-q " + resume + c.arguments);
    EXPECT_EQ(r.status, 0) << c.change << c.arguments << r.err;
    EXPECT_EQ(r.out, c.ran) << c.change << " / " << c.arguments;
  }
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  WriteFile(dir / "s.csv", "earlier\n");
  const Result r = RunFit(dir, resume + "--seed 1 --summary s.csv a.dat");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(FirstLine(r.err),
            "orvalen-fit: --resume: --summary s.csv is there already, with the rows of files "
            "this batch may skip; name a new file");
}

}  // namespace
}  // namespace orvalen::testing
