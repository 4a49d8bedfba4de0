// The process's thread pool: every index once, nested calls, the limit, the error of the lowest index, and
// a process that cannot start threads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ThreadPool.h"

namespace orvalen {
namespace {

TEST(ThreadPool, EveryIndexOnceNestedAndWithinTheLimit) {
  ThreadPool pool(6);
  for (unsigned limit : {0u, 1u, 2u, 5u}) {
    std::vector<std::atomic<int>> seen(40 * 25);
    std::atomic<int> inside{0}, most{0};
    pool.ParallelFor(40, limit, [&](size_t i) {
      const int now = ++inside;
      for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
      }
      // A nested call from inside a call, on the same pool.
      pool.ParallelFor(25, 0, [&](size_t j) { ++seen[i * 25 + j]; });
      --inside;
    });
    for (const auto& s : seen) ASSERT_EQ(s.load(), 1) << "limit " << limit;
    EXPECT_LE(most.load(), static_cast<int>(limit == 0 ? 6 : limit)) << "limit " << limit;
  }
  EXPECT_LE(pool.Workers(), 6u);
  pool.ParallelFor(0, 0, [](size_t) { FAIL() << "no index to call"; });
}

TEST(ThreadPool, RethrowsTheErrorOfTheLowestIndex) {
  // Whichever thread throws first, an index is taken only after every lower one, so 37 always throws.
  ThreadPool pool(4);
  for (int trial = 0; trial < 50; ++trial) {
    try {
      pool.ParallelFor(200, 0, [&](size_t i) {
        if (i == 37 || i == 38 || i == 150) throw std::runtime_error(std::to_string(i));
      });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      ASSERT_STREQ(error.what(), "37");
    }
  }
}

TEST(ThreadPool, StartedGroupRunsEveryIndexWithoutTheCaller) {
  ThreadPool pool(3);
  std::vector<std::atomic<int>> seen(100);
  auto group = pool.Start(100, 2, [&](size_t i) { ++seen[i]; });
  ASSERT_NE(group, nullptr);
  group->Wait();
  for (const auto& s : seen) EXPECT_EQ(s.load(), 1);
  EXPECT_GE(AvailableCores(), 1u);
}

// Address space for the process as it is and a little more: no thread stack fits.
void LimitAddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string line;
  unsigned long kilobytes = 0;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) kilobytes = std::stoul(line.substr(7));
  const rlim_t bytes = static_cast<rlim_t>(kilobytes + 4096) * 1024;
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_AS, &limit);
}

TEST(ThreadPool, WithoutThreadsTheCallerDoesTheWork) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        LimitAddressSpace();
        ThreadPool pool(8);
        std::vector<int> seen(50, 0);
        pool.ParallelFor(50, 0, [&](size_t i) { ++seen[i]; });
        const bool noGroup = pool.Start(10, 0, [](size_t) {}) == nullptr;
        bool all = true;
        for (int s : seen) all = all && s == 1;
        std::_Exit(all && noGroup && pool.Workers() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A child made by fork() after the process's pool, and a pool of its own, have worked: the parent's
// workers are not there, and a group started in the child must not wait for them.
TEST(ThreadPool, AForkedChildWorksWithAPoolOfItsOwn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator wedges threads started in a forked child";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer's allocator wedges threads started in a forked child";
#endif
#endif
  ThreadPool& pool = ThreadPool::Process();
  if (pool.Size() < 2) GTEST_SKIP() << "one core: the pool starts no worker";
  auto warm = pool.Start(pool.Size() * 4, 0, [](size_t) {});
  ASSERT_NE(warm, nullptr);
  warm->Wait();
  ASSERT_GT(pool.Workers(), 0u);
  ThreadPool own(3);
  auto warmOwn = own.Start(12, 0, [](size_t) {});
  ASSERT_NE(warmOwn, nullptr);
  warmOwn->Wait();
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<std::atomic<int>> seen(64);
    auto group = ThreadPool::Process().Start(seen.size(), 0, [&](size_t i) { ++seen[i]; });
    if (group) group->Wait();
    pool.ParallelFor(seen.size(), 0, [&](size_t i) { ++seen[i]; });
    auto ownGroup = own.Start(seen.size(), 0, [&](size_t i) { ++seen[i]; });
    if (!ownGroup) std::_Exit(2);
    ownGroup->Wait();
    bool twice = true;
    for (const auto& s : seen) twice = twice && s.load() == (group ? 3 : 2);
    std::_Exit(twice ? 0 : 1);
  }
  int status = 0;
  pid_t ended = 0;
  for (int tenth = 0; tenth < 100 && ended == 0; ++tenth) {
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) ::usleep(100000);
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the child waited for workers it does not have";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace orvalen
