#pragma once
// The five charts of a run's figures, each made from the run's plot data alone (Qt Charts).
#include <QString>

#include "results/PlotData.h"

class QChart;

namespace orvalen {

// An empty chart with the figures' title font and margins.
QChart* NewChart(const QString& title);
// ν/L against ν: the data and each analysis's best isotherm, named with its estimates.
QChart* ScatchardChart(const RunPlotData& data);
// The error of every accepted candidate of Methods 1 to 4 over n, each on a scale of 0 to 1.
QChart* ProfileChart(const RunPlotData& data);
// The n of the bootstrap's replicates.
QChart* HistogramChart(const RunPlotData& data);
// The residuals of ν/L against ν, or of [E]_b against [E]_f (bound), of every best isotherm.
QChart* ResidualChart(const RunPlotData& data, bool bound);

}  // namespace orvalen
