// The charts of a run's figures, each made from its plot data alone.
#include "figures/Charts.h"

#include <QFontMetricsF>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "figures/ChartParts.h"
#include "figures/Legends.h"
#include "figures/Ticks.h"

namespace orvalen {

using namespace chart;

QChart* NewChart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  QFont font = SmallFont(9.0);
  font.setBold(true);
  chart->setTitleFont(font);
  chart->legend()->setFont(SmallFont(8.0));
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  // A title wider than a narrow chart is set smaller, down to the size of the axes' labels, where Qt
  // would cut it short.
  QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart, [chart] {
    QFont title = chart->titleFont();
    for (qreal points = 9.0; points >= 7.5; points -= 0.5) {
      title.setPointSizeF(points);
      if (QFontMetricsF(title).horizontalAdvance(chart->title()) <= chart->size().width() - 40.0) break;
    }
    if (title != chart->titleFont()) chart->setTitleFont(title);
  });
  return chart;
}

QChart* ScatchardChart(const RunPlotData& data) {
  QChart* chart = NewChart(QStringLiteral("Scatchard plot"));
  Span xs, ys;
  Extend(xs, ys, data.measured);
  for (const FigureFit& f : data.fits) Extend(xs, ys, f.isotherm);
  QValueAxis* x = ValueAxis(chart, QStringLiteral("ν"), Qt::AlignBottom, FromZero(xs, 1.0));
  QValueAxis* y = ValueAxis(chart, QStringLiteral("ν/L"), Qt::AlignLeft, FromZero(ys, 1.0));
  for (const FigureFit& f : data.fits) {
    QLineSeries* isotherm = Line(QString::fromStdString(f.label), f.isotherm, Colour(f.style.colour), 2.0);
    DrawsAnalysis(isotherm, f.style.legend);
    Attach(chart, isotherm, x, y);
  }
  QScatterSeries* measured =
      Points(QStringLiteral("data"), data.measured, Qt::black, data.measured.size() > kManyPoints ? 4.0 : 7.0);
  DrawsAnalysis(measured, "data");
  Attach(chart, measured, x, y);
  // Each entry in the shape of what it stands for: a line for an isotherm, a dot for the data.
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  chart->legend()->setShowToolTips(true);
  PlaceLegendBelow(chart);
  return chart;
}

namespace {

// Methods 1 and 4 measure the error in units of ν/L, Methods 2 and 3 in units of ln K: on one scale,
// each profile runs from 0 at its smallest error to 1 at its largest, so that every method's best n
// stands at the bottom. A profile of one candidate, or of equal errors, lies at 0.
std::vector<PlotPoint> ScaledProfile(const ErrorProfile& profile) {
  Extended smallest = std::numeric_limits<Extended>::infinity();
  Extended largest = -std::numeric_limits<Extended>::infinity();
  for (const PlotPoint& p : profile.points) {
    if (!std::isfinite(Screen(p.y))) continue;
    smallest = std::min(smallest, p.y);
    largest = std::max(largest, p.y);
  }
  const Extended span = largest - smallest;
  std::vector<PlotPoint> scaled;
  scaled.reserve(profile.points.size());
  for (const PlotPoint& p : profile.points) scaled.push_back({p.x, span > 0.0L ? (p.y - smallest) / span : 0.0L});
  return scaled;
}

}  // namespace

