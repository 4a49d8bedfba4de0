#include "platform/FlushSet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "support/TestSupport.h"

namespace orvalen {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Each item answers for itself, in the caller's order, whatever else is in the call.
TEST(FlushAll, EachItemGetsItsOwnOutcome) {
  TempDir dir;
  WriteFile(dir / "a.OUT", "data");
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("a.OUT", (dir / "link.OUT").c_str()), 0);
  struct Case {
    FlushItem item;
    int error;
  };
  const Case cases[] = {
      {{dir / "a.OUT", false}, 0},
      {{dir.path(), true}, 0},
      {{dir / "missing.OUT", false}, ENOENT},
      {{dir / "link.OUT", false}, ELOOP},  // never followed
      {{dir / "a.OUT", true}, ENOTDIR},    // a file is no folder
      {{dir / "sub", true}, 0},
      {{dir / "a.OUT", false}, 0},         // named twice
  };
  std::vector<FlushItem> items;
  for (const Case& c : cases) items.push_back(c.item);
  const std::vector<int> errors = FlushAll(items);
  ASSERT_EQ(errors.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(errors[i], cases[i].error) << items[i].path;
  EXPECT_TRUE(FlushAll({}).empty());
}

// Callers at the same moment share rounds (and a folder they all name), yet each gets back the outcome
// of its own items and none waits for ever.
TEST(FlushAll, CallersAtOnceGetTheirOwnOutcomes) {
  TempDir dir;
  constexpr int kCallers = 24, kCalls = 20;
  for (int t = 0; t < kCallers; ++t) WriteFile(dir / ("f" + std::to_string(t)), "x");
  std::vector<int> wrong(kCallers, 0);
  std::vector<std::thread> callers;
  for (int t = 0; t < kCallers; ++t) {
    callers.emplace_back([&, t] {
      // Odd callers name a file that is not there, first or last.
      const std::string mine = dir / ("f" + std::to_string(t));
      const std::string missing = dir / ("none" + std::to_string(t));
      for (int call = 0; call < kCalls; ++call) {
        const bool missingFirst = call % 2 == 0;
        std::vector<FlushItem> items{{mine, false}, {dir.path(), true}};
        if (t % 2 == 1) items.insert(missingFirst ? items.begin() : items.end(), {missing, false});
        const std::vector<int> errors = FlushAll(items);
        for (size_t i = 0; i < items.size(); ++i)
          if (errors.at(i) != (items[i].path == missing ? ENOENT : 0)) ++wrong[t];
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (int t = 0; t < kCallers; ++t) EXPECT_EQ(wrong[t], 0) << "caller " << t;
}

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Whatever lies at a replaced name, holding it neither hangs (a pipe), nor follows a link, nor leaves a
// descriptor open once released, so that a long batch of commits cannot run out of them.
TEST(ReplacedFiles, HoldsOnlyPlainFilesAndReleasesEveryOne) {
  TempDir dir;
  WriteFile(dir / "a.OUT", "old");
  WriteFile(dir / "b.OUT", "old");
  ASSERT_EQ(::mkfifo((dir / "pipe.OUT").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("a.OUT", (dir / "link.OUT").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder.OUT").c_str(), 0700), 0);
  const size_t before = OpenDescriptors();
  {
    ReplacedFiles replaced;
    for (const char* name : {"a.OUT", "pipe.OUT", "link.OUT", "folder.OUT", "missing.OUT", "b.OUT"})
      replaced.Hold(dir / name);
    EXPECT_EQ(OpenDescriptors(), before + 2);  // a.OUT and b.OUT
    WriteFile(dir / "new", "new");
    ASSERT_EQ(::rename((dir / "new").c_str(), (dir / "a.OUT").c_str()), 0);
    replaced.Release();
    EXPECT_EQ(OpenDescriptors(), before);
    replaced.Hold(dir / "b.OUT");
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(testing::ReadFile(dir / "a.OUT"), "new");
}

}  // namespace
}  // namespace orvalen
