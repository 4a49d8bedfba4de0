#pragma once
// ln(ν/L) − ln K of the cooperative model at ν, for any arithmetic type: extended precision for curves,
// double for the fits, and numbers that carry their derivatives (models/Dual.h) for the exact
// derivatives the fits' roots and gradients need.
#include <cmath>

namespace orvalen::models {

using std::log;
using std::sqrt;

// Whether a value is at or above zero.
inline bool NotNegative(double x) { return x >= 0.0; }
inline bool NotNegative(long double x) { return x >= 0.0L; }

template <class T>
T CooperativeLogShape(T nu, T n, T omega) {
  const T one(1), two(2), four(4);
  const T a = one - n * nu;
  const T c = one - (n + one) * nu;
  const T r1 = one - (n - one) * nu;
  const T product = four * omega * nu * a;  // (c + R)(R − c)
  const T R = sqrt(c * c + product);
  // c + R cancels where c < 0 (near a full lattice), R − c where c > 0 (low saturation).
  const T sum = NotNegative(c) ? c + R : product / (R - c);
  const T difference = NotNegative(c) ? product / (c + R) : R - c;
  const T M = sum / (r1 + R);
  const T Q = two * omega * nu / difference;
  return log(a) + (n - one) * log(M) + two * log(Q);
}

}  // namespace orvalen::models
