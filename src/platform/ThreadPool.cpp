#include "platform/ThreadPool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <set>
#include <system_error>

namespace orvalen {

unsigned AvailableCores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned reported = std::thread::hardware_concurrency();
  return reported == 0 ? 1 : reported;
}

struct ThreadPool::Job {
  const std::function<void(size_t)>* body = nullptr;
  std::function<void(size_t)> ownBody;  // a started group keeps its body here
  size_t count = 0;
  unsigned limit = 1;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  unsigned active = 0;  // threads inside RunItems, under the pool's mutex
  bool listed = false;  // in jobs_, under the pool's mutex
  size_t failedIndex = std::numeric_limits<size_t>::max();
  std::exception_ptr failure;

  bool HasWork() const { return !stop.load() && next.load() < count && active < limit; }
  // Every index handed out (or no more to be) and no thread inside.
  bool Ended() const { return (stop.load() || next.load() >= count) && active == 0; }
};

namespace {

// Every pool alive, for the handlers around a fork(): each pool's lock is held across it, so that no
// worker holds one in the child.
std::mutex& PoolsMutex() {
  static std::mutex* const mutex = new std::mutex();
  return *mutex;
}
std::set<ThreadPool*>& Pools() {
  static auto* const pools = new std::set<ThreadPool*>();
  return *pools;
}

}  // namespace

ThreadPool::ThreadPool(unsigned size) : size_(std::max(size, 1u)) {
  static const bool forkHandled = [] {
    return ::pthread_atfork(
               [] {
                 PoolsMutex().lock();
                 for (ThreadPool* pool : Pools()) pool->BeforeFork();
               },
               [] {
                 for (ThreadPool* pool : Pools()) pool->AfterForkInParent();
                 PoolsMutex().unlock();
               },
               [] {
                 for (ThreadPool* pool : Pools()) pool->AfterForkInChild();
                 new (&PoolsMutex()) std::mutex();
               }) == 0;
  }();
  (void)forkHandled;
  const std::lock_guard<std::mutex> lock(PoolsMutex());
  Pools().insert(this);
}

ThreadPool::~ThreadPool() {
  {
    const std::lock_guard<std::mutex> lock(PoolsMutex());
    Pools().erase(this);
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

ThreadPool& ThreadPool::Process() {
  static ThreadPool pool(AvailableCores());
  return pool;
}

void ThreadPool::BeforeFork() { mutex_.lock(); }

void ThreadPool::AfterForkInParent() { mutex_.unlock(); }

void ThreadPool::AfterForkInChild() {
  // Only the forking thread lives on. The parent's workers, and whatever waited on the pool's condition
  // variables, do not: the lock and the variables start afresh, and the threads' handles are let go of
  // without a join (there is nothing to join).
  new (&mutex_) std::mutex();
  new (&workAvailable_) std::condition_variable();
  new (&jobIdle_) std::condition_variable();
  static auto* const forgotten = new std::vector<std::thread>();
  for (std::thread& worker : workers_) forgotten->push_back(std::move(worker));
  workers_.clear();
  jobs_.clear();
}

unsigned ThreadPool::Workers() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<unsigned>(workers_.size());
}

unsigned ThreadPool::EnsureWorkers(unsigned wanted) {
  // Called with the mutex held. A worker thread takes its first job only after the mutex is released.
  wanted = std::min(wanted, size_);
  while (workers_.size() < wanted && !cannotGrow_) {
    try {
      workers_.emplace_back([this] { WorkerLoop(); });
    } catch (const std::exception&) {
      // No more threads to be had (std::system_error, or no memory for one): go on with those there are.
      cannotGrow_ = true;
    }
  }
  return static_cast<unsigned>(workers_.size());
}

void ThreadPool::RunItems(Job& job) {
  for (;;) {
    if (job.stop.load()) return;
    const size_t i = job.next.fetch_add(1);
    if (i >= job.count) return;
    try {
      (*job.body)(i);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (i < job.failedIndex) {
        job.failedIndex = i;
        job.failure = std::current_exception();
      }
      job.stop.store(true);
      return;
    }
  }
}

ThreadPool::Job* ThreadPool::FindWork() {
  for (Job* job : jobs_)
    if (job->HasWork()) return job;
  return nullptr;
}

void ThreadPool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Job* job = FindWork();
    if (job == nullptr) {
      if (stopping_) return;
      workAvailable_.wait(lock);
      continue;
    }
    ++job->active;
    lock.unlock();
    RunItems(*job);
    lock.lock();
    --job->active;
    if (job->active == 0) jobIdle_.notify_all();
  }
}

void ThreadPool::Remove(Job& job) {
  if (!job.listed) return;
  jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
  job.listed = false;
}

void ThreadPool::WaitIdle(Job& job, std::unique_lock<std::mutex>& lock) {
  jobIdle_.wait(lock, [&] { return job.active == 0; });
}

void ThreadPool::ParallelFor(size_t count, unsigned limit, const std::function<void(size_t)>& body) {
  if (count == 0) return;
  const size_t cap = std::min<size_t>(limit == 0 ? size_ : std::min(limit, size_), count);
  if (cap <= 1) {
    for (size_t i = 0; i < count; ++i) body(i);
    return;
  }
  Job job;
  job.body = &body;
  job.count = count;
  job.limit = static_cast<unsigned>(cap);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The caller is one of the job's threads; the others come from the pool, started if need be. A
    // thread already busy elsewhere joins when it is free.
    EnsureWorkers(static_cast<unsigned>(cap) - 1);
    job.active = 1;
    jobs_.push_back(&job);
    job.listed = true;
  }
  workAvailable_.notify_all();
  RunItems(job);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    Remove(job);
    --job.active;
    WaitIdle(job, lock);
  }
  if (job.failure) std::rethrow_exception(job.failure);
}

std::unique_ptr<ThreadPool::Group> ThreadPool::Start(size_t count, unsigned limit,
                                                     std::function<void(size_t)> body) {
  auto job = std::make_unique<Job>();
  job->ownBody = std::move(body);
  job->body = &job->ownBody;
  job->count = count;
  job->limit = static_cast<unsigned>(std::min<size_t>(limit == 0 ? size_ : std::min(limit, size_),
                                                      std::max<size_t>(count, 1)));
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (EnsureWorkers(job->limit) == 0) return nullptr;
    jobs_.push_back(job.get());
    job->listed = true;
  }
  workAvailable_.notify_all();
  return std::unique_ptr<Group>(new Group(*this, std::move(job)));
}

ThreadPool::Group::Group(ThreadPool& pool, std::unique_ptr<Job> job) : pool_(pool), job_(std::move(job)) {}

ThreadPool::Group::~Group() { WaitEnded(); }

void ThreadPool::Group::WaitEnded() {
  std::unique_lock<std::mutex> lock(pool_.mutex_);
  // The workers never leave while a job has indices to hand out, so the job ends without the caller.
  pool_.jobIdle_.wait(lock, [&] { return job_->Ended(); });
  pool_.Remove(*job_);
}

void ThreadPool::Group::Wait() {
  WaitEnded();
  if (job_->failure) {
    std::exception_ptr failure = job_->failure;
    job_->failure = nullptr;
    std::rethrow_exception(failure);
  }
}

}  // namespace orvalen
