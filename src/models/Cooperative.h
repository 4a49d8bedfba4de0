#pragma once
// The cooperative lattice model: a ligand covering n units binds with the intrinsic constant K, and each
// pair of ligands bound side by side multiplies the weight by ω (ω > 1: they prefer to sit together,
// ω < 1: they avoid it, ω = 1: the non-cooperative model). With a = 1 − nν, c = 1 − (n + 1)ν,
// R₁ = 1 − (n − 1)ν and R = √(c² + 4ωνa):
//   ν/L = K a M^(n − 1) Q²,   M = (c + R) / (R₁ + R),   Q = 2ων / (R − c),
// which is the closed form ν/L = K a [((2ω − 1)a + ν − R) / (2(ω − 1)a)]^(n − 1) [(c + R) / (2a)]² with
// its 0/0 at ω = 1 and at a full lattice taken out: (c + R)(R − c) = 4ωνa, and the factor in square
// brackets is 1 − 2ν/(R₁ + R). Of c + R and R − c the one without cancellation is formed, the other from
// their product, so every factor is exact to rounding for any ω and ν in (0, 1/n).
// Parameters, in fit order: K (fitted as ln K), n (1 to 100), ω (1E-3 to 1E4, fitted as ln ω).
#include "models/BindingModel.h"

namespace orvalen::models {

class Cooperative final : public BindingModel {
 public:
  static constexpr std::size_t kK = 0;
  static constexpr std::size_t kN = 1;
  static constexpr std::size_t kOmega = 2;

  std::string_view Name() const override { return "cooperative lattice"; }
  std::span<const Parameter> Parameters() const override;
  std::span<const std::size_t> ReadingOrder() const override;

  bool Describes(std::span<const Extended> values) const override;
  Extended FullLattice(std::span<const Extended> values) const override;
  bool Inside(Extended nu, std::span<const Extended> values) const override;
  Extended NuOverL(Extended nu, std::span<const Extended> values) const override;
  bool NuAtFreeLigand(Extended freeLigand, std::span<const Extended> values, Extended& nu) const override;

  double SolveLnNu(double lnL, std::span<const double> theta, double guess,
                   std::span<double> gradient) const override;
  double SlopeInLnL(double lnL, std::span<const double> theta, double lnNu) const override;
  double LnFreeAt(double lnNu, std::span<const double> theta, std::span<double> gradient,
                  double& slope) const override;
  double LnNuCeiling(std::span<const double> theta) const override;
  Refined Start(const StartData& data, const Refine& refine) const override;
};

// The one instance every analysis and output shares.
const Cooperative& CooperativeLattice();

}  // namespace orvalen::models
