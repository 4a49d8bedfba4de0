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

}  // namespace
}  // namespace orvalen::testing
