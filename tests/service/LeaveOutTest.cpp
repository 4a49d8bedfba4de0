// Pairs left out of a data file: the new file's name and bytes, the original untouched, a run on it
// equal to a run on the kept pairs written by hand, and every refusal leaving the folder as it was.
#include <filesystem>
#include <map>

#include "results/Warnings.h"
#include "service/LeaveOut.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

// Keyed by name, so two snapshots compare equal whatever order the directory is listed in.
// Subfolders are skipped.
std::map<std::string, std::string> FolderFiles(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// The lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\n', from);
    // A last line without a line end runs to the end of the text, so "a\nb" gives "a\n" and "b".
    // Stepping past the '\n' keeps a CR LF whole and makes the loop advance each time; an empty
    // text gives no lines.
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(from, next - from));
    from = next;
  }
  return lines;
}

// Covers the two spellings of one list of pairs, the compact one for file names and the one in
// words for the note, and then the path built from the first.
TEST(LeaveOut, TheNameAndTheNoteListThePairsSortedWithRunsOfThreeAsRanges) {
  struct Case {
    std::vector<std::size_t> pairs;
    const char* list;
  };
  // Order and duplicates in the request do not matter: {5, 5, 3} gives 3+5. Two neighbours stay
  // apart as 3+4, while {5, 3, 4} closes up to 3-5.
  const Case cases[] = {{{3, 7}, "3+7"},     {{7, 3}, "3+7"},     {{3, 4}, "3+4"},  {{5, 3, 4}, "3-5"},
                        {{12}, "12"},        {{5, 5, 3}, "3+5"},  {{1, 2, 3, 4, 7, 9, 10}, "1-4+7+9+10"},
                        {{9, 10, 11, 13, 14, 15, 16}, "9-11+13-16"}};
  for (const Case& c : cases) EXPECT_EQ(PairListText(c.pairs), c.list);
  // The words group the pairs in the same way: {12, 3, 4, 5, 9} is sorted, 3 to 5 becomes a range,
  // and "and" goes before the last item.
  const std::pair<std::vector<std::size_t>, const char*> words[] = {
      {{3}, "pair 3"},
      {{7, 3}, "pairs 3 and 7"},
      {{12, 3, 4, 5, 9}, "pairs 3 to 5, 9 and 12"},
      {{4, 5}, "pairs 4 and 5"}};
  for (const auto& [pairs, text] : words) EXPECT_EQ(PairWords(pairs), text);
  // The list goes between the base name and the extension, with the folder and the extension's
  // case kept. A file that was already made this way gets a second suffix after the first.
  EXPECT_EQ(WithoutPath("data/titration.dat", {7, 3}), "data/titration-without-3+7.dat");
  EXPECT_EQ(WithoutPath("TITRA1.DAT", {2}), "TITRA1-without-2.DAT");
  EXPECT_EQ(WithoutPath("a/t-without-3.dat", {1, 2, 3}), "a/t-without-3-without-1-3.dat");
}

TEST(LeaveOut, TheNewFileKeepsTheOtherPairsAsWrittenAndNotesWhatWasLeftOut) {
  TempDir dir;
  const std::string original = dir / "titration.dat";
  WriteFile(original, ExampleText());
  const LeaveOutOutcome outcome = WriteWithout(original, {7, 3});
  ASSERT_TRUE(outcome.Made()) << outcome.error;
  EXPECT_FALSE(outcome.reused);
  EXPECT_EQ(outcome.path, dir / "titration-without-3+7.dat");
  const std::vector<std::string> lines = Lines(ExampleText());
  // The first line is kept and the second, the count, becomes 16 − 2 = 14. Pair k, numbered from
  // 1, therefore stands at lines[k + 1].
  std::string expected = lines[0] + "14\n";
  for (std::size_t pair = 1; pair <= 16; ++pair)
    if (pair != 3 && pair != 7) expected += lines[pair + 1];
  expected += "Made from titration.dat by leaving out its pairs 3 and 7 (numbered from 1).\n";
  EXPECT_EQ(ReadFile(outcome.path), expected);
  EXPECT_EQ(ReadFile(original), ExampleText());

  // Made again: the same file, reused; a file of that name with other contents is never overwritten.
  EXPECT_TRUE(WriteWithout(original, {3, 7}).reused);
  // Adds a line to the made file, so its contents no longer match what the next call would write
  // under the same name.
  WriteFile(outcome.path, expected + "a note of mine\n");
  const LeaveOutOutcome refused = WriteWithout(original, {3, 7});
  EXPECT_FALSE(refused.Made());
  EXPECT_NE(refused.error.find("titration-without-3+7.dat exists already with other contents"), std::string::npos)
      << refused.error;
  // The refusal must leave the added line in place, not just report an error.
  EXPECT_EQ(ReadFile(outcome.path), expected + "a note of mine\n");
}

