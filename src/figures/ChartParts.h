#pragma once
// The pieces every chart of the figures is built from: the small fonts, the value axes with ticks that
// read well, the scales' spans, the series of points and lines, and the line that says why a chart is
// empty. For the figures' own charts only.
#include <QColor>
#include <QFont>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "results/Analysis.h"
#include "results/Curves.h"

class QAbstractAxis;
class QAbstractSeries;
class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace orvalen::chart {

// Drawing takes doubles: only what reaches the screen is narrowed, never a value that is computed on.
inline double Screen(Extended x) { return static_cast<double>(x); }

inline QColor Colour(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// Many points would hide one another behind large markers.
constexpr std::size_t kManyPoints = 60;

// The smallest and largest finite value seen, widened a little so that no point sits on the frame.
struct Span {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool Empty() const { return !(low <= high); }
  std::pair<double, double> Padded(double fallbackLow, double fallbackHigh) const {
    if (Empty()) return {fallbackLow, fallbackHigh};
    double pad = (high - low) * 0.05;
    if (pad == 0.0) pad = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
    return {low - pad, high + pad};
  }
};

// Widens the spans of x and y to hold the points.
inline void Extend(Span& xs, Span& ys, const std::vector<PlotPoint>& points) {
  for (const PlotPoint& p : points) {
    xs.Add(Screen(p.x));
    ys.Add(Screen(p.y));
  }
}

// Figures share the space below the main window's fields: their texts are kept small.
QFont SmallFont(qreal points);
void SmallText(QAbstractAxis* axis);

// A value axis over the range rounded out to steps that read well, added to the chart on its side.
QValueAxis* ValueAxis(QChart* chart, const QString& title, Qt::Alignment where, std::pair<double, double> range);
// The range of values that cannot fall below 0 (concentration ratios, error measures) starts at 0.
std::pair<double, double> FromZero(const Span& span, double fallbackHigh);

void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y);
void HideFromLegend(QChart* chart, QAbstractSeries* series);
// Marks the series as drawing the analysis (or titration) of this name: a click on its legend entry hides
// or shows every series of that name in every figure.
void DrawsAnalysis(QAbstractSeries* series, const std::string& name);
QString AnalysisOf(const QAbstractSeries* series);

// Filled points of one colour; only the finite points are handed to the chart.
QScatterSeries* Points(const QString& name, const std::vector<PlotPoint>& points, QColor color, double size);
// Hollow points of a marker's shape, smaller when there are many: points of several series that fall
// on one another stay told apart.
QScatterSeries* MarkedPoints(const QString& name, const std::vector<PlotPoint>& points, uint32_t colour, Marker marker);
QLineSeries* Line(const QString& name, const std::vector<PlotPoint>& points, QColor color, double width);

// A chart with nothing to draw says why across its plot area.
void SayEmpty(QChart* chart, const QString& why);

}  // namespace orvalen::chart
