#pragma once
// Where the figures' legends stand: in rows under their plots, never over a point or a curve.
class QChart;

namespace orvalen {

// A legend under the plot that wraps into as many rows as its entries need, the chart's bottom margin
// growing to hold them, placed again whenever the plot area moves; an entry too wide for the chart is
// broken into lines after its commas ("Coop.: n = 3.009, K = 1.993E5," over "ω = 1.009E0"). Qt's legend
// under a chart keeps to one row and, when its entries do not fit, shortens every label, to nothing for
// a one-character label.
void PlaceLegendBelow(QChart* chart);

}  // namespace orvalen
