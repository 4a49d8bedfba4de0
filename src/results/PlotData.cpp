#include "results/PlotData.h"

#include <algorithm>
#include <cmath>

#include "platform/FileError.h"

namespace orvalen {

bool InsideIsotherm(Extended n, Extended nu) {
  if (!(n >= 1.0L) || !(nu >= 0.0L)) return false;
  return 1.0L - n * nu >= 0.0L && 1.0L - (n - 1.0L) * nu > 0.0L;
}

Extended IsothermNuOverL(Extended n, Extended K, Extended nu) {
  const Extended b = 1.0L - n * nu;
  // At ν = 1/n the lattice is full and the isotherm is 0; rounding of n·ν must not take b below 0.
  if (b <= 0.0L) return 0.0L;
  const Extended a = 1.0L - (n - 1.0L) * nu;
  return K * b * std::pow(b / a, n - 1.0L);
}

std::vector<PlotPoint> IsothermCurve(Extended n, Extended K, int intervals) {
  std::vector<PlotPoint> curve;
  if (!(n >= 1.0L) || !std::isfinite(n) || !std::isfinite(K) || intervals < 1) return curve;
  const Extended full = 1.0L / n;
  for (int k = 0; k <= intervals; ++k) {
    // The last ν is 1/n itself: k / intervals is exactly 1 there.
    const Extended nu = full * (static_cast<Extended>(k) / static_cast<Extended>(intervals));
    curve.push_back({nu, IsothermNuOverL(n, K, nu)});
  }
  return curve;
}

bool NuAtFreeLigand(Extended n, Extended K, Extended freeLigand, Extended& nu) {
  if (!(n >= 1.0L) || !std::isfinite(n) || !(K > 0.0L) || !std::isfinite(K) || !(freeLigand > 0.0L) ||
      !std::isfinite(freeLigand))
    return false;
  // g(ν) = ν/L(ν)·L − ν is K·L > 0 at ν = 0 and −1/n at ν = 1/n, and falls in between.
  Extended low = 0.0L;
  Extended high = 1.0L / n;
  for (int step = 0; step < 20000; ++step) {
    const Extended middle = low + (high - low) / 2.0L;
    if (middle <= low || middle >= high) break;
    if (IsothermNuOverL(n, K, middle) * freeLigand - middle > 0.0L) {
      low = middle;
    } else {
      high = middle;
    }
  }
  nu = low + (high - low) / 2.0L;
  return true;
}

std::vector<BestFit> BestFits(const RunResults& results) {
  std::vector<BestFit> fits;
  for (int method = 1; method <= 4; ++method) {
    const auto& m = results.candidates[static_cast<size_t>(method - 1)];
    if (!m || m->ranking.empty()) continue;
    const Values& best = m->file.candidates[m->ranking.front()];
    fits.push_back({method, best[0], best[LayoutOfMethod(method).kField]});
  }
  if (results.bootstrap) fits.push_back({5, results.bootstrap->summary.mean[0], results.bootstrap->summary.mean[1]});
  return fits;
}

std::vector<ErrorProfile> ErrorProfiles(const RunResults& results) {
  std::vector<ErrorProfile> profiles;
  for (int method = 1; method <= 4; ++method) {
    const auto& m = results.candidates[static_cast<size_t>(method - 1)];
    if (!m) continue;
    const CandidateLayout& layout = LayoutOfMethod(method);
    ErrorProfile profile{method, layout.fields[layout.errorField], {}};
    for (const Values& candidate : m->file.candidates) profile.points.push_back({candidate[0], candidate[layout.errorField]});
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

std::vector<HistogramBin> ReplicateHistogram(const std::vector<ReplicateResult>& replicates) {
  Values ns;
  for (const ReplicateResult& r : replicates) ns.push_back(r.n);
  std::sort(ns.begin(), ns.end());
  std::vector<HistogramBin> bins;
  for (Extended n : ns) {
    if (bins.empty() || bins.back().n != n) {
      bins.push_back({n, 1});
    } else {
      ++bins.back().count;
    }
  }
  return bins;
}

FitResiduals ResidualsOf(const BestFit& fit, const DataSet& asRead, const DataCopy& converted) {
  FitResiduals out;
  for (size_t i = 0; i < converted.nu.size(); ++i) {
    const Extended nu = converted.nu[i];
    if (InsideIsotherm(fit.n, nu)) {
      out.nuOverL.push_back({nu, converted.nuOverL[i] - IsothermNuOverL(fit.n, fit.K, nu)});
    } else {
      ++out.outsideIsotherm;
    }
    const Extended freeLigand = asRead.Y[i];
    Extended predicted = 0.0L;
    if (NuAtFreeLigand(fit.n, fit.K, freeLigand, predicted)) {
      out.bound.push_back({freeLigand, asRead.X[i] - predicted * asRead.DnaTotal});
    } else {
      ++out.unpredicted;
    }
  }
  return out;
}

std::optional<BestFit> DirectBestFit(const fit::DirectFitResult* direct) {
  if (direct == nullptr || !direct->fitted) return std::nullopt;
  return BestFit{kDirectFitAnalysis, static_cast<Extended>(direct->n), static_cast<Extended>(direct->K)};
}

RunPlotData MakePlotData(const std::string& title, const RunResults& results, const DataSet& asRead,
                         const RunSettings& settings, const fit::DirectFitResult* direct) {
  const DataCopy& copy = results.converted;
  // The residuals of [E]_b pair the data file's values with the data copy's: both must be of this run.
  bool same = asRead.X.size() == copy.nu.size() && asRead.Y.size() == copy.nu.size();
  for (size_t i = 0; same && i < copy.nu.size(); ++i) same = asRead.X[i] / asRead.DnaTotal == copy.nu[i];
  if (!same) throw FileError("the data file no longer holds the data of the run");

  RunPlotData plot;
  plot.title = title;
  for (size_t i = 0; i < copy.nu.size(); ++i) plot.measured.push_back({copy.nu[i], copy.nuOverL[i]});
  for (const BestFit& fit : BestFits(results))
    plot.fits.push_back({fit, IsothermCurve(fit.n, fit.K, 200), ResidualsOf(fit, asRead, copy)});
  if (const auto fit = DirectBestFit(direct))
    plot.fits.push_back({*fit, IsothermCurve(fit->n, fit->K, 200), ResidualsOf(*fit, asRead, copy)});
  plot.profiles = ErrorProfiles(results);
  if (results.bootstrap) plot.histogram = ReplicateHistogram(results.bootstrap->replicates);
  plot.binWidth = settings.PartitionStep;
  return plot;
}

RunPlotData CollectPlotData(const RunFiles& files, const RunSettings& settings, const RunReport& report) {
  if (report.outcome != RunOutcome::Finished) throw FileError("the run did not finish");
  const RunResults results = ReadRunResults(files, report.succeeded, report.succeeded);
  DataSet asRead;
  SetupFailure failure;
  const bool readFailed = ReadDataFile(files, asRead, failure);
  if (readFailed) throw FileError("the data file cannot be read again: " + failure.detail);
  return MakePlotData(files.BaseName, results, asRead, settings);
}

}  // namespace orvalen
