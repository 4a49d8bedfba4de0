#include "platform/FlushSet.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "platform/ThreadPool.h"

namespace orvalen {
namespace {

// A flush waits on the disk, not on a core, so the flushes have threads of their own rather than the
// process's pool, which is sized for computing. Enough to keep a round's flushes in flight together: the
// file system then writes them in one journal commit instead of one commit each.
constexpr unsigned kFlushThreads = 32;

ThreadPool& Flushers() {
  static ThreadPool pool(kFlushThreads);
  return pool;
}

int FlushOne(const FlushItem& item) {
  const int flags = (item.folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW;
  int fd;
  do {
    fd = ::open(item.path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // A new file's size and blocks are what reading it back needs, and fdatasync writes them with the data.
  const int result = item.folder ? ::fsync(fd) : ::fdatasync(fd);
  const int error = (result == 0 || errno == EINVAL || errno == EROFS) ? 0 : errno;
  ::close(fd);
  return error;
}

// A file system kept in memory, where a flush writes nothing and returns at once: handing it to a flush
// thread would cost more than the flush, and on a machine whose cores are all computing that thread may
// wait long for one.
bool InMemory(const std::string& path) {
  struct statfs fs{};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

bool InMemory(int fd) {
  struct statfs fs{};
  if (::fstatfs(fd, &fs) != 0) return false;
  return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

// One caller's items, waiting for a round.
struct Request {
  const std::vector<FlushItem>* items;
  std::vector<int> errors;
  bool done = false;
};

std::mutex roundMutex;
std::condition_variable roundEnded;
std::vector<Request*> waiting;  // under roundMutex
bool flushing = false;          // a round is under way, under roundMutex

// An item's key in a round: its path, and whether it is flushed as a folder.
std::string KeyOf(const FlushItem& item) { return item.path + (item.folder ? '\0' : '\1'); }

// Flushes every item of the requests, each path once, all at the same time.
void FlushRound(const std::vector<Request*>& round) {
  std::vector<const FlushItem*> unique;
  std::unordered_map<std::string, size_t> index;
  for (Request* request : round)
    for (const FlushItem& item : *request->items)
      if (index.try_emplace(KeyOf(item), unique.size()).second) unique.push_back(&item);
  std::vector<int> errors(unique.size(), 0);
  Flushers().ParallelFor(unique.size(), 0, [&](size_t i) { errors[i] = FlushOne(*unique[i]); });
  for (Request* request : round) {
    request->errors.clear();
    for (const FlushItem& item : *request->items) request->errors.push_back(errors[index.at(KeyOf(item))]);
  }
}

}  // namespace

std::vector<int> FlushAll(const std::vector<FlushItem>& items) {
  if (items.empty()) return {};
  // Items all in memory are flushed here and now: a round would only make this thread wait for others,
  // and on a machine whose cores are all computing a thread woken from a wait may wait long for a core.
  if (std::all_of(items.begin(), items.end(), [](const FlushItem& item) { return InMemory(item.path); })) {
    std::vector<int> errors;
    errors.reserve(items.size());
    for (const FlushItem& item : items) errors.push_back(FlushOne(item));
    return errors;
  }
  Request mine{&items, {}, false};
  std::unique_lock<std::mutex> lock(roundMutex);
  waiting.push_back(&mine);
  // The first caller to find no round under way flushes what every caller has asked for so far; the
  // others wait for it, or for the round after it when they came too late for this one.
  while (!mine.done) {
    if (flushing) {
      roundEnded.wait(lock);
      continue;
    }
    flushing = true;
    std::vector<Request*> round;
    round.swap(waiting);
    lock.unlock();
    std::exception_ptr failure;
    try {
      FlushRound(round);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    flushing = false;
    for (Request* request : round) {
      // Out of memory part-way: every item of the round counts as not flushed.
      if (failure) request->errors.assign(request->items->size(), ENOMEM);
      request->done = true;
    }
    roundEnded.notify_all();
  }
  return std::move(mine.errors);
}

void ReplacedFiles::Hold(const std::string& path) noexcept {
  // Never a reason to fail the commit: a file that cannot be held (no read permission, no descriptor
  // left) is freed by its rename, as it would be anyway.
  try {
    held_.reserve(held_.size() + 1);
  } catch (...) {
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat st{};
  // A file in memory frees nothing slowly: it is not held.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || InMemory(fd)) {
    ::close(fd);
    return;
  }
  held_.push_back(fd);
}

void ReplacedFiles::Release() noexcept {
  if (held_.empty()) return;
  const auto close = [this](size_t i) {
    ::close(held_[i]);
    held_[i] = -1;
  };
  try {
    Flushers().ParallelFor(held_.size(), 0, close);
  } catch (...) {
    // The pool could not take the work (out of memory): whatever is still open is closed here.
    for (size_t i = 0; i < held_.size(); ++i)
      if (held_[i] >= 0) close(i);
  }
  held_.clear();
}

}  // namespace orvalen
