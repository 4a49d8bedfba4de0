#include "service/Batch.h"

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (!entry.path().filename().string().ends_with(".lock")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A second titration, made from the model with n = 2 and rounded to six digits.
std::string SecondTitration() {
  std::vector<Extended> nus;
  for (int i = 1; i <= 12; ++i) nus.push_back(0.03L * i);
  return DataFileText(3e-5L, ModelPairs(3e-5L, 1.5e5L, 2.0L, nus), 6);
}

TEST(RunBatch, ParallelRunsWriteWhatSingleRunsWriteAndABadFileSpoilsNothing) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a", ExampleText()}, {"bad", "1E-5\r\n0\r\n"}, {"b", SecondTitration()}};
  std::vector<BatchJob> jobs;
  for (const auto& [base, text] : files) {
    WriteFile(dir / (base + ".dat"), text);
    jobs.push_back(ExampleJob(dir, base, 99));
  }

  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> reported(jobs.size(), 0);
  const std::vector<RunRecord> records =
      RunBatch(jobs, DefaultSettings(), 3, true, [&](size_t i, const RunRecord& record) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(record.dataFile, jobs[i].dataFile);
        ++reported[i];
      });
  EXPECT_EQ(reported, (std::vector<int>{1, 1, 1}));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(ExitStatusOf(records[0]), 0);
  EXPECT_EQ(ExitStatusOf(records[1]), 1);
  EXPECT_EQ(ExitStatusOf(records[2]), 0);
  EXPECT_EQ(records[1].report.outcome, RunOutcome::SetupFailed);
  ASSERT_FALSE(records[1].messages.empty());
  EXPECT_EQ(records[1].messages.back().text, kDataFileErrorMessage);
  for (size_t i : {0, 2}) {
    ASSERT_EQ(records[i].messages.size(), 1u);
    EXPECT_EQ(records[i].messages[0].text, kFinishedMessage);
    EXPECT_TRUE(records[i].results) << records[i].readError;
  }

  // The same files run one at a time, in the same folder (the report names its data file), write the
  // same bytes.
  std::map<std::string, std::string> parallel;
  for (const std::string& name : Names(dir)) parallel[name] = ReadFile(dir / name);
  for (const auto& [name, bytes] : parallel)
    if (name.size() < 4 || name.substr(name.size() - 4) != ".dat") std::filesystem::remove(dir / name);
  for (const BatchJob& job : jobs) RunJob(job, DefaultSettings(), nullptr, false);
  const std::vector<std::string> names = Names(dir);
  EXPECT_EQ(names.size(), 3u + 2u * 12u);  // three data files, twelve files of each good run
  ASSERT_EQ(names.size(), parallel.size());
  for (const std::string& name : names) EXPECT_EQ(ReadFile(dir / name), parallel[name]) << name;
}

// A batch that keeps no results lets each record go once it is reported: what it holds at its end does
// not grow with the number of files, one at a time or side by side.
TEST(RunBatch, WithoutKeptResultsNoRecordIsHeld) {
  TempDir dir;
  constexpr size_t kFiles = 3000;
  std::vector<BatchJob> jobs;
  for (size_t i = 0; i < kFiles; ++i) jobs.push_back(ExampleJob(dir, "missing" + std::to_string(i), 1));
  for (unsigned parallel : {1u, 4u}) {
    SCOPED_TRACE("-j " + std::to_string(parallel));
    const size_t before = ::mallinfo2().uordblks;
    size_t seen = 0;
    const std::vector<RunRecord> records =
        RunBatch(jobs, DefaultSettings(), parallel, true, [&](size_t, const RunRecord& record) {
          EXPECT_EQ(record.report.outcome, RunOutcome::SetupFailed);
          ++seen;
        }, false);
    EXPECT_EQ(seen, kFiles);
    EXPECT_TRUE(records.empty());
    // A few bytes a file are allowed; a record a file (well over a kilobyte each) is not.
    const size_t after = ::mallinfo2().uordblks;
    EXPECT_LT(after - std::min(after, before), kFiles * 64);
  }
}

TEST(FindSharedRunFiles, SameFolderAndBaseNameWithoutRegardToCase) {
  TempDir dir;
  std::filesystem::create_directory(dir / "x");
  const std::string d = dir.path();
  struct Case {
    std::vector<std::string> files;
    bool shared;
  };
  const Case kCases[] = {
      {{d + "/x/a.dat", d + "/x/b.dat"}, false},
      {{d + "/x/a.dat", d + "/a.dat"}, false},
      {{d + "/x/a.dat", d + "/x/A.DAT"}, true},
      {{d + "/x/a.dat", d + "/x/../x/a.dat"}, true},
      {{d + "/x/a.dat", d + "//x/./a.dat"}, true},
      {{d + "/b.dat", d + "/x/a.dat", d + "/x/c.dat", d + "/B.dat"}, true},
  };
  for (const Case& c : kCases) EXPECT_EQ(!FindSharedRunFiles(c.files).empty(), c.shared) << c.files[1];
  // Of several sharing pairs, the one named is the first file that shares with a later one, and the first
  // later one it shares with.
  EXPECT_EQ(FindSharedRunFiles({d + "/x/a.dat", d + "/x/b.dat", d + "/x/B.dat", d + "/x/A.dat", d + "/x/a.DAT"}),
            d + "/x/a.dat and " + d + "/x/A.dat would write the same result files");
}

}  // namespace
}  // namespace orvalen::testing