TEST(LeaveOut, EveryLineKeptIsCopiedWithItsLineEndsAndTheOriginalsTail) {
  struct Case {
    const char* what;
    std::string original;
    std::vector<std::size_t> pairs;
    std::string made;
  };
  // Held without a line end, because each case expects the note to end as its own file's lines do,
  // with CR LF or LF.
  const std::string note2 = "Made from t.dat by leaving out its pair 2 (numbered from 1).";
  // In the first case only the number on the count line changes, and the words after it stay. In
  // the second, the blank line before pair 2 goes with that pair, and the last pair gains a line
  // end so that the note starts on its own line.
  const Case cases[] = {
      {"CR LF, a note after the count and after a pair",
       "1E-5\r\n4 pairs at 25 C\r\n1E-7 1E-8 first\r\n2E-7 2E-8\r\n3E-7 3E-8\r\n4E-7 4E-8\r\n",
       {2},
       "1E-5\r\n3 pairs at 25 C\r\n1E-7 1E-8 first\r\n3E-7 3E-8\r\n4E-7 4E-8\r\n" + note2 + "\r\n"},
      {"a pair across two lines, blank lines, no line end at the end",
       "1E-5\n4\n1E-7\n1E-8\n\n2E-7 2E-8\n3E-7 3E-8\n4E-7\t4E-8",
       {2},
       "1E-5\n3\n1E-7\n1E-8\n3E-7 3E-8\n4E-7\t4E-8\n" + note2 + "\n"},
      {"the lines after the pairs follow the note",
       "1E-5\n4\n1E-7 1E-8\n2E-7 2E-8\n3E-7 3E-8\n4E-7 4E-8\nmeasured on Monday\n",
       {2},
       "1E-5\n3\n1E-7 1E-8\n3E-7 3E-8\n4E-7 4E-8\n" + note2 + "\nmeasured on Monday\n"},
      {"a run of three pairs",
       "1E-5\n6\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n",
       {2, 3, 4},
       "1E-5\n3\n1 1\n5 5\n6 6\nMade from t.dat by leaving out its pairs 2 to 4 (numbered from 1).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh folder: three of them leave out pair 2 of t.dat, and a file of that
    // name left by an earlier case, with other contents, would cause a refusal.
    TempDir dir;
    WriteFile(dir / "t.dat", c.original);
    const LeaveOutOutcome outcome = WriteWithout(dir / "t.dat", c.pairs);
    ASSERT_TRUE(outcome.Made()) << outcome.error;
    EXPECT_EQ(ReadFile(outcome.path), c.made);
    EXPECT_EQ(ReadFile(dir / "t.dat"), c.original);
  }
}

TEST(LeaveOut, ARunOnTheNewFileIsARunOnTheKeptPairsByteForByte) {
  TempDir dir;
  WriteFile(dir / "titration.dat", ExampleText());
  const LeaveOutOutcome outcome = WriteWithout(dir / "titration.dat", {3, 7});
  ASSERT_TRUE(outcome.Made()) << outcome.error;
  // Both runs use the same job and base name, so a difference in their outputs can come only from
  // the contents of the data file.
  const auto run = [&] {
    BatchJob job = ExampleJob(dir, "titration-without-3+7");
    job.request.fits = "67";
    return RunJob(job, DefaultSettings(), nullptr, true);
  };
  const RunRecord made = run();
  ASSERT_EQ(made.report.outcome, RunOutcome::Finished);
  ASSERT_TRUE(made.asRead.has_value());
  // Last is the index of the final pair counted from 0, so 14 kept pairs give 13.
  EXPECT_EQ(made.asRead->Last, 13);
  // The note stands after the counted pairs and holds numbers itself; it must not be taken for
  // further pairs.
  for (const fit::Warning& w : made.analysis.warnings) EXPECT_NE(w.code, fit::kDataPairsBeyondCount) << w.text;
  // Taken now because the second run writes to the same names.
  std::map<std::string, std::string> first = FolderFiles(dir);

  // The same pairs written by hand, without the note, at the same place.
  const std::vector<std::string> lines = Lines(ExampleText());
  std::string byHand = lines[0] + "14\n";
  for (std::size_t pair = 1; pair <= 16; ++pair)
    if (pair != 3 && pair != 7) byHand += lines[pair + 1];
  WriteFile(outcome.path, byHand);
  ASSERT_EQ(run().report.outcome, RunOutcome::Finished);
  std::map<std::string, std::string> second = FolderFiles(dir);
  // The two data files differ by the note, so they are left out of the comparison. Requiring one
  // erased entry also shows that each snapshot held the file.
  ASSERT_EQ(first.erase("titration-without-3+7.dat"), 1u);
  ASSERT_EQ(second.erase("titration-without-3+7.dat"), 1u);
  // Makes sure the fits' file is among those compared, so the check below covers the results of
  // fits 6 and 7 too.
  EXPECT_EQ(first.count("titration-without-3+7.FIT"), 1u);
  EXPECT_EQ(first.size(), second.size());
  // Indexing adds an empty entry for a missing name, which is why the sizes are compared first.
  // Comparing inside EXPECT_TRUE keeps whole files out of the failure message.
  for (const auto& [name, bytes] : first) EXPECT_TRUE(second[name] == bytes) << name << " differs";
}

TEST(LeaveOut, ARefusalSaysWhyAndWritesNothing) {
  struct Case {
    std::vector<std::size_t> pairs;
    const char* says;
  };
  // The cases are no pair at all, a number past the end, a number below 1 beside a valid one, and
  // too few pairs left: 16 − 14 = 2.
  const Case cases[] = {
      {{}, "No pair to leave out is named."},
      {{17}, "titration.dat has no pair 17: its pairs are numbered 1 to 16."},
      {{0, 3}, "titration.dat has no pair 0"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       "Leaving out 14 of the 16 pairs would keep 2, and a fit needs at least 3"},
  };
  TempDir dir;
  WriteFile(dir / "titration.dat", ExampleText());
  // The snapshot that the folder must equal again at the end, after all the refusals.
  const auto before = FolderFiles(dir);
  for (const Case& c : cases) {
    const LeaveOutOutcome outcome = WriteWithout(dir / "titration.dat", c.pairs);
    EXPECT_FALSE(outcome.Made());
    EXPECT_NE(outcome.error.find(c.says), std::string::npos) << outcome.error;
  }
  // The other side of the limit: 16 − 13 = 3 pairs are just enough. This call does write a file,
  // so it is removed before the folder is compared.
  EXPECT_TRUE(WriteWithout(dir / "titration.dat", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}).Made())
      << "three pairs kept are enough";
  std::filesystem::remove(dir / "titration-without-1-13.dat");

  // A file set-up would refuse, and one that no longer holds the pairs a run read.
  WriteFile(dir / "bad.dat", "3E-5\n0\n");
  EXPECT_NE(WriteWithout(dir / "bad.dat", {1}).error.find("bad.dat cannot be read as a data file (line 2"),
            std::string::npos);
  DataSet ran;
  SetupFailure failure;
  // ReadDataFile returns false when the file was read, hence ASSERT_FALSE.
  ASSERT_FALSE(ReadDataFile(FilesIn(dir, "titration"), ran, failure));
  // Changes one value in memory and leaves the file alone, so the data handed over as the run's no
  // longer match it. Pair 3 can be left out otherwise, as the tests above do, so the refusal comes
  // from the mismatch.
  ran.X[4] *= 2.0L;
  EXPECT_NE(WriteWithout(dir / "titration.dat", {3}, &ran).error.find("has changed since the run"),
            std::string::npos);
  // The test wrote this file itself after the snapshot, so it has to go before the comparison.
  std::filesystem::remove(dir / "bad.dat");
  EXPECT_EQ(FolderFiles(dir), before);
}

}  // namespace
}  // namespace orvalen::testing
