// A seeded run writes the same files whatever the number of threads it computes on, and a batch writes
// the same files whatever the number of runs side by side.
#include <filesystem>
#include <map>

#include "support/ExampleRun.h"
#include "platform/ThreadPool.h"

namespace orvalen::testing {
namespace {

std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename()] = ReadFile(entry.path());
  return files;
}

// The example titration; 201 points from the model with scatter (many candidates, each excluding points
// of its own); one on which every method finds nothing (two points); and one that set-up refuses.
void WriteTitrations(const TempDir& dir) {
  WriteFile(dir / "ex.dat", ExampleText());
  std::vector<Extended> nus;
  for (int i = 0; i < 201; ++i) nus.push_back(0.01L + 0.3L * i / 200);
  auto pairs = ModelPairs(4E-5L, 1E5L, 3.0L, nus);
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i].second *= 1.0L + 0.02L * ((i * 7919) % 13 - 6) / 6;
  WriteFile(dir / "big.dat", DataFileText(4E-5L, pairs, 10));
  WriteFile(dir / "two.dat", "1E-5\r\n2\r\n1E-6 4E-7\r\n2E-6 5E-7\r\n");
  WriteFile(dir / "bad.dat", "1E-5\r\n0\r\n");
}

const char* const kBases[] = {"ex", "big", "two", "bad"};

TEST(ThreadCount, SeededRunsWriteTheSameFilesOnAnyNumberOfThreads) {
  TempDir dir;
  WriteTitrations(dir);
  std::map<std::string, std::string> first;
  std::vector<std::vector<std::string>> firstMessages;
  for (unsigned threads : {1u, 2u, 3u, 15u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ThreadPool pool(threads);
    std::vector<std::vector<std::string>> messages;
    for (const char* base : kBases) {
      BatchJob job = ExampleJob(dir, base, 4242);
      job.request.pool = &pool;
      RecordingSink sink;
      RunSequence(job.request, DefaultSettings(), sink);
      messages.push_back(sink.messages);
    }
    const auto files = Snapshot(dir);
    if (first.empty()) {
      first = files;
      firstMessages = messages;
      EXPECT_EQ(firstMessages[2].size(), 6u) << "the two-point run should fail every method";
      continue;
    }
    EXPECT_EQ(messages, firstMessages);
    ASSERT_EQ(files.size(), first.size());
    for (const auto& [name, content] : first) EXPECT_TRUE(files.at(name) == content) << name << " differs";
  }

  // A batch, one run at a time or several side by side, writes the same files again.
  for (unsigned parallel : {1u, 3u, 15u}) {
    SCOPED_TRACE("-j " + std::to_string(parallel));
    std::vector<BatchJob> jobs;
    for (const char* base : kBases) jobs.push_back(ExampleJob(dir, base, 4242));
    const auto records = RunBatch(jobs, DefaultSettings(), parallel, false, [](size_t, const RunRecord&) {});
    for (size_t i = 0; i < records.size(); ++i) {
      std::vector<std::string> texts;
      for (const ShownMessage& m : records[i].messages) texts.push_back(m.text);
      EXPECT_EQ(texts, firstMessages[i]) << kBases[i];
    }
    const auto files = Snapshot(dir);
    ASSERT_EQ(files.size(), first.size());
    for (const auto& [name, content] : first) EXPECT_TRUE(files.at(name) == content) << name << " differs";
  }
}

}  // namespace
}  // namespace orvalen::testing
