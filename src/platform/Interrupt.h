#pragma once
// Interrupts: a front end's signal handler notes the signal (async-signal-safe); the run stops at its next
// file operation with RunInterrupted. The commit itself never stops part-way.
namespace orvalen {

void NoteInterrupt(int signalNumber);
// The signal noted, or 0.
int InterruptSignal();
// Forgets a noted signal, for a front end that starts another run after a cancelled one.
void ClearInterrupt();
// Throws RunInterrupted when a signal was noted.
void StopIfInterrupted();

}  // namespace orvalen
