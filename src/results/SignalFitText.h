#pragma once
// What a signal fit says in words: its file <base>.SIG, in the layout of a run's .FIT (its section, then
// the warnings), and its warnings.
#include <span>
#include <string>
#include <vector>

#include "analyses/signal/SignalFit.h"
#include "results/Warnings.h"

namespace orvalen::fit {

// The fit's warnings as a run's fit has them, then that the bound signal is the free one's when the
// titration cannot tell them apart.
std::vector<Warning> SignalWarnings(const SignalFit& fit);

// The whole <base>.SIG: CR LF lines, numbers with 6 significant digits. `table` names the titration's
// table; `derivedFile` the data file of the pairs the fit implies (empty when none was written).
std::string SignalFileText(const SignalFit& fit, const std::string& table, const std::string& derivedFile,
                           std::span<const Warning> warnings);

}  // namespace orvalen::fit
