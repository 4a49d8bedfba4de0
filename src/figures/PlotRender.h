#pragma once
// The figures of a run rendered as the bytes of an SVG or PNG picture, for files and for the plug-in.
#include <QByteArray>

#include "results/PlotData.h"

namespace orvalen {

// The figures side by side, 1800 by 960 pixels. Needs a QApplication on the calling thread; an empty
// array when the picture cannot be made.
QByteArray RenderPlot(const RunPlotData& data, bool svg);

}  // namespace orvalen
