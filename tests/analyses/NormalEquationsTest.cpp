// The normal equations' adjugate and determinant: the written-out formulas to the bit for one and two
// parameters, and the exact adjugate of an integer matrix for three.
#include "analyses/engine/NormalEquations.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvalen::fit {
namespace {

TEST(NormalEquations, OneAndTwoParametersAreTheFormulasWrittenOut) {
  // Values whose products all round, so that another order of the operations would show.
  const double A = 0.1, B = 0.7 / 3.0, C = 3.3, g1 = -1.0 / 7.0, g2 = 2.0 / 3.0;
  EXPECT_EQ(Determinant({A}, 1), A);
  EXPECT_EQ(Adjugate({A}, 1), std::vector<double>{1.0});
  EXPECT_EQ(Determinant({A, B, B, C}, 2), A * C - B * B);
  EXPECT_EQ(Adjugate({A, B, B, C}, 2), (std::vector<double>{C, -B, -B, A}));
  // The step through the adjugate is −(C g₁ − B g₂)/det, −(A g₂ − B g₁)/det.
  const std::vector<double> adj = Adjugate({A, B, B, C}, 2);
  const double det = A * C - B * B;
  EXPECT_EQ(-(adj[0] * g1 + adj[1] * g2) / det, -(C * g1 - B * g2) / det);
  EXPECT_EQ(-(adj[2] * g1 + adj[3] * g2) / det, -(A * g2 - B * g1) / det);
}

TEST(NormalEquations, ThreeByThreeAdjugateIsExact) {
  const std::vector<double> a = {4, 1, 2, 1, 3, 0, 2, 0, 5};
  EXPECT_EQ(Determinant(a, 3), 43.0);
  EXPECT_EQ(Adjugate(a, 3), (std::vector<double>{15, -5, -6, -5, 16, 2, -6, 2, 11}));
  // Not symmetric: the adjugate is the transposed matrix of cofactors.
  const std::vector<double> b = {1, 2, 0, 0, 1, 3, 4, 0, 1};
  EXPECT_EQ(Determinant(b, 3), 25.0);
  const std::vector<double> adj = Adjugate(b, 3);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < 3; ++k) s += adj[i * 3 + k] * b[k * 3 + j];
      EXPECT_EQ(s, i == j ? 25.0 : 0.0) << i << " " << j;
    }
}

}  // namespace
}  // namespace orvalen::fit
