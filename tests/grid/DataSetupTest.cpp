// Set-up of a run: the data file, the report head, the binary data copy, and bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "service/RunSequence.h"
#include "grid/settings/SettingsText.h"
#include "grid/data/DataSetup.h"
#include "support/TestSupport.h"

namespace orvalen {
namespace {

using testing::FilesIn;
using testing::ReadExtendedRecords;
using testing::ReadFile;
using testing::WriteFile;

// Each test gets its own folder and message sink. The sink gathers messages over all the runs of a
// test, so tests that make several runs either clear it or look only at its last entries.
class DataSetup : public ::testing::Test {
 protected:
  // Runs set-up only on the given data file text, the messages recorded.
  RunReport SetUpOnly(const std::string& text, const std::string& base = "titra") {
    WriteFile(dir_ / (base + ".dat"), text);
    RunRequest request;
    request.files = FilesIn(dir_, base);
    request.methods.fill(false);
    // The report is returned unchecked, because many callers pass data that must fail and compare
    // the outcome themselves.
    return RunSequence(request, DefaultSettings(), sink_);
  }
  testing::TempDir dir_;
  testing::RecordingSink sink_;
};

TEST_F(DataSetup, ConvertsPairsIntoTheReportAndTheDataCopy) {
  ASSERT_EQ(SetUpOnly("2.0E-5\n1\n1.0E-6 4.0E-7\n").outcome, RunOutcome::Finished);
  const std::string report = ReadFile(dir_ / "titra.OUT");
  const std::string head =
      "\r\n"
      "                   ***********\r\n"
      "                     Orvalen  \r\n"
      "                   ***********\r\n"
      "\r\n";
  EXPECT_EQ(report.substr(0, head.size()), head);
  // The report gives the extension as .DAT although the file was written as .dat. The row's
  // figures follow from the input: 1E-6 / 2E-5 = 0.05, and 0.05 / 4E-7 = 125000.
  const std::string tail = std::string(" Data file : ") + dir_.path() + "/titra.DAT\r\n" +
                           "\r\n"
                           " [DNA]_o =  2.000E-5\r\n"
                           "\r\n"
                           "\r\n"
                           "     [E]_b\t     [E]_f\t        Nu\t      Nu/L\r\n"
                           "  1.000E-6\t  4.000E-7\t    0.0500\t    125000\r\n"
                           "\r\n"
                           "\r\n"
                           "Interval for n = 1 .. 9\r\n"
                           "\r\n"
                           "\r\n";
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  // Head and tail are compared as text, but the rest of the banner between them is checked only
  // through this line count.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 29);  // 17 banner lines, then 12 more

  const std::vector<Extended> copy = ReadExtendedRecords(dir_ / "titra.DXY");
  // Three records of 10 bytes each: the index of the last pair, then ν and ν/L of the single pair.
  ASSERT_EQ(testing::ReadFile(dir_ / "titra.DXY").size(), 30u);
  EXPECT_EQ(copy[0], 0.0L);
  // The comparison is exact, so the expected values are computed in extended precision and in the
  // same order: ν first, then its quotient by the free concentration.
  const Extended nu = 1.0E-6L / 2.0E-5L;
  EXPECT_EQ(copy[1], nu);
  EXPECT_EQ(copy[2], nu / 4.0E-7L);
  EXPECT_EQ(sink_.messages, std::vector<std::string>{kFinishedMessage});
}

TEST_F(DataSetup, ReadsLooseLayoutsAndTheFullCount) {
  // Pairs across two lines, extra text and lines, LF or CR LF, the data file's name in any case.
  std::string text = "4E-5 total\r\n3 pairs\r\n1E-6\r\n2E-7\r\n2E-6 4E-7 extra\n3E-6\t6E-7\nignored 1 2\n";
  // The base name keeps its case while the extension is in a spelling that FilesIn is not told
  // about, so the run has to find the file regardless of case.
  WriteFile(dir_ / "Mixed.DaT", text);
  RunRequest request;
  request.files = FilesIn(dir_, "Mixed");
  request.methods.fill(false);
  ASSERT_EQ(RunSequence(request, DefaultSettings(), sink_).outcome, RunOutcome::Finished);
  const std::vector<Extended> copy = ReadExtendedRecords(dir_ / "Mixed.DXY");
  ASSERT_EQ(copy.size(), 7u);
  // The first record is the last index, 2 for three pairs. Pair i has its ν at record 1 + 2i, so
  // record 5 belongs to the third pair, and the line after it was not read as data.
  EXPECT_EQ(copy[0], 2.0L);
  EXPECT_EQ(copy[5], 3E-6L / 4E-5L);

  // 201 is the largest count accepted; it gives 1 + 2 × 201 = 403 records.
  std::string full = "1E-4\n201\n";
  for (int i = 1; i <= 201; ++i) full += std::to_string(i) + "E-8 1E-6\n";
  ASSERT_EQ(SetUpOnly(full, "full").outcome, RunOutcome::Finished);
  EXPECT_EQ(ReadExtendedRecords(dir_ / "full.DXY").size(), 403u);
}

TEST_F(DataSetup, BadDataFilesFailWithoutTouchingEarlierResults) {
  // Each bad file keeps the message it has always had; the detail says where the fault lies.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
    // Lines and columns count from 1. When the file ends too soon the position is just past the
    // last character: column 10 after the nine characters of `1E-6 4E-7`, or column 1 of the next
    // line after a line break.
    std::string detail;
  };
  const std::vector<std::string> dataError = {kDataFileErrorMessage};
  // A count outside 1 to 201 produces two messages, the overflow and then the general data error.
  const std::vector<std::string> overflow = {kOverflowMessage, kDataFileErrorMessage};
  const std::vector<std::string> invalid = {"Invalid numeric input"};
  // Two literals are split after a hex escape because the E or 1 that follows is itself a hex
  // digit and would be taken into the escape. The binary case passes its length of 10, since the
  // string would otherwise end at its first zero byte.
  const Case cases[] = {
      {"empty file", "", dataError, "line 1, column 1: the file ends before [DNA]_o"},
      {"N = 0", "1E-5\n0\n", overflow, "line 2, column 1: `0`: the number of pairs must be 1 to 201"},
      {"N = 202", "1E-5\n202\n", overflow, "line 2, column 1: `202`: the number of pairs must be 1 to 201"},
      {"N = -3", "1E-5\n  -3\n1 1\n", overflow, "line 2, column 3: `-3`: the number of pairs must be 1 to 201"},
      {"N = 2.5", "1E-5\n2.5\n1 1\n", invalid,
       "line 2, column 1: `2.5` is not a whole number (a count has no point or exponent); the number of pairs "
       "should stand here"},
      {"a non-number", "1E-5\n2\n1E-6 4E-7\n1E-6 x\n", invalid,
       "line 4, column 6: `x` is not a number; [E]_f of pair 2 of 2 should stand here"},
      {"a decimal comma", "1E-5\n2\n1E-6 4E-7\n2.0000E-6  1,5\n", invalid,
       "line 4, column 12: `1,5` is not a number (decimal comma?); [E]_f of pair 2 of 2 should stand here"},
      {"commas between the values", "1E-5\n1\n1E-6,4E-7\n", invalid,
       "line 3, column 1: `1E-6,4E-7` is not a number (values separated by commas? separate them by blanks or "
       "tabs); [E]_b of pair 1 of 1 should stand here"},
      {"a byte-order mark", "\xEF\xBB\xBF" "1E-5\n1\n1E-6 4E-7\n", invalid,
       "line 1, column 1: `\\xEF\\xBB\\xBF1E-5` is not a number (the file starts with a byte-order mark: save "
       "it as plain text); [DNA]_o should stand here"},
      {"a header line", "1E-5\n2\nbound\tfree\n1E-6 4E-7\n2E-6 5E-7\n", invalid,
       "line 3, column 1: `bound` is not a number (a header line? only numbers may stand here); [E]_b of pair "
       "1 of 2 should stand here"},
      {"a header line first", "DNA 1E-5\n1\n1E-6 4E-7\n", invalid,
       "line 1, column 1: `DNA` is not a number (a header line? only numbers may stand here); [DNA]_o should "
       "stand here"},
      {"an infinity", "1E-5\n1\ninf 4E-7\n", invalid,
       "line 3, column 1: `inf` is not a number (infinity and NaN are not measurements: give a finite number); "
       "[E]_b of pair 1 of 1 should stand here"},
      {"ends early", "1E-5\n3\n1E-6 4E-7\n2E-6\n", dataError,
       "line 5, column 1: the file ends before [E]_f of pair 2 of 3"},
      {"ends before a pair", "1E-5\n2\n1E-6 4E-7", dataError, "line 3, column 10: the file ends before pair 2 of 2"},
      {"no count", "1E-5\n", dataError, "line 2, column 1: the file ends before the number of pairs"},
      {"[DNA]_o = 0", "0\n1\n1E-6 4E-7\n", dataError, "line 1, column 1: `0`: [DNA]_o must be above 0"},
      {"[DNA]_o negative", "-1E-5\n1\n1E-6 4E-7\n", dataError, "line 1, column 1: `-1E-5`: [DNA]_o must be above 0"},
      {"[E]_f = 0", "1E-5\n2\n1E-6 4E-7\n2E-6 0\n", dataError,
       "line 4, column 6: `0`: [E]_f of pair 2 of 2 is 0, so ν/L has no value"},
      {"binary junk", std::string("\x7f" "ELF\x01\x02\x00\x00\xff\xfe", 10), invalid,
       "line 1, column 1: `\\x7FELF\\x01\\x02\\x00\\x00\\xFF\\xFE` is not a number; [DNA]_o should stand here"},
      {"beyond the extended range", "1E-5\n1\n1E5000 4E-7\n", invalid,
       "line 3, column 1: `1E5000` is beyond the range of an extended real; [E]_b of pair 1 of 1 should stand "
       "here"},
  };
  for (const auto& c : cases) {
    sink_.messages.clear();
    sink_.details.clear();
    // Both outputs are planted anew for each case, so a case that overwrites them cannot affect
    // the next one.
    WriteFile(dir_ / "titra.OUT", "earlier report");
    WriteFile(dir_ / "titra.DXY", "earlier copy");
    const RunReport report = SetUpOnly(c.text);
    EXPECT_NE(report.outcome, RunOutcome::Finished) << c.name;
    EXPECT_EQ(sink_.messages, c.messages) << c.name;
    // An invalid number abandons the run, whose detail adds that nothing of it was saved.
    const std::string detail =
        c.messages == invalid ? c.detail + "; nothing of this run was saved; the earlier results were kept" : c.detail;
    // The same detail accompanies every message, so it is expected twice where a case has two
    // messages.
    EXPECT_EQ(sink_.details, std::vector<std::string>(c.messages.size(), detail)) << c.name;
    EXPECT_EQ(ReadFile(dir_ / "titra.OUT"), "earlier report") << c.name;
    EXPECT_EQ(ReadFile(dir_ / "titra.DXY"), "earlier copy") << c.name;
  }
}

// The test needs a file system that distinguishes letter case; elsewhere the second write would
// replace the first file.
TEST_F(DataSetup, TheFileNamedIsTheFileRead) {
  // Two titrations whose names differ only in letter case: the one named is read; a spelling that
  // matches neither exactly is refused, naming both.
  WriteFile(dir_ / "A.DAT", "2.0E-5\n1\n1.0E-6 4.0E-7\n");
  WriteFile(dir_ / "A.dat", "4.0E-5\n1\n1.0E-6 4.0E-7\n");
  // The totals differ by a factor of two, so ν is 0.05 for one file and 0.025 for the other, and
  // the data copy reveals which was read.
  const Extended nuOfUpper = 1.0E-6L / 2.0E-5L, nuOfLower = 1.0E-6L / 4.0E-5L;
  struct Case {
    const char* given;
    Extended nu;
  };
  for (const Case& c : {Case{"A.DAT", nuOfUpper}, Case{"A.dat", nuOfLower}}) {
    RunRequest request;
    // SplitDataFileName is given the full name, extension included, so an exact spelling can
    // choose between the two files. Both runs write to A.DXY, which is therefore read inside the
    // loop.
    request.files = SplitDataFileName(dir_ / c.given);
    request.methods.fill(false);
    ASSERT_EQ(RunSequence(request, DefaultSettings(), sink_).outcome, RunOutcome::Finished) << c.given;
    EXPECT_EQ(ReadExtendedRecords(dir_ / "A.DXY")[1], c.nu) << c.given;
  }

  sink_.messages.clear();
  // The copy left by the loop has to go first, or its presence would spoil the check below that
  // the refused run wrote none.
  std::filesystem::remove(dir_ / "A.DXY");
  RunRequest request;
  request.files = SplitDataFileName(dir_ / "a.Dat");
  request.methods.fill(false);
  EXPECT_EQ(RunSequence(request, DefaultSettings(), sink_).outcome, RunOutcome::SetupFailed);
  EXPECT_EQ(sink_.messages, std::vector<std::string>{kDataFileErrorMessage});
  const std::string folder = dir_.path() + "/";
  EXPECT_EQ(sink_.details.back(), "no file " + folder + "a.Dat, and 2 files whose names differ from it only in "
                                  "letter case: " + folder + "A.DAT " + folder + "A.dat");
  EXPECT_FALSE(testing::FileExists(dir_ / "a.DXY"));
  EXPECT_FALSE(testing::FileExists(dir_ / "A.DXY"));

  // With one of them gone, the other is found whatever the spelling.
  std::filesystem::remove(dir_ / "A.dat");
  request.files = SplitDataFileName(dir_ / "a.dat");
  ASSERT_EQ(RunSequence(request, DefaultSettings(), sink_).outcome, RunOutcome::Finished);
  // The outputs take the spelling of the request, not of the file found: A.DAT is read and a.DXY
  // is written.
  EXPECT_EQ(ReadExtendedRecords(dir_ / "a.DXY")[1], nuOfUpper);
}

TEST_F(DataSetup, MissingFileAndDetailApart) {
  RunRequest request;
  request.files = FilesIn(dir_, "absent");
  EXPECT_EQ(RunSequence(request, DefaultSettings(), sink_).outcome, RunOutcome::SetupFailed);
  EXPECT_EQ(sink_.messages, std::vector<std::string>{kDataFileErrorMessage});
  EXPECT_NE(sink_.details[0].find("cannot be opened"), std::string::npos);

  // A device or a pipe in place of the data file is refused at once, not read without end.
  for (const char* base : {"zero", "pipe"}) {
    sink_.messages.clear();
    const std::string path = dir_ / (std::string(base) + ".dat");
    if (std::string(base) == "zero") {
      // Reading /dev/zero never reaches an end, and opening a pipe for reading normally waits for
      // a writer. Either would hang the test, so the kind of file must be checked before its
      // content is read.
      ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    } else {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    request.files = FilesIn(dir_, base);
    EXPECT_EQ(RunSequence(request, DefaultSettings(), sink_).outcome, RunOutcome::SetupFailed) << base;
    EXPECT_EQ(sink_.messages, std::vector<std::string>{kDataFileErrorMessage}) << base;
    EXPECT_NE(sink_.details.back().find("not a regular file"), std::string::npos) << base;
  }

  sink_.messages.clear();
  SetUpOnly("1E-5\n2\n1E-6 4E-7\n");
  EXPECT_EQ(sink_.messages, std::vector<std::string>{kDataFileErrorMessage});
  EXPECT_EQ(sink_.details.back(), "line 4, column 1: the file ends before pair 2 of 2");
}

TEST_F(DataSetup, RefusesAnUpperExtremeOutsideTheGrid) {
  WriteFile(dir_ / "titra.dat", "1E-5\n1\n1E-6 4E-7\n");
  // The grid starts at n = 1, so 0 and -3 lie below it. 32768 is one more than a 16-bit signed
  // integer holds, the type in which the candidate grid takes its upper extreme.
  for (int32_t upper : {0, -3, 32768}) {
    RunRequest request;
    request.files = FilesIn(dir_, "titra");
    request.upperExtreme = upper;
    EXPECT_EQ(RunSequence(request, DefaultSettings(), sink_).outcome, RunOutcome::Refused) << upper;
  }
  RunSettings fine = DefaultSettings();
  // Both ends of the grid are candidates, so there is one more candidate than there are steps, and
  // 65536 no longer fits in 16 bits.
  fine.UnitPartitions = 65535;  // 65535 × (2 − 1) steps would make 65536 candidates
  RunRequest request;
  request.files = FilesIn(dir_, "titra");
  request.upperExtreme = 2;
  EXPECT_EQ(RunSequence(request, fine, sink_).outcome, RunOutcome::Refused);
  // None of the four refused requests may leave even the head of a report.
  EXPECT_FALSE(testing::FileExists(dir_ / "titra.OUT"));
}

TEST_F(DataSetup, FileErrorsAbandonTheRun) {
  const std::string data = "2.0E-5\n1\n1.0E-6 4.0E-7\n";
  // A folder where the report goes.
  std::filesystem::create_directory(dir_ / "a.OUT");
  EXPECT_EQ(SetUpOnly(data, "a").outcome, RunOutcome::Abandoned);
  EXPECT_EQ(sink_.messages.back(), "File access denied");
  // A folder where the data copy goes: the abandoned run commits nothing, not even the report head.
  std::filesystem::create_directory(dir_ / "b.DXY");
  EXPECT_EQ(SetUpOnly(data, "b").outcome, RunOutcome::Abandoned);
  EXPECT_EQ(sink_.messages.back(), "File access denied");
  EXPECT_FALSE(testing::FileExists(dir_ / "b.OUT"));
  // The loop covers the messages of both abandoned runs, since the sink has not been cleared
  // between them.
  for (const auto& m : sink_.messages) EXPECT_NE(m, kFinishedMessage);
  // A report that is a link to a full disk: the link is replaced, never written through.
  ASSERT_EQ(::symlink("/dev/full", (dir_ / "c.OUT").c_str()), 0);
  EXPECT_EQ(SetUpOnly(data, "c").outcome, RunOutcome::Finished);
  EXPECT_FALSE(std::filesystem::is_symlink(dir_ / "c.OUT"));
}

TEST(WorkArrays, RefuseMoreThan201Values) {
  std::vector<Extended> a;
  // The argument is the last index, so 200 asks for 201 values, the same limit as for the pairs in
  // a data file; 201 would ask for one too many.
  EXPECT_TRUE(AllocateWorkArray(a, 200));
  EXPECT_EQ(a.size(), 201u);
  EXPECT_FALSE(AllocateWorkArray(a, 201));
  FreeWorkArray(a);
  EXPECT_TRUE(a.empty());
}

}  // namespace
}  // namespace orvalen
