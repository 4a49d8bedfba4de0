#pragma once
// The sum of squares of the direct fit, computed apart from it: the root of
//   G(y) = y − ln K L − n ln(1 − nν) + (n − 1) ln(1 − (n − 1)ν),  ν = e^y,
// which rises on y < −ln n, by Newton steps kept inside a bisection bracket, in extended precision; each
// point starts from its last root.
// With it, a dense search of S over n for the global minimum, which a fit that stopped short of it fails.
#include <utility>
#include <vector>

#include "analyses/direct/DirectFit.h"

namespace orvalen {

class SearchSum {
 public:
  explicit SearchSum(const fit::FitInput& input);

  // S at ln K and n.
  long double S(long double lnK, long double n);
  // S minimised over ln K at n by golden sections, from `lnK` (updated to the minimiser).
  long double MinimiseK(long double n, long double& lnK, long double tolerance);
  // The global minimum: S over ln K at every n of a grid (0.01 apart to 12, then 0.25 to 100), then
  // golden sections over n between the neighbours of the best grid value; S there and n.
  std::pair<long double, long double> Search();

 private:
  static constexpr long double kGolden = 0.381966011250105151795L;

  // The root y of G at ln KL and n, started from `warm` (updated to the root).
  static long double Root(long double lnKL, long double n, long double& warm);

  std::vector<long double> lnNu_, lnL_, warm_;
};

}  // namespace orvalen
