#pragma once
// Gauss–Newton's normal equations over some of the parameters, N = JᵀJ and g = Jᵀr over the Jacobian's
// columns `free`, solved through N's adjugate and determinant. Written out for one or two parameters
// that is the textbook formula, operation for operation: the step −g/d, or −(C g₁ − B g₂)/(AC − B²) and
// −(A g₂ − B g₁)/(AC − B²); so every model's fit keeps the last bits of those formulas.
#include <cstddef>
#include <span>
#include <vector>

#include "analyses/engine/Residuals.h"

namespace orvalen::fit {

class NormalEquations {
 public:
  NormalEquations(const Residuals& res, std::span<const std::size_t> free);

  std::size_t size() const { return size_; }
  double N(std::size_t i, std::size_t j) const { return N_[i * size_ + j]; }
  double g(std::size_t i) const { return g_[i]; }
  double Adjugate(std::size_t i, std::size_t j) const { return adjugate_[i * size_ + j]; }
  double Determinant() const { return det_; }

  // True when every diagonal entry is above zero: no column of the Jacobian vanishes.
  bool DiagonalPositive() const;
  // scale · N₁₁ · N₂₂ · …, multiplied left to right: the determinant of N if its columns were orthogonal,
  // scaled, for the tests of a (nearly) singular N.
  double ScaledDiagonalProduct(double scale) const;
  // The Gauss–Newton step −N⁻¹g = −adj(N) g / det N, one entry per free parameter.
  std::vector<double> Step() const;
  // The decrease of S the step promises, gᵀN⁻¹g = gᵀ adj(N) g / det N.
  double DecreasePromised() const;

 private:
  double AdjugateTimesG(std::size_t i) const;  // Σ_j adj_ij g_j

  std::size_t size_;
  std::vector<double> N_, g_, adjugate_;
  double det_;
};

// The determinant of the square matrix a (n × n, row by row) by expansion along the first row: for 2 × 2
// exactly a₁₁a₂₂ − a₁₂a₂₁.
double Determinant(const std::vector<double>& a, std::size_t n);
// The adjugate of a, row by row: adj(a) a = det(a) I.
std::vector<double> Adjugate(const std::vector<double>& a, std::size_t n);

}  // namespace orvalen::fit
