#pragma once
// The overlay figure of a global fit: one Scatchard plot with every titration's points and its isotherm
// under the shared fit, each titration in its colour and named in the legend under the shared estimates.
#include <QByteArray>

#include "results/GlobalPlotData.h"

class QChart;

namespace orvalen {

QChart* GlobalScatchardChart(const GlobalPlotData& data);

// The overlay as the bytes of an SVG or PNG picture, 1000 by 720 pixels. Needs a QApplication on the
// calling thread; an empty array when the picture cannot be made.
QByteArray RenderGlobalPlot(const GlobalPlotData& data, bool svg);

}  // namespace orvalen
