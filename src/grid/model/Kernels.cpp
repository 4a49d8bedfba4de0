/*
 * Computes the statistics over values[0..last] in one pass per call and keeps no state between
 * calls: results leave through reference parameters or replace the array in place. The covariance
 * functions take their means from the caller, so the means must be computed first, over the same
 * points. The excluding variants leave out one index without copying the array.
 */
#include "grid/model/Kernels.h"

#include <cmath>
#include <utility>

namespace orvalen {

Extended RealPower(Extended base, Extended y, Extended tolerance) {
  // The count is kept in 8 bits: for y of 256 or more the rest of the integer part goes through exp.
  const uint8_t c = TruncToByte(y);
  Extended r = 1.0L;
  for (unsigned i = 0; i < c; ++i) r = r * base;
  const Extended f = y - static_cast<Extended>(c);
  // For y = 2.5, c is 2 and f is 0.5, giving base² · exp(0.5 · ln base). A whole y up to 255
  // returns here, so only a fractional part needs a positive base.
  if (f < tolerance) return r;
  return r * expl(f * logl(base));
}

void MeanVariance(const Values& values, uint8_t last, Extended& mean, Extended& variance) {
  Extended m = values[0];
  Extended s = 0.0L;
  // The counter is wider than last: an 8-bit one would wrap at last = 255 and never end the loop.
  for (unsigned i = 1; i <= last; ++i) {
    const Extended d = values[i] - m;
    m = m + d / static_cast<Extended>(i + 1);
    // Uses the old deviation d and the updated mean together. For 2 and 4: d = 2, m = 3, s = 2,
    // variance 1.
    s = s + (values[i] - m) * d;
  }
  mean = m;
  variance = s / static_cast<Extended>(last + 1);
}

void MeanVarianceExcluding(const Values& values, uint8_t last, uint8_t skip, Extended& mean,
                           Extended& variance) {
  Extended m = 0.0L;
  Extended s = 0.0L;
  unsigned k = 0;
  for (unsigned i = 0; i <= last; ++i) {
    if (i == skip) continue;
    ++k;
    const Extended d = values[i] - m;
    // Dividing by k, not i + 1, keeps the mean right after the gap; at k = 1 the first value
    // visited replaces the starting 0.
    m = m + d / static_cast<Extended>(k);
    s = s + (values[i] - m) * d;
  }
  mean = m;
  variance = k == 0 ? 0.0L : s / static_cast<Extended>(k);
}

// Start with mean and sumSquares at 0 and k = 1; k = 0 would divide by zero. The sum is left
// undivided for the caller.
void MeanVarianceStep(Extended x, Extended& mean, Extended& sumSquares, uint16_t k) {
  const Extended d = x - mean;
  mean = mean + d / static_cast<Extended>(k);
  sumSquares = sumSquares + (x - mean) * d;
}

void Covariance(const Values& X, const Values& Y, uint8_t last, Extended meanX, Extended meanY,
                Extended& covariance) {
  Extended c = 0.0L;
  for (unsigned i = 0; i <= last; ++i) {
    const Extended p = (X[i] - meanX) * (Y[i] - meanY);
    c = c + (p - c) / static_cast<Extended>(i + 1);
  }
  covariance = c;
}

void CovarianceExcluding(const Values& X, const Values& Y, uint8_t last, uint8_t skip, Extended meanX,
                         Extended meanY, Extended& covariance) {
  Extended c = 0.0L;
  unsigned k = 0;
  for (unsigned i = 0; i <= last; ++i) {
    if (i == skip) continue;
    ++k;
    const Extended p = (X[i] - meanX) * (Y[i] - meanY);
    c = c + (p - c) / static_cast<Extended>(k);
  }
  covariance = c;
}

void SortAscending(Values& values, uint8_t last) {
  if (last == 0) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (unsigned i = 0; i + 1 <= last; ++i) {
      // Strictly less, or two equal neighbours would be swapped on every pass and the loop would
      // never end.
      if (values[i + 1] < values[i]) {
        std::swap(values[i], values[i + 1]);
        swapped = true;
      }
    }
  }
}

void UpdateRange(Extended value, Extended& low, Extended& high) {
  if (value < low) low = value;
  if (value > high) high = value;
}

}  // namespace orvalen
