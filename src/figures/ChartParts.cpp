#include "figures/ChartParts.h"

#include <QGraphicsSimpleTextItem>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

namespace orvalen::chart {
namespace {

// The range rounded out to a whole number of steps of 1, 2, 2.5 or 5 times a power of ten, about four
// steps in all, so that the ticks read well and their labels fit a small panel.
struct NiceRange {
  double low, high;
  int ticks;
};
NiceRange RoundedOut(std::pair<double, double> range) {
  const double width = range.second - range.first;
  if (!(width > 0.0) || !std::isfinite(width)) return {range.first, range.second, 5};
  const double rough = width / 4.0;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power * 10.0;
  for (double m : {1.0, 2.0, 2.5, 5.0})
    if (rough <= m * power) {
      step = m * power;
      break;
    }
  const double low = std::floor(range.first / step) * step;
  const double high = std::ceil(range.second / step) * step;
  return {low, high, static_cast<int>(std::lround((high - low) / step)) + 1};
}

// A label format that shows every tick of the range with the decimals its step needs and no more, so
// that a label is never longer than its neighbours need ("0.0…" cut by the chart).
QString LabelFormat(const NiceRange& range) {
  const double largest = std::max(std::fabs(range.low), std::fabs(range.high));
  const double step = range.ticks > 1 ? (range.high - range.low) / (range.ticks - 1) : largest;
  if (!(step > 0.0) || !std::isfinite(step) || largest >= 1e6 || largest < 1e-3) return QStringLiteral("%.2g");
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
  // A step of 2.5 times a power of ten needs one decimal more than the power.
  const double scaled = step * std::pow(10.0, decimals);
  const int extra = std::fabs(scaled - std::round(scaled)) > 1e-6 ? 1 : 0;
  return QStringLiteral("%.%1f").arg(decimals + extra);
}

// Result files hold no NaN or infinity, but a point that is not finite is never handed to the chart.
void AppendFinite(QXYSeries* series, const std::vector<PlotPoint>& points) {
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

QValueAxis* ValueAxis(QChart* chart, const QString& title, Qt::Alignment where, std::pair<double, double> range) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  SmallText(axis);
  const NiceRange nice = RoundedOut(range);
  axis->setRange(nice.low, nice.high);
  axis->setTickCount(nice.ticks);
  axis->setLabelFormat(LabelFormat(nice));
  chart->addAxis(axis, where);
  return axis;
}

std::pair<double, double> FromZero(const Span& span, double fallbackHigh) {
  const auto padded = span.Padded(0.0, fallbackHigh);
  return {span.Empty() || span.low >= 0.0 ? 0.0 : padded.first, padded.second};
}

void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
}

void HideFromLegend(QChart* chart, QAbstractSeries* series) {
  for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(false);
}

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
  QScatterSeries* series = Points(name, points, Colour(colour), points.size() > kManyPoints ? 5.0 : 9.0);
  series->setMarkerShape(shape);
  series->setBrush(Qt::NoBrush);
  QPen pen(Colour(colour));
  pen.setWidthF(1.5);
  series->setPen(pen);
  return series;
}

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
  auto* text = new QGraphicsSimpleTextItem(why, chart);
  text->setFont(SmallFont(8.5));
  text->setBrush(QColor(90, 90, 90));
  const auto center = [chart, text] {
    const QRectF area = chart->plotArea();
    const QRectF box = text->boundingRect();
    text->setPos(area.center().x() - box.width() / 2.0, area.center().y() - box.height() / 2.0);
  };
  QObject::connect(chart, &QChart::plotAreaChanged, chart, center);
  center();
}

}  // namespace orvalen::chart
