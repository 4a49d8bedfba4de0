#pragma once
// ln(ν/L) − ln K of the cooperative model at ν, for any arithmetic type: extended precision for the
// curves, double for a check of the fits' own form below.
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

// G = ln(ν/L) − ln K in double precision with its derivatives by ln ν, n and ln ω, for the fits. Since
// ln Q = ln(c + R) − ln 2a, G = (n + 1) ln((c + R)/2) − (n − 1) ln((R₁ + R)/2) − ln a: three logarithms
// and a root, with every derivative written out from the same terms,
//   ∂R = (c ∂c + ∂P/2) / R,  P = 4ωνa = (c + R)(R − c),
//   ∂ln(c + R) = (∂c + ∂R) / (c + R) where c ≥ 0, and ∂ln P − (∂R − ∂c) / (R − c) where c < 0,
// so that no derivative takes the difference that the value avoids.
struct CooperativeShapeValue {
  double G, dLnNu, dN, dLnOmega;
};

inline CooperativeShapeValue CooperativeShape(double nu, double n, double omega) {
  const double a = 1.0 - n * nu, c = 1.0 - (n + 1.0) * nu, r1 = 1.0 - (n - 1.0) * nu;
  const double P = 4.0 * omega * nu * a;
  const double R = std::sqrt(c * c + P);
  const double sum = c >= 0.0 ? c + R : P / (R - c);
  const double t = r1 + R;
  const double G = (n + 1.0) * std::log(0.5 * sum) - (n - 1.0) * std::log(0.5 * t) - std::log(a);
  // The derivatives of a, c, R₁ and P by ν, n and ω, in that order.
  const double dA[3] = {-n, -nu, 0.0}, dC[3] = {-(n + 1.0), -nu, 0.0}, dR1[3] = {-(n - 1.0), -nu, 0.0};
  const double dP[3] = {4.0 * omega * (a - n * nu), -4.0 * omega * nu * nu, 4.0 * nu * a};
  double d[3];
  for (int k = 0; k < 3; ++k) {
    const double dR = (c * dC[k] + 0.5 * dP[k]) / R;
    const double dLnSum = c >= 0.0 ? (dC[k] + dR) / sum : dP[k] / P - (dR - dC[k]) / (R - c);
    d[k] = (n + 1.0) * dLnSum - (n - 1.0) * (dR1[k] + dR) / t - dA[k] / a;
  }
  return {G, nu * d[0], d[1] + std::log(sum / t), omega * d[2]};
}

}  // namespace orvalen::models
