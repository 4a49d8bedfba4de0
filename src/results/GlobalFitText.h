#pragma once
// What a global fit says in words: its file <NAME>.FIT (the shared estimates with their intervals, each
// titration under the global fit and fitted alone, the test of agreement, then the warnings), the verdict
// of the test in a sentence, and its warnings.
#include <span>
#include <string>
#include <vector>

#include "analyses/global/GlobalFit.h"
#include "results/Warnings.h"

namespace orvalen::fit {

// The verdict in one sentence: "The titrations agree on n and K (p = 0.41)." or "The titrations disagree
// on n: p = 0.003; look at titration 2 (B.dat)." `names` are the titrations' data files.
std::string AgreementVerdict(const GlobalFit& g, std::span<const std::string> names);

// The warnings of the global fit: those of the fit itself (on the shared parameters and the first
// titration's own, as a run's fit has them), then the disagreement of the titrations.
std::vector<Warning> GlobalWarnings(const GlobalFit& g, std::span<const std::string> names);

// The whole <NAME>.FIT: CR LF lines, numbers with 6 significant digits, as a run's <base>.FIT; with the
// data's concentration unit when it was named (results/ConcentrationUnit.h).
std::string GlobalFileText(const GlobalFit& g, std::span<const std::string> names, std::span<const Warning> warnings,
                           const std::string& unit = "");

}  // namespace orvalen::fit
