#pragma once
// An interval of an estimate as people read it, for the window's pane and the HTML report alike.
#include <string>

#include "results/Summary.h"

namespace orvalen {

// The ends of an interval in the window's style ("2.981–3.027"), ends that differ shown to as many
// digits as tell them apart (up to 10); an open end reads "open".
std::string IntervalEndsText(const SummaryEstimate& e, const SummaryInterval& interval);

// What an interval of this kind is, in a few words ("confidence interval", "range of kept candidates").
const char* IntervalKindText(IntervalKind kind);

}  // namespace orvalen
