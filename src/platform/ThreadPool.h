#pragma once
// The process's threads. One pool serves a whole process: the methods of a run side by side, the
// candidates and replicates inside each method, and the runs of a batch. Work is handed out by index and
// every result lands in its own place, so what a caller merges in index order is the same on any number
// of threads. Threads are started only when there is work for them, and a thread that cannot be started
// only means fewer hands: the work is done all the same, on the calling thread at the least.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvalen {

// The cores this process may run on (its affinity mask), at least 1.
unsigned AvailableCores();

class ThreadPool {
 public:
  // A pool of at most `size` threads at work at once, counting the caller's (at least 1).
  explicit ThreadPool(unsigned size);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The process's pool, sized from the affinity mask when first asked for.
  static ThreadPool& Process();
  // A child made by fork() (from outside any pool's work) finds every pool without workers: none of the
  // parent's is waited for, or holds a pool's lock, in the child.

  unsigned Size() const { return size_; }
  // The threads started so far, besides the callers.
  unsigned Workers() const;

  // Calls body(i) for i = 0 .. count − 1 on up to `limit` threads at once (0: the pool's size), the
  // calling thread among them, and returns when every call has ended. Indices are taken in increasing
  // order; once a call throws no further index is started, and the exception of the lowest index that
  // threw is rethrown, as a loop over the indices in order would have thrown it. Calls may nest.
  void ParallelFor(size_t count, unsigned limit, const std::function<void(size_t)>& body);

  // Work handed to the pool without the caller taking part (the caller waits for results elsewhere).
  class Group;
  // Starts body(i) for i = 0 .. count − 1 on up to `limit` of the pool's threads; null when no thread
  // could be started, in which case nothing was started and the caller does the work itself.
  std::unique_ptr<Group> Start(size_t count, unsigned limit, std::function<void(size_t)> body);

 private:
  struct Job;
  void RunItems(Job& job);
  void WorkerLoop();
  // Starts threads until `wanted` exist or one cannot be started; returns the number that exist.
  unsigned EnsureWorkers(unsigned wanted);
  Job* FindWork();
  void Remove(Job& job);
  void WaitIdle(Job& job, std::unique_lock<std::mutex>& lock);
  // Around a fork(): the lock is held across it, and the child forgets the threads it does not have.
  void BeforeFork();
  void AfterForkInParent();
  void AfterForkInChild();

  const unsigned size_;
  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable jobIdle_;
  std::vector<Job*> jobs_;  // jobs with indices still to hand out, oldest first
  std::vector<std::thread> workers_;
  bool stopping_ = false;
  bool cannotGrow_ = false;

  friend class Group;
};

class ThreadPool::Group {
 public:
  ~Group();  // waits for the work to end
  // Waits until every call has ended; rethrows as ParallelFor does.
  void Wait();

 private:
  void WaitEnded();
  friend class ThreadPool;
  Group(ThreadPool& pool, std::unique_ptr<Job> job);
  ThreadPool& pool_;
  std::unique_ptr<Job> job_;
};

}  // namespace orvalen
