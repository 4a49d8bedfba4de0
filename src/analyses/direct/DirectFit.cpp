/*
 * Turns measured pairs into the logarithms the fit engine takes. MakeFitInput filters the pairs
 * through FitUsesPair, DataOf takes logarithms of what is left, and FitIsotherm hands them to the
 * engine; DataOf relies on that filter for positive, finite values.
 */
#include "analyses/direct/DirectFit.h"

#include <algorithm>
#include <cmath>

#include "analyses/engine/FitEngine.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::fit {

bool FitUsesPair(Extended dnaTotal, Extended bound, Extended freeLigand, double* nuUsed, double* freeUsed) {
  // Written as negated comparisons so that NaN is refused too.
  if (!(bound > 0.0L) || !(freeLigand > 0.0L)) return false;
  const double nu = static_cast<double>(bound / dnaTotal);
  const double L = static_cast<double>(freeLigand);
  // Checked again after rounding: a tiny positive extended value can become 0 as a double and a
  // huge one infinity, and a zero dnaTotal gives an infinite ratio.
  if (!std::isfinite(nu) || !(nu > 0.0) || !std::isfinite(L) || !(L > 0.0)) return false;
  if (nuUsed != nullptr) *nuUsed = nu;
  if (freeUsed != nullptr) *freeUsed = L;
  return true;
}

FitInput MakeFitInput(Extended dnaTotal, std::span<const Extended> bound, std::span<const Extended> freeLigand) {
  FitInput input;
  input.pairs = std::min(bound.size(), freeLigand.size());
  input.dnaTotal = static_cast<double>(dnaTotal);
  for (std::size_t i = 0; i < input.pairs; ++i) {
    double nu = 0.0, L = 0.0;
    if (!FitUsesPair(dnaTotal, bound[i], freeLigand[i], &nu, &L)) continue;
    input.nu.push_back(nu);
    input.freeLigand.push_back(L);
  }
  return input;
}

FitData DataOf(const FitInput& input) {
  FitData data;
  data.pairs = input.pairs;
  data.lnDnaTotal = std::log(input.dnaTotal);
  for (std::size_t i = 0; i < input.nu.size(); ++i) {
    data.lnNu.push_back(std::log(input.nu[i]));
    data.lnL.push_back(std::log(input.freeLigand[i]));
  }
  return data;
}

FitResult FitIsotherm(const FitInput& input, const FitOptions& options) {
  return FitModel(models::NonCooperative(), DataOf(input), options);
}

}  // namespace orvalen::fit
