#pragma once
// The best isotherm of an analysis and the residuals of the data from it, as the figures and the curves
// table show them. Both are worked out here alone, from an analysis's summary (its model and values),
// and only where they are shown: a run that shows no curve computes none.
#include <cstddef>
#include <optional>
#include <vector>

#include "grid/data/DataSetup.h"
#include "results/ResultFiles.h"
#include "results/Summary.h"

namespace orvalen {

struct PlotPoint {
  Extended x, y;
};

// The points of an isotherm: intervals + 1 equally spaced ν from 0 to a full lattice.
constexpr int kCurveIntervals = 200;
std::vector<PlotPoint> IsothermCurve(const AnalysisSummary& summary, int intervals = kCurveIntervals);

// True when the data as read are the pairs the data copy was converted from, so that [E]_b and [E]_f
// belong to the run's points.
bool SameData(const DataSet& asRead, const DataCopy& converted);

// One data point against the best isotherm: measured ν/L minus the isotherm at the point's ν, and
// measured [E]_b minus the [E]_b the isotherm predicts at the point's [E]_f. A residual the model cannot
// give is absent: ν beyond a full lattice, or no [E]_b at that [E]_f; without the data as read (or when
// they are not the run's) there are no [E]_b residuals.
struct PointResidual {
  Extended nu, nuOverL;
  std::optional<Extended> nuOverLFit, nuOverLResidual;
  std::optional<Extended> freeLigand, bound, boundFit, boundResidual;
};
std::vector<PointResidual> ResidualsOf(const AnalysisSummary& summary, const DataCopy& converted,
                                       const DataSet* asRead);

}  // namespace orvalen
