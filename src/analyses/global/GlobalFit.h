#pragma once
// The global fit: one binding model fitted to several titrations of one system at once. The parameters
// the user shares take one value over every titration; the others are fitted per titration. Each
// titration keeps its own [DNA]_o and is weighed by its own residual variance, the σ of its fit alone,
// so that a noisy titration counts for less. The titrations are compared with their separate fits by
// the extra-sum-of-squares F test: do they agree on the shared parameters?
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "analyses/direct/DirectFit.h"
#include "analyses/engine/Comparison.h"
#include "analyses/engine/FitResult.h"
#include "analyses/global/SharedBlocks.h"
#include "models/BindingModel.h"

namespace orvalen::fit {

struct GlobalOptions {
  const models::BindingModel* model = nullptr;  // the non-cooperative or the cooperative lattice
  std::vector<bool> shared;  // per parameter of the model, in its order: one value for every titration
  FitOptions fit;            // the level, the error model, the solver's iterations (no bootstrap)
};

// One titration of a global fit.
struct GlobalTitration {
  // The titration under the global fit: the model's parameters, the shared ones with the global fit's
  // estimates and intervals (profile and asymptotic), its own ones with their asymptotic intervals; the
  // sum, points and residual standard deviation its own residuals give there.
  FitResult global;
  FitResult alone;     // the same model fitted to this titration alone (asymptotic intervals)
  double sigma = 0.0;  // the σ it is weighed by: its fit alone's residual standard deviation
  double largestFree = 0.0;  // its largest [E]_f, which the warnings quote
};

// Do the titrations agree? The shared fit against the separate ones, on every point with the same weights.
struct Agreement {
  NestedComparison test;        // F and AICc ("nested" the shared fit, "full" the separate fits), and p
                                // by the Welch–James reference
  WelchJames welch;             // that reference: F·q / scale against F(q, dof)
  std::size_t furthest = 0;     // the titration whose fit alone lies furthest from the others' combined
  std::size_t parameter = 0;    // the shared parameter (model's index) on which it lies furthest
  double distance = 0.0;        // its squared distance in the metric of both covariances
  bool Disagree() const { return test.made && test.rejectsNested; }
};

struct GlobalFit {
  const models::BindingModel* model = nullptr;
  std::vector<bool> shared;
  // The global fit over its own coordinates: the shared parameters once, the others once per titration
  // (`coordinates` maps each titration's parameters to them). Its sum is weighed by every titration's σ,
  // so that its residual standard deviation is near 1 when the titrations agree.
  FitResult joint;
  std::vector<std::vector<std::size_t>> coordinates;
  std::vector<GlobalTitration> titrations;
  Agreement agreement;
  bool fitted = false;  // false when a titration's fit alone could not be made, or too few points remain
  std::string failure;  // why not, for people

  // The estimate of shared parameter j (its global fit's) in the model's order.
  const Estimate& Shared(std::size_t j) const { return titrations.front().global.estimates[j]; }
  std::size_t SharedCount() const;
};

// Fits `options.model` to every titration alone and to all at once, sharing `options.shared`, with the
// profile intervals of the shared parameters and the agreement test. Throws std::invalid_argument for
// fewer than two titrations, no model, a `shared` of another size, or a level outside (0, 1).
GlobalFit FitGlobal(std::span<const FitInput> titrations, const GlobalOptions& options);

// The text of what is shared, as the command line takes it: "all", or the keys joined by commas ("n",
// "n,omega").
std::string SharedText(const models::BindingModel& model, const std::vector<bool>& shared);
// `shared` from such a text (keys or "all"); false, leaving it as it was, for a key the model lacks, a key
// given twice, or nothing shared.
bool ParseShared(const models::BindingModel& model, const std::string& text, std::vector<bool>& shared);

}  // namespace orvalen::fit
