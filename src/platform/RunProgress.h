#pragma once
// How far a run has come, for a progress line that another thread draws while the run goes on. The run
// only stores into it; nothing it computes depends on it.
#include <atomic>
#include <cstdint>
#include <functional>

namespace orvalen {

enum class RunStep : int { Waiting, SetUp, Methods, Commit };

struct RunProgress {
  std::atomic<int> step{static_cast<int>(RunStep::Waiting)};
  std::atomic<uint32_t> resamplesFitted{0};  // bootstrap resamples fitted so far, successful or not
  // Told of each step the run enters, on the run's thread, when set (a batch hands a run's place on).
  std::function<void(RunStep)> entered;

  void Enter(RunStep next) {
    step.store(static_cast<int>(next), std::memory_order_relaxed);
    if (entered) entered(next);
  }
  RunStep Step() const { return static_cast<RunStep>(step.load(std::memory_order_relaxed)); }
};

}  // namespace orvalen
