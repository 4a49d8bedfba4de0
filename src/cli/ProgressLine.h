#pragma once
// The progress line of orvalen-fit on a terminal: what the run is doing (set-up, the methods with the
// bootstrap's resamples, the commit), or how many files of a batch are done, redrawn a few times a second
// on standard error and gone when the runs end. The messages and warnings are written between its
// redraws (Print), never through it.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/RunProgress.h"

namespace orvalen {

class ProgressLine {
 public:
  // Draws only when `enabled` (standard error is a terminal and the user did not ask for quiet).
  ProgressLine(bool enabled, std::string name, size_t files, uint32_t replications);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  RunProgress* Progress() { return enabled_ ? &progress_ : nullptr; }
  // A file of the batch has ended.
  void FileDone();
  // Writes text (to standard output or standard error) with the line out of the way.
  void Print(const std::function<void()>& write);
  // The runs have ended: the line goes for good.
  void Stop();

 private:
  std::string Text(double seconds) const;
  void Draw(const std::string& text);
  void Clear();

  const bool enabled_;
  const std::string name_;
  const size_t files_;
  const uint32_t replications_;
  RunProgress progress_;
  std::atomic<size_t> filesDone_{0};
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  bool shown_ = false;
  std::thread ticker_;
};

}  // namespace orvalen
