#pragma once
// Small dense square matrices (a few rows) for the statistics and starts of the analyses.
#include <cstddef>
#include <vector>

namespace orvalen::fit {

// A small square matrix, row by row.
struct Square {
  std::size_t size = 0;
  std::vector<double> a;
  explicit Square(std::size_t n = 0) : size(n), a(n * n, 0.0) {}
  double& operator()(std::size_t i, std::size_t j) { return a[size * i + j]; }
  double operator()(std::size_t i, std::size_t j) const { return a[size * i + j]; }
};

// The inverse by Gauss–Jordan elimination with partial pivoting; false when singular.
bool Invert(const Square& m, Square& inverse);
Square Product(const Square& x, const Square& y);

}  // namespace orvalen::fit
