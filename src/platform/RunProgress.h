#pragma once
// How far a run has come, for a progress line that another thread draws while the run goes on. The run
// only stores into it; nothing it computes depends on it.
#include <atomic>
#include <cstdint>

namespace orvalen {

enum class RunStep : int { Waiting, SetUp, Methods, Commit };

struct RunProgress {
  std::atomic<int> step{static_cast<int>(RunStep::Waiting)};
  std::atomic<uint32_t> resamplesFitted{0};  // bootstrap resamples fitted so far, successful or not

  void Enter(RunStep next) { step.store(static_cast<int>(next), std::memory_order_relaxed); }
  RunStep Step() const { return static_cast<RunStep>(step.load(std::memory_order_relaxed)); }
};

}  // namespace orvalen
