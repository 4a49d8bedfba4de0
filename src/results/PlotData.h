#pragma once
// What the figures of a run show, made from its record: the Scatchard points with each analysis's best
// isotherm, the error profiles of Methods 1 to 4 over n, the histogram of the bootstrap's n, and the
// residuals of the data from each best isotherm. Everything here is extended; only drawing narrows it.
// The figures read nothing else: no file, no setting, no list of analyses of their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "results/Curves.h"
#include "results/RunRecord.h"

namespace orvalen {

// How one analysis is drawn: its name, colour and marker come from its registry entry.
struct FigureStyle {
  std::string legend;  // in the Scatchard and profile legends ("M1", "Direct")
  std::string mark;    // one character in the residual legends ("1", "D")
  uint32_t colour;     // 0xRRGGBB
  Marker marker;
};

// The residuals of the data from one best isotherm, against ν and against [E]_f; points where either is
// undefined are counted.
struct FigureResiduals {
  std::vector<PlotPoint> nuOverL;
  std::vector<PlotPoint> bound;
  size_t outsideIsotherm = 0;  // points with ν beyond a full lattice: no ν/L residual
  size_t unpredicted = 0;      // points for which no [E]_b can be predicted
};

// "n = 3.004, K = 1.994E5": each estimate in the window's style, a constant in scientific form.
std::string EstimatesText(const std::vector<SummaryEstimate>& estimates);
// The legend's line of an analysis: "M1: n = 3.004, K = 1.994E5".
std::string FitLabel(const AnalysisSummary& s);

struct FigureFit {
  FigureStyle style;
  std::string label;  // the legend's line: "M1: n = 3.004, K = 1.994E5"
  std::vector<PlotPoint> isotherm;
  FigureResiduals residuals;
};

// The error measure of every accepted candidate of a method against its n, in grid order.
struct ErrorProfile {
  FigureStyle style;
  const char* measure;  // "ECM", or "EAM" for Method 3
  std::vector<PlotPoint> points;
};

// The number of replicates that chose each n, smallest n first.
struct HistogramBin {
  Extended n;
  size_t count;
};
std::vector<HistogramBin> ReplicateHistogram(const std::vector<ReplicateResult>& replicates);

struct RunPlotData {
  std::string title;                // names the run (the data file)
  std::vector<PlotPoint> measured;  // (ν, ν/L) of every pair, as converted
  std::vector<FigureFit> fits;      // one per analysis with a best isotherm, in the registry's order
  std::vector<ErrorProfile> profiles;
  std::vector<HistogramBin> histogram;  // empty when Method 5 gave no results
  uint32_t histogramColour = 0;         // Method 5's colour
  Extended binWidth = 0.0L;             // the grid step, the width of a histogram bar
  // Whether the run was asked for Methods 1 to 4 (any of them) and for Method 5: an empty figure says
  // "not selected" rather than "no results", which would read as a failure.
  bool candidateMethodsSelected = true;
  bool bootstrapSelected = true;
};

// The plot data of a finished run from its record (its results read back and its data as read). Throws
// FileError when the record has no results or data, or the data file no longer matches the data copy.
RunPlotData MakePlotData(const std::string& title, const RunRecord& record, const RunSettings& settings);

}  // namespace orvalen
