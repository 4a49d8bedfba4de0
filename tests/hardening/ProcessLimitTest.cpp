// The limits a user or a batch system sets on a process (ulimit -f, -n, -v) are failed writes and
// failed allocations told in plain words: never a silent end by a signal or a crash, nothing of a run
// left half-made, and no staging folder or temporary file left behind.
#include <sys/resource.h>

#include <new>

#include "ChildProcess.h"
#include "outputs/JsonDocument.h"

namespace orvalen::testing {
namespace {

namespace fs = std::filesystem;

#ifdef ORVALEN_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Every hidden file but the lock: a staging folder or a temporary file left behind.
std::vector<std::string> LeftBehind(const std::map<std::string, std::string>& files) {
  std::vector<std::string> left;
  for (const auto& [name, content] : files)
    if (name[0] == '.' && name != ".ref1.lock") left.push_back(name);
  return left;
}

TEST(ProcessLimits, ALimitIsAFailedWriteToldAsSuch) {
  struct Case {
    std::string what;
    int resource;
    rlim_t limit;
    std::vector<std::string> args;
    int exit;
    std::string says;       // on standard output or standard error
    bool committed;         // the run's files are the new ones (else the earlier ones)
  };
  const Case cases[] = {
      {"a file-size limit below the report", RLIMIT_FSIZE, 8 * 1024, {"--seed", "2", "ref1.dat"}, 1, "Disk full", false},
      {"a file-size limit below a table", RLIMIT_FSIZE, 12 * 1024, {"--seed", "2", "--curves", "c.csv", "ref1.dat"}, 1,
       "--curves: c.csv: Disk full", true},
      {"four open files", RLIMIT_NOFILE, 4, {"--seed", "2", "ref1.dat"}, 1, "Too many open files", false},
      {"four open files in a batch", RLIMIT_NOFILE, 4, {"--seed", "2", "-j", "4", "ref1.dat", "other.dat"}, 1,
       "ref1.dat: Too many open files", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sanitizers' runtimes fail on their own at four open files.
    if (kSanitized && c.resource == RLIMIT_NOFILE) continue;
    ResultFolder folder;
    WriteFile(folder / "other.dat", ReadFile(folder / "ref1.dat"));
    const auto before = folder.Files();
    TempDir elsewhere;
    WriteFile(elsewhere / "ref1.dat", ReadFile(folder / "ref1.dat"));
    ASSERT_EQ(RunIn(elsewhere.path(), Fit({"--seed", "2", "ref1.dat"})).code, 0);
    const auto newer = Snapshot(elsewhere.path());

    const Exit e = RunIn(folder.dir.path(), Fit(c.args), [&] {
      const rlimit limit{c.limit, c.limit};
      if (::setrlimit(c.resource, &limit) != 0) std::_Exit(123);
    });
    EXPECT_EQ(e.code, c.exit) << e.out << e.err;
    EXPECT_NE((e.out + e.err).find(c.says), std::string::npos) << e.out << e.err;
    const auto after = folder.Files();
    EXPECT_EQ(LeftBehind(after), std::vector<std::string>{});
    for (const auto& [name, content] : newer)
      if (name[0] != '.') EXPECT_EQ(after.at(name), c.committed ? content : before.at(name)) << name;
  }
}

// The JSON document of a run far larger than what the process may still allocate: "Out of memory", where
// the writer's buffer went on through a null pointer.
TEST(ProcessLimits, TheJsonWriterRunsOutOfMemoryWithoutACrash) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' allocator ends the process when memory runs out";
  const pid_t child = ::fork();
  if (child == 0) {
    RunRecord record;
    record.dataFile = std::string(16 << 20, 'a');
    rlimit limit{};
    // The address space in use now, and 48 MB more: room for copies of the name, not for the 96 MB the
    // writer reserves to escape it.
    const std::string status = ReadFile("/proc/self/status");
    const size_t at = status.find("VmSize:");
    const rlim_t used = std::strtoull(status.c_str() + at + 7, nullptr, 10) * 1024;
    limit.rlim_cur = limit.rlim_max = used + (48 << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    try {
      RunsJson({record}, DefaultSettings(), "1");
    } catch (const std::bad_alloc&) {
      std::_Exit(0);
    }
    std::_Exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace orvalen::testing
