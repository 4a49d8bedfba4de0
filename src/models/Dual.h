#pragma once
// Numbers that carry their first derivatives by N variables along (forward differentiation): each
// operation applies the chain rule to the derivatives as it forms the value, so a function written once
// for any arithmetic type gives its value and its exact derivatives, to rounding, in one evaluation.
#include <array>
#include <cmath>

namespace orvalen::models {

template <int N>
struct Dual {
  double v = 0.0;              // the value
  std::array<double, N> d{};   // its derivatives by each variable

  Dual() = default;
  Dual(double value) : v(value) {}  // a constant: every derivative 0
  Dual(double value, std::array<double, N> derivatives) : v(value), d(derivatives) {}
  // The variable k itself, of value `value`, scaled: d/dx_k = `slope`.
  static Dual Variable(double value, int k, double slope = 1.0) {
    Dual x(value);
    x.d[k] = slope;
    return x;
  }
};

template <int N>
Dual<N> operator+(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r(a.v + b.v);
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] + b.d[k];
  return r;
}
template <int N>
Dual<N> operator-(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r(a.v - b.v);
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] - b.d[k];
  return r;
}
template <int N>
Dual<N> operator*(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r(a.v * b.v);
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] * b.v + a.v * b.d[k];
  return r;
}
template <int N>
Dual<N> operator/(const Dual<N>& a, const Dual<N>& b) {
  const double q = a.v / b.v;
  Dual<N> r(q);
  for (int k = 0; k < N; ++k) r.d[k] = (a.d[k] - q * b.d[k]) / b.v;
  return r;
}
template <int N>
Dual<N> log(const Dual<N>& a) {
  Dual<N> r(std::log(a.v));
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] / a.v;
  return r;
}
template <int N>
Dual<N> sqrt(const Dual<N>& a) {
  const double s = std::sqrt(a.v);
  Dual<N> r(s);
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] / (2.0 * s);
  return r;
}
template <int N>
bool NotNegative(const Dual<N>& a) {
  return a.v >= 0.0;
}

}  // namespace orvalen::models
