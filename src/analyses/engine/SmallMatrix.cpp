/*
 * Inverts and multiplies small dense square matrices; the inverse grows out of an identity matrix
 * that undergoes the same row operations as a working copy of the input.
 */
#include "analyses/engine/SmallMatrix.h"

#include <cmath>
#include <utility>

namespace orvalen::fit {

bool Invert(const Square& m, Square& inverse) {
  const std::size_t n = m.size;
  Square a = m;
  inverse = Square(n);
  for (std::size_t i = 0; i < n; ++i) inverse(i, i) = 1.0;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::abs(a(r, c)) > std::abs(a(pivot, c))) pivot = r;
    // The negated test makes a NaN pivot fail along with a zero one. On false, `inverse` holds
    // partly reduced rows and must not be used.
    if (!(std::abs(a(pivot, c)) > 0.0) || !std::isfinite(a(pivot, c))) return false;
    for (std::size_t k = 0; k < n; ++k) {
      std::swap(a(c, k), a(pivot, k));
      std::swap(inverse(c, k), inverse(pivot, k));
    }
    const double d = a(c, c);
    for (std::size_t k = 0; k < n; ++k) {
      a(c, k) /= d;
      inverse(c, k) /= d;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      // Copied first, because the loop overwrites a(r, c) when k reaches c.
      const double f = a(r, c);
      for (std::size_t k = 0; k < n; ++k) {
        a(r, k) -= f * a(c, k);
        inverse(r, k) -= f * inverse(c, k);
      }
    }
  }
  return true;
}

Square Product(const Square& x, const Square& y) {
  Square z(x.size);
  for (std::size_t i = 0; i < x.size; ++i)
    for (std::size_t j = 0; j < x.size; ++j)
      for (std::size_t k = 0; k < x.size; ++k) z(i, j) += x(i, k) * y(k, j);
  return z;
}

}  // namespace orvalen::fit
