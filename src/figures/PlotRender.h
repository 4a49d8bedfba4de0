#pragma once
// The figures of a run rendered as the bytes of an SVG or PNG picture, for files and for the plug-in.
#include <QByteArray>
#include <QSize>
#include <QString>

class QWidget;

#include "results/PlotData.h"

namespace orvalen {

// Lays a widget out at its size, shown or not, until its charts have settled: a chart's ticks fit its
// plot area, known only once it has been laid out, and changing them lays it out again.
void LayOut(QWidget& widget);
// A widget drawn as an SVG picture of the size given, titled; for the figures' files and a figure saved
// from the window alike.
QByteArray SvgOf(QWidget& widget, const QSize& size, const QString& title);
// The same as a PNG picture on white; an empty array when it cannot be made.
QByteArray PngOf(QWidget& widget, const QSize& size);

// The figures side by side, 1800 by 960 pixels. Needs a QApplication on the calling thread; an empty
// array when the picture cannot be made.
QByteArray RenderPlot(const RunPlotData& data, bool svg);

}  // namespace orvalen
