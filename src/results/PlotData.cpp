/*
 * Turns a run's record into the points, labels and bins that its figures draw. MakePlotData first
 * makes sure that the results and the data as read are both there and agree, since
 * FigureResidualsOf dereferences both without asking. It then walks the summaries in their order,
 * so that a fit and, for Methods 1 to 4, its error profile come from the same entry. Legend lines
 * go through FitLabel and EstimatesText, the histogram through ReplicateHistogram.
 */
#include "results/PlotData.h"

#include <algorithm>

#include "platform/FileError.h"
#include "results/ValueText.h"

namespace orvalen {
namespace {

FigureStyle StyleOf(const AnalysisInfo& info) { return {info.legend, info.mark, info.colour, info.marker}; }

FigureResiduals FigureResidualsOf(const AnalysisSummary& s, const RunRecord& record) {
  FigureResiduals out;
  for (const PointResidual& p : ResidualsOf(s, record.results->converted, &*record.asRead)) {
    // The two residuals are optional independently, so a point can be drawn in one plot and
    // counted as missing in the other.
    if (p.nuOverLResidual)
      out.nuOverL.push_back({p.nu, *p.nuOverLResidual});
    else
      ++out.outsideIsotherm;
    if (p.boundResidual)
      out.bound.push_back({*p.freeLigand, *p.boundResidual});
    else
      ++out.unpredicted;
  }
  return out;
}

}  // namespace

std::string EstimatesText(const std::vector<SummaryEstimate>& estimates) {
  std::string text;
  for (const SummaryEstimate& e : estimates)
    text += std::string(text.empty() ? "" : ", ") + e.text + " = " +
            (e.logScale ? WindowNumberOfK(e.value) : WindowNumberOfN(e.value));
  return text;
}

std::string FitLabel(const AnalysisSummary& s) { return std::string(s.info->legend) + ": " + EstimatesText(s.estimates); }

std::vector<HistogramBin> ReplicateHistogram(const std::vector<ReplicateResult>& replicates) {
  Values ns;
  for (const ReplicateResult& r : replicates) ns.push_back(r.n);
  // Sorting brings equal n together, so comparing with the last bin is enough: 3, 2, 3 becomes 2,
  // 3, 3 and gives the bins (2, 1) and (3, 2).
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

RunPlotData MakePlotData(const std::string& title, const RunRecord& record, const RunSettings& settings) {
  if (!record.results) throw FileError(record.readError.empty() ? "the run has no results" : record.readError);
  if (!record.asRead) throw FileError("the data file cannot be read again");
  const RunResults& results = *record.results;
  const DataCopy& copy = results.converted;
  // The residuals of [E]_b pair the data file's values with the data copy's: both must be of this run.
  if (!SameData(*record.asRead, copy)) throw FileError("the data file no longer holds the data of the run");

  RunPlotData plot;
  plot.title = title;
  for (size_t i = 0; i < copy.nu.size(); ++i) plot.measured.push_back({copy.nu[i], copy.nuOverL[i]});
  for (const AnalysisSummary& s : record.summaries) {
    if (!s.HasCurve()) continue;
    plot.fits.push_back({StyleOf(*s.info), FitLabel(s), IsothermCurve(s), FigureResidualsOf(s, record)});
    const int method = s.info->method;
    // Only Methods 1 to 4 have a slot in the candidates; any other analysis stops here with its
    // curve and residuals.
    if (method < 1 || method > 4) continue;
    const auto& m = results.candidates[static_cast<size_t>(method - 1)];
    const CandidateLayout& layout = LayoutOfMethod(method);
    ErrorProfile profile{StyleOf(*s.info), layout.fields[layout.errorField], {}};
    // Field 0 is n in all four layouts; the error is field 4 for Methods 1, 2 and 4 but field 2
    // for Method 3.
    for (const Values& candidate : m->file.candidates)
      profile.points.push_back({candidate[0], candidate[layout.errorField]});
    plot.profiles.push_back(std::move(profile));
  }
  for (const AnalysisSummary& s : record.summaries)
    if (s.info->method == 5) plot.histogramColour = s.info->colour;
  if (results.bootstrap) plot.histogram = ReplicateHistogram(results.bootstrap->replicates);
  plot.binWidth = settings.PartitionStep;
  const auto& selected = record.request.methods;
  plot.candidateMethodsSelected = selected[0] || selected[1] || selected[2] || selected[3];
  plot.bootstrapSelected = selected[4];
  return plot;
}

}  // namespace orvalen