QChart* ProfileChart(const RunPlotData& data) {
  QChart* chart = NewChart(QStringLiteral("Error profile over n"));
  Span xs;
  std::vector<std::vector<PlotPoint>> relative;
  for (const ErrorProfile& p : data.profiles) {
    relative.push_back(ScaledProfile(p));
    for (const PlotPoint& q : relative.back()) xs.Add(Screen(q.x));
  }
  QValueAxis* x = ValueAxis(chart, QStringLiteral("n"), Qt::AlignBottom, xs.Padded(1.0, 2.0));
  QValueAxis* y = ValueAxis(chart, QStringLiteral("error (scaled)"), Qt::AlignLeft,
                            {0.0, 1.0});
  for (size_t k = 0; k < data.profiles.size(); ++k) {
    const ErrorProfile& p = data.profiles[k];
    QLineSeries* series = Line(QString::fromStdString(p.style.legend), relative[k], Colour(p.style.colour), 1.5);
    series->setPointsVisible(p.points.size() <= kManyPoints);
    series->setMarkerSize(5.0);
    DrawsAnalysis(series, p.style.legend);
    Attach(chart, series, x, y);
  }
  chart->legend()->setShowToolTips(true);
  PlaceLegendBelow(chart);
  if (data.profiles.empty())
    SayEmpty(chart, data.candidateMethodsSelected ? QStringLiteral("No results of Methods 1 to 4")
                                                  : QStringLiteral("Methods 1 to 4 were not selected"));
  return chart;
}

QChart* HistogramChart(const RunPlotData& data) {
  size_t total = 0, tallest = 0;
  for (const HistogramBin& b : data.histogram) {
    total += b.count;
    tallest = std::max(tallest, b.count);
  }
  QChart* chart = NewChart(data.bootstrapSelected ? QStringLiteral("Bootstrap: %1 replicates").arg(total)
                                                  : QStringLiteral("Bootstrap"));
  if (data.histogram.empty())
    SayEmpty(chart, data.bootstrapSelected ? QStringLiteral("No results of Method 5")
                                           : QStringLiteral("Method 5 was not selected"));
  chart->legend()->hide();
  // Each bar is one grid value of n, as wide as the grid step, drawn as the outline of one area.
  const double half = Screen(data.binWidth) / 2.0;
  Span xs;
  auto* outline = new QLineSeries;
  for (const HistogramBin& b : data.histogram) {
    const double n = Screen(b.n);
    const double c = static_cast<double>(b.count);
    *outline << QPointF(n - half, 0.0) << QPointF(n - half, c) << QPointF(n + half, c) << QPointF(n + half, 0.0);
    xs.Add(n - half);
    xs.Add(n + half);
  }
  // A few bars stand on at least one unit of n, so that a single bar does not fill the chart.
  std::pair<double, double> xRange = xs.Padded(1.0, 2.0);
  if (xRange.second - xRange.first < 1.0) {
    const double middle = (xRange.first + xRange.second) / 2.0;
    xRange = {middle - 0.5, middle + 0.5};
  }
  QValueAxis* x = ValueAxis(chart, QStringLiteral("n"), Qt::AlignBottom, xRange);
  QValueAxis* y = ValueAxis(chart, QStringLiteral("replicates"), Qt::AlignLeft,
                            {0.0, tallest == 0 ? 1.0 : static_cast<double>(tallest) * 1.05});
  auto* area = new QAreaSeries(outline);
  // The area does not own the line that bounds it.
  outline->setParent(area);
  area->setColor(Colour(data.histogramColour));
  area->setBorderColor(Colour(data.histogramColour).darker());
  Attach(chart, area, x, y);
  return chart;
}

