#pragma once
// The non-cooperative lattice model of McGhee and von Hippel: a ligand covering n units of the lattice
// binds with the intrinsic constant K,
//   ν/L = K (1 − nν) ((1 − nν) / (1 − (n − 1)ν))^(n − 1),   0 ≤ ν ≤ 1/n.
// Parameters, in fit order: K (fitted as ln K) and n (1 to 100). The grid methods keep their own 80-bit
// transcription of it (grid/model/Model.h), untouched.
#include "models/BindingModel.h"

namespace orvalen::models {

class McGheeVonHippel final : public BindingModel {
 public:
  // The index of each parameter in the vectors of values and coordinates.
  static constexpr std::size_t kK = 0;
  static constexpr std::size_t kN = 1;

  std::string_view Name() const override { return "McGhee-von Hippel, non-cooperative"; }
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
const McGheeVonHippel& NonCooperative();

}  // namespace orvalen::models
