/*
 * Keeps the last noted signal in one process-wide atomic, 0 meaning none; the throwing check
 * leaves it set, so later checks throw too until it is cleared.
 */
#include "platform/Interrupt.h"

#include <atomic>

#include "platform/FileError.h"

namespace orvalen {
namespace {

std::atomic<int> interruptSignal{0};

}  // namespace

void NoteInterrupt(int signalNumber) { interruptSignal.store(signalNumber, std::memory_order_relaxed); }
void ClearInterrupt() { interruptSignal.store(0, std::memory_order_relaxed); }
int InterruptSignal() { return interruptSignal.load(std::memory_order_relaxed); }
void StopIfInterrupted() {
  const int signal = InterruptSignal();
  if (signal != 0) throw RunInterrupted(signal);
}

}  // namespace orvalen