QChart* ResidualChart(const RunPlotData& data, bool bound) {
  QChart* chart = NewChart(bound ? QStringLiteral("Residuals of [E]_b") : QStringLiteral("Residuals of ν/L"));
  // Every analysis shares the rows under a narrow panel: each is named by one character (1 to 5, D for the
  // direct fit, C for the cooperative fit; the Scatchard legend names them in full), and each marker has the
  // shape of its points.
  chart->legend()->setFont(SmallFont(7.5));
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  chart->legend()->setShowToolTips(true);
  Span xs, ys;
  for (const FigureFit& f : data.fits)
    for (const PlotPoint& p : bound ? f.residuals.bound : f.residuals.nuOverL) {
      xs.Add(Screen(p.x));
      ys.Add(Screen(p.y));
    }
  ys.Add(0.0);
  // Residuals are drawn in a unit scaled by a power of ten, which the axis title names, wherever the
  // ticks would step by less than 1 (the [E]_b residuals of a titration in M): on whole steps counted
  // from 0, the tick at 0 reads "0". Qt Charts takes a range narrower than 1E-12 for none and would
  // draw neither axis nor points.
  double scale = 1.0;
  QString unit;
  const auto padded = ys.Padded(-1.0, 1.0);
  const double step = NiceStep(padded.second - padded.first, 4.0);
  if (step < 1.0) {
    const int exponent = static_cast<int>(std::floor(std::log10(step))) - 1;
    scale = std::pow(10.0, -exponent);
    unit = QStringLiteral(" (×1E%1)").arg(exponent);
    ys.low *= scale;
    ys.high *= scale;
  }
  const auto residualsOf = [&](const FigureFit& f) {
    std::vector<PlotPoint> points = bound ? f.residuals.bound : f.residuals.nuOverL;
    if (scale != 1.0)
      for (PlotPoint& p : points) p.y *= static_cast<Extended>(scale);
    return points;
  };
  QAbstractAxis* x;
  std::pair<double, double> xRange;
  if (bound && !xs.Empty() && xs.low > 0.0) {
    // Free concentrations of a titration span decades.
    auto* axis = new QLogValueAxis;
    axis->setTitleText(QStringLiteral("[E]_f"));
    SmallText(axis);
    axis->setLabelFormat("%.2g");
    axis->setBase(10.0);
    xRange = {xs.low / 1.3, xs.high * 1.3};
    axis->setRange(xRange.first, xRange.second);
    chart->addAxis(axis, Qt::AlignBottom);
    x = axis;
  } else {
    xRange = xs.Padded(0.0, 1.0);
    x = ValueAxis(chart, bound ? QStringLiteral("[E]_f") : QStringLiteral("ν"), Qt::AlignBottom, xRange);
  }
  QValueAxis* y = ValueAxis(chart, (bound ? QStringLiteral("Δ[E]_b") : QStringLiteral("Δ(ν/L)")) + unit,
                            Qt::AlignLeft, ys.Padded(-1.0, 1.0));
  QLineSeries* zero = Line(QString(), {{static_cast<Extended>(xRange.first), 0.0L}, {static_cast<Extended>(xRange.second), 0.0L}},
                           Qt::gray, 1.0);
  Attach(chart, zero, x, y);
  HideFromLegend(chart, zero);
  size_t drawn = 0, missing = 0;
  for (const FigureFit& f : data.fits) {
    drawn += (bound ? f.residuals.bound : f.residuals.nuOverL).size();
    missing += bound ? f.residuals.unpredicted : f.residuals.outsideIsotherm;
  }
  if (data.fits.empty()) {
    SayEmpty(chart, QStringLiteral("No method gave results"));
  } else if (drawn == 0) {
    // Say why rather than leave an empty frame: with a large n, 1/n can lie below every ν of the data.
    SayEmpty(chart, bound ? QStringLiteral("No point can be predicted by the best isotherms (%1 points)").arg(missing)
                          : QStringLiteral("Every point lies beyond ν = 1/n of the best isotherms"));
  }
  for (const FigureFit& f : data.fits) {
    QString name = QString::fromStdString(f.style.mark);
    // Points without a residual are counted in the legend, never dropped unsaid.
    const size_t left = bound ? f.residuals.unpredicted : f.residuals.outsideIsotherm;
    if (left > 0) name += (bound ? QStringLiteral(" (%1 not predicted)") : QStringLiteral(" (%1 beyond 1/n)")).arg(left);
    QScatterSeries* points = MarkedPoints(name, residualsOf(f), f.style.colour, f.style.marker);
    DrawsAnalysis(points, f.style.legend);
    Attach(chart, points, x, y);
    for (QLegendMarker* marker : chart->legend()->markers(points)) marker->setBrush(Colour(f.style.colour));
  }
  PlaceLegendBelow(chart);
  return chart;
}

}  // namespace orvalen

