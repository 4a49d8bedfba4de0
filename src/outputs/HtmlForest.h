#pragma once
// The forest plot of the HTML report: one estimate (n or K) of every analysis of every file on one axis,
// each with every interval it has, the kind of each drawn its own way and named in the legend, so a range
// of kept candidates is never read as a confidence interval. Inline SVG, drawn here without Qt.
#include <string>
#include <vector>

#include "outputs/ReportRun.h"

namespace orvalen {

// The plot of the estimate `key` ("n", "K") across the runs, as an <svg> element; a log axis when the
// estimate spans decades (its logScale). Values and ends a log axis cannot show (0 or less) are left out
// and counted under the plot. Empty when no run has the estimate.
std::string ForestPlotSvg(const std::vector<ReportRun>& runs, const std::string& key, const std::string& axisTitle);

}  // namespace orvalen
