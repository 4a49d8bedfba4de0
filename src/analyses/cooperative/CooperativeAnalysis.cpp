/*
 * Fits the cooperative lattice in two stages and judges the gain. A non-cooperative fit, handed in
 * or made here, gives both a start and a sum to compare with; the full fit runs from that start,
 * and the comparison is stored in its result. VerdictOf works from that stored comparison and
 * omega alone.
 */
#include "analyses/cooperative/CooperativeAnalysis.h"

#include "analyses/engine/Comparison.h"
#include "analyses/engine/FitEngine.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::fit {

FitResult FitCooperative(const FitInput& input, const FitOptions& options, const FitResult* nonCooperative) {
  const FitData data = DataOf(input);
  // The nested fit gives the sum to compare with and a start: its estimates only, without intervals.
  const bool madeAlready = nonCooperative != nullptr && nonCooperative->model == &models::NonCooperative() &&
                           nonCooperative->pointsUsed == data.lnNu.size() && nonCooperative->level == options.level &&
                           nonCooperative->errors.kind == options.errors.kind &&
                           nonCooperative->errors.ratio == options.errors.ratio;
  // Declared outside the branch so that the reference taken below stays valid until the comparison
  // is done.
  FitResult fitted;
  if (!madeAlready) {
    FitOptions nestedOptions = options;
    nestedOptions.profiles = false;
    nestedOptions.bootstrapReplications = 0;
    // A start given by the caller is meant for the three-parameter model and does not suit this
    // two-parameter one.
    nestedOptions.start.clear();
    fitted = FitModel(models::NonCooperative(), data, nestedOptions);
  }
  const FitResult& nested = madeAlready ? *nonCooperative : fitted;

  FitOptions fullOptions = options;
  // Without nested estimates the caller's start, if any, goes to the engine unchanged.
  if (nested.fitted) {
    using C = models::Cooperative;
    using N = models::McGheeVonHippel;
    fullOptions.start.assign(3, 0.0);
    fullOptions.start[C::kK] = nested.estimates[N::kK].coordinate;
    fullOptions.start[C::kN] = nested.estimates[N::kN].coordinate;
    fullOptions.start[C::kOmega] = 0.0;
  }
  FitResult full = FitModel(models::CooperativeLattice(), data, fullOptions);
  full.nested = CompareNested(full, nested, options.level);
  return full;
}

Cooperativity VerdictOf(const FitResult& cooperative) {
  if (!cooperative.nested || !cooperative.nested->made) return Cooperativity::Undecided;
  if (!cooperative.nested->rejectsNested) return Cooperativity::NoEvidence;
  return cooperative.Of("omega").value > 1.0 ? Cooperativity::Cooperative : Cooperativity::AntiCooperative;
}

}  // namespace orvalen::fit
