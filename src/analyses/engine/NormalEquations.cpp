/*
 * Sums the Jacobian columns and residuals held by a Residuals object into N and g, and solves for
 * the Gauss–Newton step by cofactors. The constructor does the matrix work once; the step and the
 * promised decrease then combine the stored adjugate, g and determinant. Both divide by that
 * determinant, so MinimiseOver and Polish test it first. The expansion's cost grows factorially
 * with the number of parameters, so it suits small systems.
 */
#include "analyses/engine/NormalEquations.h"

namespace orvalen::fit {
namespace {

// The determinant of the minor of a made of `rows` and `cols`, expanded along its first row. Each sum
// starts from its first term, not from 0, so the sign of a zero is that of the formula written out.
double MinorDeterminant(const std::vector<double>& a, std::size_t n, const std::vector<std::size_t>& rows,
                        const std::vector<std::size_t>& cols) {
  // An empty minor counts as 1, so a 1 × 1 matrix has adjugate 1 and a single parameter's step is
  // −g/d.
  if (rows.empty()) return 1.0;
  if (rows.size() == 1) return a[rows[0] * n + cols[0]];
  const std::vector<std::size_t> lower(rows.begin() + 1, rows.end());
  double det = 0.0;
  for (std::size_t k = 0; k < cols.size(); ++k) {
    std::vector<std::size_t> others;
    for (std::size_t c = 0; c < cols.size(); ++c)
      if (c != k) others.push_back(cols[c]);
    const double term = a[rows[0] * n + cols[k]] * MinorDeterminant(a, n, lower, others);
    if (k == 0) det = term;
    else if (k % 2 == 0) det = det + term;
    else det = det - term;
  }
  return det;
}

std::vector<std::size_t> AllBut(std::size_t n, std::size_t skip) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < n; ++i)
    if (i != skip) indices.push_back(i);
  return indices;
}

}  // namespace

double Determinant(const std::vector<double>& a, std::size_t n) {
  // Skipping index n, which no row has, selects them all.
  return MinorDeterminant(a, n, AllBut(n, n), AllBut(n, n));
}

std::vector<double> Adjugate(const std::vector<double>& a, std::size_t n) {
  std::vector<double> adj(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      // adj_ij is the cofactor of a_ji.
      const double minor = MinorDeterminant(a, n, AllBut(n, j), AllBut(n, i));
      // For 2 × 2, entry (0, 1) takes row 0 and column 1, giving −a₀₁.
      adj[i * n + j] = (i + j) % 2 == 0 ? minor : -minor;
    }
  return adj;
}

NormalEquations::NormalEquations(const Residuals& res, std::span<const std::size_t> free)
    : size_(free.size()), N_(size_ * size_), g_(size_) {
  for (std::size_t i = 0; i < size_; ++i) {
    const std::vector<double>& column = res.Column(free[i]);
    // The sums belong to the point res last evaluated; later trial evaluations leave them
    // unchanged, so DampedStep can reuse them for each λ.
    g_[i] = Dot(column, res.r());
    for (std::size_t j = i; j < size_; ++j) N_[i * size_ + j] = N_[j * size_ + i] = Dot(column, res.Column(free[j]));
  }
  adjugate_ = fit::Adjugate(N_, size_);
  det_ = fit::Determinant(N_, size_);
}

bool NormalEquations::DiagonalPositive() const {
  // The negated test makes a NaN entry fail too.
  for (std::size_t i = 0; i < size_; ++i)
    if (!(N(i, i) > 0.0)) return false;
  return true;
}

double NormalEquations::ScaledDiagonalProduct(double scale) const {
  double product = scale;
  for (std::size_t i = 0; i < size_; ++i) product = product * N(i, i);
  return product;
}

double NormalEquations::AdjugateTimesG(std::size_t i) const {
  if (size_ == 0) return 0.0;
  double s = Adjugate(i, 0) * g_[0];
  for (std::size_t j = 1; j < size_; ++j) s = s + Adjugate(i, j) * g_[j];
  return s;
}

std::vector<double> NormalEquations::Step() const {
  std::vector<double> step(size_);
  for (std::size_t i = 0; i < size_; ++i) step[i] = -AdjugateTimesG(i) / det_;
  return step;
}

double NormalEquations::DecreasePromised() const {
  // Without free parameters there is no g_[0] to read.
  if (size_ == 0) return 0.0;
  double s = g_[0] * AdjugateTimesG(0);
  for (std::size_t i = 1; i < size_; ++i) s = s + g_[i] * AdjugateTimesG(i);
  return s / det_;
}

}  // namespace orvalen::fit
