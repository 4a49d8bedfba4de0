// The ways a commit can put its staged files on the disk, timed on the disk of a given folder: for one
// run's files and for those of a batch's runs committing at once, each way's median over repeated rounds,
// the ways taking turns so that all see the disk alike. Each round writes new files of a run's sizes, as a
// commit finds them. orvalen-fit flushes as "a set of waiting threads" does (platform/FlushSet).
//
// usage: orvalen-flush-choices FOLDER [RUNS [ROUNDS]]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef ORVALEN_HAVE_URING
#include <liburing.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Files = std::vector<std::string>;

// The sizes of the files of a default run of 201 points, in bytes.
constexpr size_t kRunFiles[] = {14000, 2600, 130, 2, 15000, 500, 10000, 500, 120, 2, 160, 9000, 1400};

// Flushing acts on the file, not on the descriptor that wrote it, so a fresh read-only descriptor
// is enough for what WriteRuns wrote and closed.
int OpenForFlush(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

// Each flush ends before the next file is opened, so the waits add up: one run's 13 files cost 13
// waits. The threaded ways pass a single path.
void EachInTurn(const Files& files, bool dataOnly) {
  for (const std::string& path : files) {
    const int fd = OpenForFlush(path);
    dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    ::close(fd);
  }
}

// The threads hold references into `files`, so they are joined before returning. Starting them
// counts in the measured time, a cost that WaitingThreads pays beforehand.
void ThreadEach(const Files& files) {
  std::vector<std::thread> threads;
  for (const std::string& path : files) threads.emplace_back([&path] { EachInTurn({path}, true); });
  for (std::thread& t : threads) t.join();
}

// Threads started once, waiting for the next set of files.
class WaitingThreads {
 public:
  explicit WaitingThreads(unsigned count) {
    // The threads start in the body, once every member exists: threads_ is declared before the
    // mutex and the conditions that Work uses at once.
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~WaitingThreads() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  // For one caller at a time, since the round's state is shared. It returns when left_, the files
  // not yet flushed, reaches 0; an empty set returns at once.
  void Flush(const Files& files) {
    std::unique_lock<std::mutex> lock(mutex_);
    files_ = &files;
    next_ = 0;
    left_ = files.size();
    ++round_;
    wake_.notify_all();
    done_.wait(lock, [this] { return left_ == 0; });
  }

 private:
  void Work() {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // The round number, not the notification, announces work: a thread that was busy or not yet
      // waiting when Flush notified still finds round_ different from `seen` and does not sleep.
      wake_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
      while (next_ < files_->size()) {
        const std::string& path = (*files_)[next_++];
        // The lock is dropped while flushing; held, it would let only one file at a time reach the
        // disk. next_ has already moved on, so no other thread takes this file.
        lock.unlock();
        EachInTurn({path}, true);
        lock.lock();
        if (--left_ == 0) done_.notify_all();
      }
    }
  }
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const Files* files_ = nullptr;
  size_t next_ = 0, left_ = 0;
  unsigned round_ = 0;
  bool stop_ = false;
};

// Write-back is started on all files before any wait, so the disk can work on them together. The
// fdatasync is still needed: sync_file_range writes no metadata, such as a new file's size.
void WriteBackThenWait(const Files& files) {
  std::vector<int> fds;
  for (const std::string& path : files) {
    fds.push_back(OpenForFlush(path));
    ::sync_file_range(fds.back(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  for (int fd : fds) {
    ::fdatasync(fd);
    ::close(fd);
  }
}

#ifdef ORVALEN_HAVE_URING
void Ring(const Files& files) {
  io_uring ring;
  if (io_uring_queue_init(256, &ring, 0) != 0) return;
  std::vector<int> fds;
  for (const std::string& path : files) fds.push_back(OpenForFlush(path));
  size_t submitted = 0, completed = 0;
  while (completed < fds.size()) {
    // A full queue of 256 entries makes io_uring_get_sqe return null, and the rest wait for the
    // next pass, after the submit has made room. With 23 runs, 299 files, the first pass queues
    // 256 and the second 43.
    for (io_uring_sqe* sqe; submitted < fds.size() && (sqe = io_uring_get_sqe(&ring)) != nullptr; ++submitted)
      io_uring_prep_fsync(sqe, fds[submitted], IORING_FSYNC_DATASYNC);
    io_uring_submit(&ring);
    io_uring_cqe* cqe;
    if (io_uring_wait_cqe(&ring, &cqe) != 0) break;
    io_uring_cqe_seen(&ring, cqe);
    ++completed;
  }
  for (int fd : fds) ::close(fd);
  io_uring_queue_exit(&ring);
}
#endif

void WholeFileSystem(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ::syncfs(fd);
  ::close(fd);
}

Files WriteRuns(const std::string& folder, int runs, int round) {
  Files files;
  for (int r = 0; r < runs; ++r) {
    const std::string dir = folder + "/r" + std::to_string(round) + "-" + std::to_string(r);
    ::mkdir(dir.c_str(), 0700);
    int k = 0;
    for (size_t size : kRunFiles) {
      files.push_back(dir + "/f" + std::to_string(k++));
      const std::string bytes(size, 'x');
      const int fd = ::open(files.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("write");
      ::close(fd);
    }
  }
  return files;
}

void RemoveRuns(const Files& files) {
  for (const std::string& path : files) ::unlink(path.c_str());
  // Steps from the first file of one run to that of the next, as WriteRuns lists them: indexes 0
  // and 13 for two runs. rmdir needs the files gone first.
  for (size_t i = 0; i < files.size(); i += std::size(kRunFiles))
    ::rmdir(files[i].substr(0, files[i].rfind('/')).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: orvalen-flush-choices FOLDER [RUNS [ROUNDS]]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int runs = argc > 2 ? std::stoi(argv[2]) : 1;
  const int rounds = argc > 3 ? std::stoi(argv[3]) : 21;
  WaitingThreads waiting(32);
  struct Way {
    const char* name;
    std::function<void(const Files&)> flush;
  };
  std::vector<Way> ways = {
      {"fsync each in turn", [](const Files& f) { EachInTurn(f, false); }},
      {"fdatasync each in turn", [](const Files& f) { EachInTurn(f, true); }},
      {"a thread started for each file", ThreadEach},
      {"a set of 32 waiting threads", [&](const Files& f) { waiting.Flush(f); }},
      {"sync_file_range on all, then fdatasync each", WriteBackThenWait},
#ifdef ORVALEN_HAVE_URING
      {"io_uring, every fdatasync at once", Ring},
#endif
      {"syncfs (every file of the file system)", [&](const Files&) { WholeFileSystem(folder); }},
  };
  std::vector<std::vector<double>> ms(ways.size());
  for (int round = 0; round < rounds; ++round) {
    for (size_t w = 0; w < ways.size(); ++w) {
      // Round 2 with way 3 gives 203, so folder names stay distinct for up to 100 ways. Writing
      // and removing the files stay outside the timed span.
      const Files files = WriteRuns(folder, runs, round * 100 + static_cast<int>(w));
      const auto start = std::chrono::steady_clock::now();
      ways[w].flush(files);
      ms[w].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      RemoveRuns(files);
    }
  }
  std::printf("Flushing the %zu files of %d run(s), median of %d rounds:\n", std::size(kRunFiles) * runs, runs, rounds);
  for (size_t w = 0; w < ways.size(); ++w) {
    std::sort(ms[w].begin(), ms[w].end());
    // With 21 rounds this is index 10, the eleventh of the sorted times. An even number of rounds
    // gives the upper of the two middle values.
    std::printf("  %-46s %8.2f ms\n", ways[w].name, ms[w][ms[w].size() / 2]);
  }
  return 0;
}
