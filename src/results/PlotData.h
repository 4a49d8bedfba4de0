#pragma once
// What the figures of a run show, computed from the files the run wrote: the Scatchard points with each
// method's best isotherm, the error profiles over n, the histogram of the bootstrap's n, and the
// residuals of the data from each best isotherm. Everything here is extended; only drawing narrows it.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "results/RunRecord.h"
#include "grid/data/DataSetup.h"
#include "results/ResultFiles.h"
#include "analyses/direct/DirectFit.h"

namespace orvalen {

struct PlotPoint {
  Extended x, y;
};

// The isotherm ν/L = K·(1 − nν)·[(1 − nν)/(1 − (n − 1)ν)]^(n − 1) for 0 <= ν <= 1/n (n >= 1).
Extended IsothermNuOverL(Extended n, Extended K, Extended nu);
// True when ν lies where the isotherm is defined: 0 <= ν <= 1/n.
bool InsideIsotherm(Extended n, Extended nu);
// The isotherm at intervals + 1 equally spaced ν from 0 to 1/n.
std::vector<PlotPoint> IsothermCurve(Extended n, Extended K, int intervals);
// The ν in (0, 1/n) at which the isotherm meets a free concentration L: ν/L(ν) · L = ν, by bisection (the
// left side falls and the right rises, so there is one root for K > 0 and L > 0). False when K or L is
// not above 0.
bool NuAtFreeLigand(Extended n, Extended K, Extended freeLigand, Extended& nu);

// A method's best candidate: Methods 1 to 4 the first of the ranking, Method 5 the bootstrap means; the
// direct fit's estimates as analysis 6.
struct BestFit {
  int method;  // 1 to 5, or kDirectFitAnalysis
  Extended n, K;
};
inline constexpr int kDirectFitAnalysis = 6;
// The direct fit as a best fit, when it fitted.
std::optional<BestFit> DirectBestFit(const fit::DirectFitResult* direct);
std::vector<BestFit> BestFits(const RunResults& results);

// The error measure of every accepted candidate against its n, in grid order.
struct ErrorProfile {
  int method;           // 1 to 4
  const char* measure;  // "ECM", or "EAM" for Method 3
  std::vector<PlotPoint> points;
};
std::vector<ErrorProfile> ErrorProfiles(const RunResults& results);

// The number of replicates that chose each n, smallest n first.
struct HistogramBin {
  Extended n;
  size_t count;
};
std::vector<HistogramBin> ReplicateHistogram(const std::vector<ReplicateResult>& replicates);

// The residuals of the data from one best isotherm: measured ν/L minus the isotherm at the point's ν
// (against ν), and measured [E]_b minus the [E]_b the isotherm predicts at the point's [E]_f, that is
// ν·[DNA]_o for the ν of NuAtFreeLigand (against [E]_f). Points where either is undefined are counted.
struct FitResiduals {
  std::vector<PlotPoint> nuOverL;
  std::vector<PlotPoint> bound;
  size_t outsideIsotherm = 0;  // points with ν beyond 1/n: no ν/L residual
  size_t unpredicted = 0;      // points for which no [E]_b can be predicted
};
FitResiduals ResidualsOf(const BestFit& fit, const DataSet& asRead, const DataCopy& converted);

struct MethodFigure {
  BestFit fit;
  std::vector<PlotPoint> isotherm;
  FitResiduals residuals;
};

struct RunPlotData {
  std::string title;                // names the run (the data file)
  std::vector<PlotPoint> measured;  // (ν, ν/L) of every pair, as converted
  std::vector<MethodFigure> fits;   // one per successful method, in method order, then the direct fit
  std::vector<ErrorProfile> profiles;
  std::vector<HistogramBin> histogram;  // empty when Method 5 gave no results
  Extended binWidth = 0.0L;             // the grid step, the width of a histogram bar
};

// The plot data of a finished run, with the direct fit's curve and residuals when it is given.
RunPlotData MakePlotData(const std::string& title, const RunResults& results, const DataSet& asRead,
                         const RunSettings& settings, const fit::DirectFitResult* direct = nullptr);

// Reads what a finished run wrote and makes its plot data; throws FileError when a file is missing, does
// not hold what it announces, or the data file no longer matches the data copy.
RunPlotData CollectPlotData(const RunFiles& files, const RunSettings& settings, const RunReport& report);

}  // namespace orvalen
