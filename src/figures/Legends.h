#pragma once
// Where the figures' legends stand: the Scatchard legend inside the corner of its plot area that hides
// the fewest data points, the residual legends in rows under their plots.
class QChart;

namespace orvalen {

// The Scatchard legend in a corner of the plot area, placed again whenever the plot area moves.
void PlaceLegendInside(QChart* chart);
// Places it once, in the corner that hides the fewest points of the chart's scatter series, the top
// right on a tie: one entry per visible marker, as wide as its longest line with its box; an entry too
// wide for the plot area is broken into lines after its commas.
void PlaceLegend(QChart* chart);

// A legend under the plot that wraps into as many rows as its entries need, the chart's bottom margin
// growing to hold them, placed again whenever the plot area moves. Qt's legend under a chart keeps to one
// row and, when its entries do not fit, shortens every label, to nothing for a one-character label.
void PlaceLegendBelow(QChart* chart);

}  // namespace orvalen
