// The non-cooperative model in double precision, for the fits: the bound amount at a free ligand with its
// gradient, and the start.
#include <cmath>
#include <stdexcept>

#include "models/Isotherm.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::models {

double McGheeVonHippel::SolveLnNu(double lnL, std::span<const double> theta, double guess,
                                  std::span<double> gradient) const {
  const fit::BoundDensity root = fit::SolveBoundDensity(lnL, theta[kK], theta[kN], guess);
  gradient[kK] = root.dLnNuDLnK;
  gradient[kN] = root.dLnNuDn;
  return root.lnNu;
}

double McGheeVonHippel::LnNuCeiling(std::span<const double> theta) const { return -std::log(theta[kN]); }

std::vector<double> McGheeVonHippel::Start(const StartData&, const Refine&) const {
  throw std::logic_error("the start scan is not yet moved here");
}

}  // namespace orvalen::models
