/*
 * Evaluates an analysis's model in two directions: from ν to ν/L for the curve and the ν/L
 * residuals, and from [E]_f to ν, scaled by the total DNA, for the [E]_b residuals. A summary
 * without a curve yields empty results.
 */
#include "results/Curves.h"

namespace orvalen {

std::vector<PlotPoint> IsothermCurve(const AnalysisSummary& summary, int intervals) {
  std::vector<PlotPoint> curve;
  // HasCurve comes first, since the model is dereferenced right after it; zero intervals would
  // make the first point 0 / 0.
  if (!summary.HasCurve() || !summary.model->Describes(summary.values) || intervals < 1) return curve;
  const Extended full = summary.model->FullLattice(summary.values);
  for (int k = 0; k <= intervals; ++k) {
    // The last ν is a full lattice itself: k / intervals is exactly 1 there.
    const Extended nu = full * (static_cast<Extended>(k) / static_cast<Extended>(intervals));
    curve.push_back({nu, summary.model->NuOverL(nu, summary.values)});
  }
  return curve;
}

bool SameData(const DataSet& asRead, const DataCopy& converted) {
  if (asRead.X.size() != converted.nu.size() || asRead.Y.size() != converted.nu.size()) return false;
  for (size_t i = 0; i < converted.nu.size(); ++i)
    if (asRead.X[i] / asRead.DnaTotal != converted.nu[i]) return false;
  return true;
}

std::vector<PointResidual> ResidualsOf(const AnalysisSummary& summary, const DataCopy& converted,
                                       const DataSet* asRead) {
  std::vector<PointResidual> points;
  if (!summary.HasCurve()) return points;
  const models::BindingModel& model = *summary.model;
  const std::span<const Extended> values = summary.values;
  // SameData also ensures that X and Y are as long as nu, which the indexing in the loop relies
  // on.
  const bool withBound = asRead != nullptr && SameData(*asRead, converted);
  for (size_t i = 0; i < converted.nu.size(); ++i) {
    PointResidual p{converted.nu[i], converted.nuOverL[i], {}, {}, {}, {}, {}, {}};
    if (model.Inside(p.nu, values)) {
      const Extended fitted = model.NuOverL(p.nu, values);
      p.nuOverLFit = fitted;
      p.nuOverLResidual = p.nuOverL - fitted;
    }
    // Independent of the test on ν above: a point beyond the full lattice can still get an [E]_b
    // residual.
    if (withBound) {
      p.freeLigand = asRead->Y[i];
      p.bound = asRead->X[i];
      Extended predicted = 0.0L;
      if (model.NuAtFreeLigand(asRead->Y[i], values, predicted)) {
        // Multiplying by the total undoes the division seen in SameData: ν = 0.5 with a total of 4
        // gives 2.
        const Extended boundFit = predicted * asRead->DnaTotal;
        p.boundFit = boundFit;
        p.boundResidual = asRead->X[i] - boundFit;
      }
    }
    points.push_back(p);
  }
  return points;
}

}  // namespace orvalen
