#pragma once
// The direct fit of the isotherm: the non-cooperative model's K and n by the fit engine, over every pair
// with [E]_b > 0 and [E]_f > 0. It reads nothing of the legacy methods and writes no file.
#include <cstddef>
#include <span>
#include <vector>

#include "analyses/engine/FitData.h"
#include "analyses/engine/FitResult.h"
#include "platform/Extended.h"

namespace orvalen::fit {

// The pairs the fit uses.
struct FitInput {
  std::vector<double> nu;          // ν = [E]_b / [DNA]_o of each pair used
  std::vector<double> freeLigand;  // L = [E]_f of the same pair
  std::size_t pairs = 0;           // the pairs of the data file, used or not
  double dnaTotal = 0.0;           // [DNA]_o, so that [E]_b = ν [DNA]_o
};

// The fit's input from the pairs as set-up read them ([E]_b and [E]_f, before conversion): ν is formed
// in extended precision as set-up forms it, then rounded to double with L. Pairs whose [E]_b or [E]_f
// is not above zero (or whose ν is not finite) are left out: FitUsesPair says which, and gives ν and L
// as the fit takes them where asked for.
bool FitUsesPair(Extended dnaTotal, Extended bound, Extended freeLigand, double* nu = nullptr,
                 double* freeLigandUsed = nullptr);
FitInput MakeFitInput(Extended dnaTotal, std::span<const Extended> bound, std::span<const Extended> freeLigand);

// The engine's data from the input: ln ν and ln L of each pair used.
FitData DataOf(const FitInput& input);

// Fits K and n of the non-cooperative model, with the intervals at options.level. Throws
// std::invalid_argument for a level outside (0, 1).
FitResult FitIsotherm(const FitInput& input, const FitOptions& options = {});

}  // namespace orvalen::fit
