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
// ln Q = ln(c + R) − ln 2a, G = ln((c + R)² / 4a) + (n − 1) ln((c + R) / (R₁ + R)): two logarithms and a
// root, with every derivative written out from the same terms,
//   ∂R = (c ∂c + ∂P/2) / R,  P = 4ωνa = (c + R)(R − c),
//   ∂ln(c + R) = (∂c + ∂R) / (c + R) where c ≥ 0, and ∂ln P − (∂R − ∂c) / (R − c) where c < 0,
// so that no derivative takes the difference that the value avoids. A root's Newton steps need G and
// its slope in ln ν; the derivatives by n and ln ω, for the gradient, only where the root settles.
class CooperativeShape {
 public:
  CooperativeShape(double nu, double n, double omega)
      : nu_(nu), n_(n), omega_(omega), a_(1.0 - n * nu), c_(1.0 - (n + 1.0) * nu), r1_(1.0 - (n - 1.0) * nu),
        P_(4.0 * omega * nu * a_), R_(std::sqrt(c_ * c_ + P_)), sum_(c_ >= 0.0 ? c_ + R_ : P_ / (R_ - c_)),
        t_(r1_ + R_), lnM_(std::log(sum_ / t_)), G_(std::log(sum_ * sum_ / (4.0 * a_)) + (n - 1.0) * lnM_) {}

  double G() const { return G_; }
  double DLnNu() const { return nu_ * D(-n_, -(n_ + 1.0), -(n_ - 1.0), 4.0 * omega_ * (a_ - n_ * nu_)); }
  double DN() const { return D(-nu_, -nu_, -nu_, -4.0 * omega_ * nu_ * nu_) + lnM_; }
  double DLnOmega() const { return omega_ * D(0.0, 0.0, 0.0, 4.0 * nu_ * a_); }

 private:
  // ∂G by a variable from the derivatives of a, c, R₁ and P by it (with n held, for ∂/∂n the term in
  // the logarithms' factors is added by DN).
  double D(double dA, double dC, double dR1, double dP) const {
    const double dR = (c_ * dC + 0.5 * dP) / R_;
    const double dLnSum = c_ >= 0.0 ? (dC + dR) / sum_ : dP / P_ - (dR - dC) / (R_ - c_);
    return (n_ + 1.0) * dLnSum - (n_ - 1.0) * (dR1 + dR) / t_ - dA / a_;
  }

  double nu_, n_, omega_, a_, c_, r1_, P_, R_, sum_, t_, lnM_, G_;
};

}  // namespace orvalen::models
