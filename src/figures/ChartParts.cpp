/*
 * Builds the axes, series and texts that charts are put together from. Points, MarkedPoints and
 * Line return series that belong to no chart yet; Attach hands them over and ties them to axes
 * that ValueAxis has already added. Legend entries can be hidden only after that, since the legend
 * makes its markers for series in the chart. An analysis name is kept on the series itself as a
 * property, so no separate table is needed.
 */
#include "figures/ChartParts.h"

#include <QGraphicsSimpleTextItem>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "figures/Ticks.h"

namespace orvalen::chart {
namespace {

// Result files hold no NaN or infinity, but a point that is not finite is never handed to the chart.
void AppendFinite(QXYSeries* series, const std::vector<PlotPoint>& points) {
  // Tested after narrowing: a finite extended value beyond the range of a double, such as 1e400,
  // becomes infinite and is dropped too.
  for (const PlotPoint& p : points)
    if (std::isfinite(Screen(p.x)) && std::isfinite(Screen(p.y))) series->append(Screen(p.x), Screen(p.y));
}

}  // namespace

QFont SmallFont(qreal points) {
  QFont font;
  font.setPointSizeF(points);
  return font;
}

void SmallText(QAbstractAxis* axis) {
  axis->setLabelsFont(SmallFont(7.5));
  QFont title = SmallFont(8.0);
  title.setBold(true);
  axis->setTitleFont(title);
}

// The chart takes ownership of the axis in addAxis. The range is set before the ticks are fitted
// to it.
QValueAxis* ValueAxis(QChart* chart, const QString& title, Qt::Alignment where, std::pair<double, double> range) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  SmallText(axis);
  const auto rounded = RoundedOut(range);
  axis->setRange(rounded.first, rounded.second);
  chart->addAxis(axis, where);
  KeepTicksFitting(chart, axis);
  return axis;
}

// A span of 2 to 10 gives 0 to 10.4, and an empty one 0 to `fallbackHigh`. If a value is below 0,
// the padded low end is kept so that no point is cut off: -1 to 9 gives -1.5 to 9.5.
std::pair<double, double> FromZero(const Span& span, double fallbackHigh) {
  const auto padded = span.Padded(0.0, fallbackHigh);
  return {span.Empty() || span.low >= 0.0 ? 0.0 : padded.first, padded.second};
}

// The series must be in the chart before it can be attached to the chart's axes, and the chart
// then owns it.
void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
}

void HideFromLegend(QChart* chart, QAbstractSeries* series) {
  for (QLegendMarker* marker : chart->legend()->markers(series)) {
    marker->setVisible(false);
    // Kept away when its series is hidden and shown again.
    marker->setProperty("hiddenFromLegend", true);
  }
}

namespace {
// Shared by the setter and the getter below, which must use the same key.
constexpr char kAnalysisProperty[] = "orvalenAnalysis";
}  // namespace

void DrawsAnalysis(QAbstractSeries* series, const std::string& name) {
  series->setProperty(kAnalysisProperty, QString::fromStdString(name));
}

// A series that was never marked gives an empty string.
QString AnalysisOf(const QAbstractSeries* series) { return series->property(kAnalysisProperty).toString(); }

QScatterSeries* Points(const QString& name, const std::vector<PlotPoint>& points, QColor color, double size) {
  auto* series = new QScatterSeries;
  series->setName(name);
  series->setColor(color);
  series->setBorderColor(color);
  series->setMarkerSize(size);
  AppendFinite(series, points);
  return series;
}

QScatterSeries* MarkedPoints(const QString& name, const std::vector<PlotPoint>& points, uint32_t colour, Marker marker) {
  QScatterSeries::MarkerShape shape = QScatterSeries::MarkerShapeCircle;
  switch (marker) {
    case Marker::Circle: shape = QScatterSeries::MarkerShapeCircle; break;
    case Marker::Rectangle: shape = QScatterSeries::MarkerShapeRectangle; break;
    case Marker::Triangle: shape = QScatterSeries::MarkerShapeTriangle; break;
    case Marker::RotatedRectangle: shape = QScatterSeries::MarkerShapeRotatedRectangle; break;
    case Marker::Pentagon: shape = QScatterSeries::MarkerShapePentagon; break;
    case Marker::Star: shape = QScatterSeries::MarkerShapeStar; break;
  }
  // 60 points still get size 9; from 61 on it is 5. The brush and pen set below replace the fill
  // and border that Points gave.
  QScatterSeries* series = Points(name, points, Colour(colour), points.size() > kManyPoints ? 5.0 : 9.0);
  series->setMarkerShape(shape);
  series->setBrush(Qt::NoBrush);
  QPen pen(Colour(colour));
  pen.setWidthF(1.5);
  series->setPen(pen);
  return series;
}

// Points are joined in the order given. One that is dropped leaves no gap: its neighbours are
// joined directly.
QLineSeries* Line(const QString& name, const std::vector<PlotPoint>& points, QColor color, double width) {
  auto* series = new QLineSeries;
  series->setName(name);
  QPen pen(color);
  pen.setWidthF(width);
  series->setPen(pen);
  AppendFinite(series, points);
  return series;
}

void SayEmpty(QChart* chart, const QString& why) {
  // A child item of the chart, which deletes it; the connection below also ends with the chart, so
  // the captured pointers are not used after it.
  auto* text = new QGraphicsSimpleTextItem(why, chart);
  text->setFont(SmallFont(8.5));
  text->setBrush(QColor(90, 90, 90));
  const auto center = [chart, text] {
    // Nothing is drawn: no grid line crosses the text.
    for (QAbstractAxis* axis : chart->axes()) {
      axis->setGridLineVisible(false);
      axis->setMinorGridLineVisible(false);
    }
    const QRectF area = chart->plotArea();
    const QRectF box = text->boundingRect();
    text->setPos(area.center().x() - box.width() / 2.0, area.center().y() - box.height() / 2.0);
  };
  QObject::connect(chart, &QChart::plotAreaChanged, chart, center);
  // The signal comes only when the plot area changes, so the text is placed once now.
  center();
}

}  // namespace orvalen::chart
