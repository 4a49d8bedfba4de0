#include "figures/GlobalChart.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include "figures/ChartParts.h"
#include "figures/Charts.h"
#include "figures/Legends.h"
#include "figures/PlotRender.h"

namespace orvalen {

using namespace chart;

QChart* GlobalScatchardChart(const GlobalPlotData& data) {
  QChart* chart = NewChart(QString::fromStdString(data.title));
  Span xs, ys;
  for (const GlobalTitrationPlot& t : data.titrations) {
    Extend(xs, ys, t.measured);
    Extend(xs, ys, t.isotherm);
  }
  QValueAxis* x = ValueAxis(chart, QStringLiteral("ν"), Qt::AlignBottom, FromZero(xs, 1.0));
  QValueAxis* y = ValueAxis(chart, QStringLiteral("ν/L"), Qt::AlignLeft, FromZero(ys, 1.0));
  // The shared estimates head the legend: a line of text over the titrations, its marker drawn in no
  // colour (the series has no points).
  QLineSeries* shared = Line(QString::fromStdString(data.legend), {}, Qt::transparent, 1.0);
  Attach(chart, shared, x, y);
  for (QLegendMarker* marker : chart->legend()->markers(shared)) {
    marker->setPen(QPen(Qt::transparent));
    marker->setBrush(QBrush(Qt::transparent));
  }
  for (const GlobalTitrationPlot& t : data.titrations) {
    QLineSeries* isotherm = Line(QString::fromStdString(t.name), t.isotherm, Colour(t.colour), 2.0);
    Attach(chart, isotherm, x, y);
    HideFromLegend(chart, isotherm);
    DrawsAnalysis(isotherm, t.name);
    // The points name the titration: their marker stands for its colour in the legend.
    QScatterSeries* points = MarkedPoints(QString::fromStdString(t.label), t.measured, t.colour, t.marker);
    DrawsAnalysis(points, t.name);
    Attach(chart, points, x, y);
    for (QLegendMarker* marker : chart->legend()->markers(points)) marker->setBrush(Colour(t.colour));
  }
  // Each titration's entry in the shape of its points.
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  PlaceLegendBelow(chart);
  return chart;
}

QByteArray RenderGlobalPlot(const GlobalPlotData& data, bool svg) {
  const QSize size(1000, 720);
  // Made with its chart, which it then owns: setChart() would leave the view's first chart to the caller.
  QChartView view(GlobalScatchardChart(data));
  view.setRenderHint(QPainter::Antialiasing);
  view.resize(size);
  view.chart()->resize(QSizeF(size));
  LayOut(view);
  const QString title = QString::fromStdString(data.title);
  return svg ? SvgOf(view, size, title) : PngOf(view, size);
}

}  // namespace orvalen
