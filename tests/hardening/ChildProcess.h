#pragma once
// The real programs as child processes of a test: run in a folder, with their output kept, under limits
// or a preloaded library set up just before they start.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RunSettings.h"
#include "platform/RunStaging.h"
#include "service/RunSequence.h"
#include "support/TestSupport.h"

namespace orvalen::testing {

// What a folder holds: the bytes of each file, and a marker for each folder, pipe or link.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      out[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      out[name] = "folder";
    } else if (entry.is_fifo()) {
      out[name] = "pipe";
    } else {
      out[name] = ReadFile(entry.path().string());
    }
  }
  return out;
}

struct Exit {
  int code = -1;    // the exit status, or 128 + the signal that ended the child
  std::string out;  // standard output
  std::string err;  // standard error
};

// A real child process running one of the programs in a folder, its output kept in files elsewhere.
// `prepare` runs in the child just before the program starts (limits, environment).
class Child {
 public:
  Child(const std::string& folder, std::vector<std::string> argv, const std::function<void()>& prepare = nullptr) {
    out_ = logs_ / "out";
    err_ = logs_ / "err";
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(folder.c_str()) != 0) std::_Exit(120);
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) std::_Exit(121);
      // Only the three standard streams, whatever the test runner left open: a limit of open files
      // then means the same under any runner.
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      if (prepare) prepare();
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      std::_Exit(122);
    }
  }
  pid_t pid() const { return pid_; }
  Exit Wait() {
    int status = 0;
    Exit e;
    if (::waitpid(pid_, &status, 0) == pid_)
      e.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    e.out = ReadFile(out_);
    e.err = ReadFile(err_);
    return e;
  }

 private:
  TempDir logs_;
  std::string out_, err_;
  pid_t pid_ = -1;
};

inline Exit RunIn(const std::string& folder, const std::vector<std::string>& argv,
                  const std::function<void()>& prepare = nullptr) {
  return Child(folder, argv, prepare).Wait();
}

// In the child: preloads the test's call-logging library (shim/CallLog.cpp). A sanitizer build wants its
// runtime first; the library wraps nothing the runtime needs, so that check is turned off.
inline void PreloadCallLog() {
  ::setenv("LD_PRELOAD", ORVALEN_CALL_LOG_SHIM, 1);
  const char* options = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", ((options != nullptr ? std::string(options) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
}

inline std::vector<std::string> Fit(std::vector<std::string> args) {
  args.insert(args.begin(), ORVALEN_FIT_BINARY);
  return args;
}

// Waits (without a time limit of its own: ctest's ends a test that hangs) until a path exists.
inline bool AppearsSoon(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(path))
    if (std::chrono::steady_clock::now() > deadline) return false;
    else std::this_thread::yield();
  return true;
}

// A folder with the reference titration and the results of an earlier run (seed 1).
struct ResultFolder {
  TempDir dir;
  RunFiles files = FilesIn(dir, "ref1");
  ResultFolder() {
    WriteFile(dir / "ref1.dat", ReadFile(std::string(ORVALEN_REFERENCE_DIR) + "/ref1.dat"));
    const Exit first = RunIn(dir.path(), Fit({"--seed", "1", "ref1.dat"}));
    EXPECT_EQ(first.code, 0) << first.err;
  }
  std::string operator/(const std::string& name) const { return dir / name; }
  std::map<std::string, std::string> Files() const { return Snapshot(dir.path()); }
};

// Where a run in a child process is stopped, as a kill would stop it: exit status 7.
template <size_t renames>
void StopAfterRenames(CommitStep step, size_t renamed) {
  if (step == CommitStep::Renamed && renamed == renames) std::_Exit(7);
}
inline void StopBeforeTheList(CommitStep step, size_t) {
  if (step == CommitStep::FilesSynced) std::_Exit(7);
}

// Runs `request` in a child process whose commit `stop` ends part-way; returns the child's wait status,
// or -1 when it could not be waited for.
inline int RunStoppedInChild(const RunRequest& request, CommitObserver stop) {
  const pid_t child = ::fork();
  if (child == 0) {
    SetCommitObserver(stop);
    RecordingSink quiet;
    RunSequence(request, DefaultSettings(), quiet);
    std::_Exit(0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace orvalen::testing
