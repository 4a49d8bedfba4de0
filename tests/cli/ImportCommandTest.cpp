// orvalen-import end to end: what it writes and prints, the refusals that write nothing, and a run on an
// imported table that is the run on the same pairs typed by hand, file for file.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/RunFit.h"
#include "support/TestSupport.h"

namespace orvalen::testing {
namespace {

namespace fs = std::filesystem;

Result RunImport(const TempDir& dir, const std::string& arguments) {
  return RunProgram(ORVALEN_IMPORT_BINARY, dir, arguments);
}

std::vector<std::string> FilesOf(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kTwoTitrations =
    "sample;DNA (\xC2\xB5M);Eb (\xC2\xB5M);Ef (\xC2\xB5M)\r\n"
    "A;30;0,598465;0,111809\r\nB;20;2,18402;0,550879\r\nA;30;1,11747;0,227178\r\nB;20;2,70779;0,771095\r\n";

TEST(ImportCommand, WritesOneDataFilePerTitrationAndSaysWhatItFound) {
  TempDir dir;
  WriteFile(dir / "plate.csv", kTwoTitrations);
  const Result r = RunImport(dir, "--lattice-unit bp plate.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "table: semicolon-separated, decimal comma, CR LF line ends; header on line 1, 4 rows\n"
            "[E]_b: column 3 \"Eb (\xC2\xB5M)\", in \xC2\xB5M (guessed from its name)\n"
            "[E]_f: column 4 \"Ef (\xC2\xB5M)\", in \xC2\xB5M (guessed from its name)\n"
            "[DNA]_o: column 2 \"DNA (\xC2\xB5M)\", in \xC2\xB5M (guessed from its name)\n"
            "titrations: by column 1 \"sample\" (guessed from its name)\n"
            "  \"A\": 2 pairs, lines 2 to 4 -> plate-A.dat\n"
            "  \"B\": 2 pairs, lines 3 to 5 -> plate-B.dat\n"
            "wrote plate-A.dat\nwrote plate-B.dat\n");
  EXPECT_EQ(ReadFile(dir / "plate-B.dat"),
            "20E-6\r\n2\r\n2.18402E-6\t0.550879E-6\r\n2.70779E-6\t0.771095E-6\r\n\r\n"
            "# Imported from the table plate.csv, titration \"B\", lines 3 to 5\r\n"
            "# [E]_b: column 3 \"Eb (\xC2\xB5M)\" in \xC2\xB5M; [E]_f: column 4 \"Ef (\xC2\xB5M)\" in \xC2\xB5M; "
            "[DNA]_o: column 2 \"DNA (\xC2\xB5M)\" in \xC2\xB5M\r\n"
            "# Each value is its cell's text with the decimal exponent moved to mol/L\r\n"
            "# Lattice unit bp (n is counted in it)\r\n");
  // Run again: the same contents are no clash.
  EXPECT_EQ(RunImport(dir, "--lattice-unit bp plate.csv").status, 0);
}

// A refusal writes no file at all, even for the titrations that were fine, and exits 1; bad usage exits 2.
TEST(ImportCommand, ARefusalWritesNothing) {
  struct Case {
    std::string table, arguments, error;
    int status;
  };
  const Case cases[] = {
      {kTwoTitrations + "B;20;2,9;-0,1\r\n", "t.csv",
       "orvalen-import: t.csv: line 6, column 4 (Ef (\xC2\xB5M)): `-0,1` is negative: a concentration is 0 or more; "
       "nothing written\n", 1},
      {kTwoTitrations + "A;31;2,9;0,1\r\n", "t.csv",
       "orvalen-import: t.csv: line 6, column 2 (DNA (\xC2\xB5M)): [DNA]_o is 31 here but 30 on line 2: one titration "
       "has one [DNA]_o; nothing written\n", 1},
      {"Eb (uM),Ef (uM)\n1,2\n", "--dna 30 t.csv",
       "orvalen-import: t.csv: [DNA]_o `30`: give its unit, as 30uM or 3.0E-5M; nothing written\n", 1},
      {"Eb,Ef\n1,2\n", "--dna 30uM t.csv",
       "orvalen-import: t.csv: line 1, column 1 (Eb): its name gives no unit: write it in the name, as \"Eb "
       "(\xC2\xB5M)\", or say the unit of the columns without one; nothing written\n", 1},
      {"Eb,Ef\n1,2\n", "--dna 30uM --lattice-unit kb t.csv", "", 2},
      {"Eb,Ef\n1,2\n", "missing.csv", "orvalen-import: missing.csv: File not found; nothing written\n", 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "t.csv", c.table);
    const Result r = RunImport(dir, c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << r.err;
    if (c.status == 1) {
      EXPECT_EQ(r.err, c.error);
    }
    EXPECT_EQ(FilesOf(dir), std::vector<std::string>{"t.csv"}) << c.arguments;
  }
  // --unit and --dna VALUE make the same table acceptable.
  TempDir dir;
  WriteFile(dir / "t.csv", "Eb,Ef\n1,2\n");
  const Result r = RunImport(dir, "--unit nM --dna '3.0E-5 mol/L' t.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "t.dat").substr(0, 22), "3.0E-5\r\n1\r\n1E-9\t2E-9\r\n");
}

// A data file of that name with other contents is kept, unless --force replaces it.
TEST(ImportCommand, AnOtherDataFileOfTheNameIsReplacedOnlyWithForce) {
  TempDir dir;
  WriteFile(dir / "plate.csv", kTwoTitrations);
  WriteFile(dir / "plate-B.dat", "typed by hand\r\n");
  const Result refused = RunImport(dir, "plate.csv");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "orvalen-import: plate.csv: `plate-B.dat` exists with other contents (--force replaces it); "
                         "nothing written\n");
  EXPECT_FALSE(FileExists(dir / "plate-A.dat"));
  EXPECT_EQ(ReadFile(dir / "plate-B.dat"), "typed by hand\r\n");
  ASSERT_EQ(RunImport(dir, "--force --output-dir . plate.csv").status, 0);
  EXPECT_EQ(ReadFile(dir / "plate-B.dat").substr(0, 7), "20E-6\r\n");
}

// The example titration saved by a spreadsheet in µM with decimal commas, imported, and run: every file of
// the run is the run's on the example typed by hand, byte for byte.
TEST(ImportCommand, ARunOnAnImportedTableIsTheRunOnTheSamePairsTypedByHand) {
  TempDir imported, typed;
  fs::copy_file(ORVALEN_TABLE_DIR "/titration.csv", imported / "titration.csv");
  ASSERT_EQ(RunImport(imported, "--lattice-unit bp titration.csv").status, 0);
  fs::remove(imported / "titration.csv");
  fs::copy_file(ORVALEN_EXAMPLE_DATA, typed / "titration.dat");
  ASSERT_NE(ReadFile(imported / "titration.dat"), ReadFile(typed / "titration.dat"));
  for (const TempDir* dir : {&imported, &typed}) {
    const Result r = RunFit(*dir, "--seed 1 -m 12345 titration.dat");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const std::vector<std::string> files = FilesOf(typed);
  ASSERT_EQ(FilesOf(imported), files);
  EXPECT_GT(files.size(), 10u);
  for (const std::string& name : files) {
    if (name == "titration.dat") continue;
    EXPECT_EQ(ReadFile(imported / name), ReadFile(typed / name)) << name;
  }
}

}  // namespace
}  // namespace orvalen::testing
