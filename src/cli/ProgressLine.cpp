/*
 * Runs a background thread that redraws one status line on standard error, and keeps other output
 * from mixing with it. mutex_ guards the flags and the drawing; the thread gives it up only while
 * it waits, so Print and Stop get in between redraws. The count of finished files is atomic, so
 * FileDone needs no lock.
 */
#include "cli/ProgressLine.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <system_error>

namespace orvalen {

ProgressLine::ProgressLine(bool enabled, std::string name, size_t files, uint32_t replications)
    : enabled_(enabled), name_(std::move(name)), files_(files), replications_(replications) {
  if (!enabled_) return;
  try {
    ticker_ = std::thread([this] {
      const auto start = std::chrono::steady_clock::now();
      std::unique_lock<std::mutex> lock(mutex_);
      // The first redraw waits a little, so that a quick run shows no line at all.
      while (!stop_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Ticks come about 250 ms apart, so the one at 0.25 s draws nothing.
        if (seconds >= 0.5) Draw(Text(seconds));
      }
    });
  } catch (const std::system_error&) {
    // Without a thread for it there is no progress line; the run goes on.
  }
}

ProgressLine::~ProgressLine() { Stop(); }

void ProgressLine::Stop() {
  if (ticker_.joinable()) {
    {
      // Setting the flag under the lock means the thread cannot miss it between its test and its
      // sleep. The lock must be released before join, because the thread needs it to leave
      // wait_for.
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      Clear();
    }
    stop_.notify_one();
    ticker_.join();
  }
}

std::string ProgressLine::Text(double seconds) const {
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f s", seconds);
  if (files_ > 1)
    return "orvalen-fit: " + std::to_string(filesDone_.load()) + " of " + std::to_string(files_) + " files done, " +
           elapsed;
  std::string doing;
  switch (progress_.Step()) {
    case RunStep::Waiting:
      doing = "waiting for the results of this data file";
      break;
    case RunStep::SetUp:
      doing = "reading the data";
      break;
    case RunStep::Methods: {
      doing = "computing the methods";
      const uint32_t resamples = progress_.resamplesFitted.load(std::memory_order_relaxed);
      if (resamples > 0)
        doing += ", bootstrap: " + std::to_string(resamples) + " resamples fitted for " +
                 std::to_string(replications_) + " replications";
      break;
    }
    case RunStep::Commit:
      doing = "the direct fit and saving the results";
      break;
  }
  return "orvalen-fit: " + name_ + ": " + doing + ", " + elapsed;
}

void ProgressLine::Draw(const std::string& text) {
  // The carriage return and the erase to the end of the line keep a shorter text from leaving the
  // tail of a longer one.
  std::cerr << "\r\033[K" << text << std::flush;
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::cerr << "\r\033[K" << std::flush;
  shown_ = false;
}

void ProgressLine::FileDone() { filesDone_.fetch_add(1); }

void ProgressLine::Print(const std::function<void()>& write) {
  if (!ticker_.joinable()) {
    write();
    return;
  }
  // The lock is held throughout write, so write must not call Print or Stop, which would deadlock.
  const std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  write();
}

}  // namespace orvalen
