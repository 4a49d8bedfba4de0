#include "figures/ResultPlots.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QFontMetricsF>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/FileError.h"
#include "platform/OutputFile.h"
#include "figures/PlotRender.h"
#include "platform/NumberText.h"

namespace orvalen {
namespace {

// Drawing takes doubles: only what reaches the screen is narrowed, never a value that is computed on.
double Screen(Extended x) { return static_cast<double>(x); }

QColor MethodColor(int method) {
  static const QColor kColors[6] = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),
                                    QColor(214, 39, 40),  QColor(148, 103, 189), QColor(20, 20, 20)};
  return kColors[(method - 1) % 6];
}

// "M1" to "M5" for the methods, "Direct" for the direct fit.
QString AnalysisName(int method) {
  return method == kDirectFitAnalysis ? QStringLiteral("Direct") : QStringLiteral("M%1").arg(method);
}

QString FitLabel(const BestFit& fit) {
  return QStringLiteral("%1: n = %2, K = %3").arg(AnalysisName(fit.method), NumberOfN(fit.n), NumberOfK(fit.K));
}

// Many points would hide one another behind large markers.
constexpr size_t kManyPoints = 60;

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

// Figures share the space below the main window's fields: their texts are kept small.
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

// The range of values that cannot fall below 0 (concentration ratios, error measures) starts at 0.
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
  return chart;
}

// Result files hold no NaN or infinity, but a point that is not finite is never handed to the chart.
void AppendFinite(QXYSeries* series, const std::vector<PlotPoint>& points) {
  for (const PlotPoint& p : points)
    if (std::isfinite(Screen(p.x)) && std::isfinite(Screen(p.y))) series->append(Screen(p.x), Screen(p.y));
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

// Residuals of different methods often fall on one another: each method has its own hollow marker.
QScatterSeries* MethodPoints(const QString& name, const std::vector<PlotPoint>& points, int method) {
  static const QScatterSeries::MarkerShape kShapes[6] = {
      QScatterSeries::MarkerShapeCircle, QScatterSeries::MarkerShapeRectangle, QScatterSeries::MarkerShapeTriangle,
      QScatterSeries::MarkerShapeRotatedRectangle, QScatterSeries::MarkerShapePentagon, QScatterSeries::MarkerShapeStar};
  QScatterSeries* series = Points(name, points, MethodColor(method), points.size() > kManyPoints ? 5.0 : 9.0);
  series->setMarkerShape(kShapes[(method - 1) % 6]);
  series->setBrush(Qt::NoBrush);
  QPen pen(MethodColor(method));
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

// The legend's box in the top right corner of the plot area: one line per visible marker, as wide as
// the longest label with its box.
void PlaceLegend(QChart* chart) {
  QLegend* legend = chart->legend();
  const QRectF area = chart->plotArea();
  const QFontMetricsF metrics(legend->font());
  qreal width = 0.0, height = 16.0;
  for (QLegendMarker* marker : legend->markers()) {
    if (!marker->isVisible()) continue;
    width = std::max(width, metrics.horizontalAdvance(marker->label()) + 40.0);
    height += metrics.height() + 12.0;
  }
  const QSizeF room(std::max(0.0, area.width() - 12.0), std::max(0.0, area.height() - 12.0));
  const QSizeF size = QSizeF(width, height).boundedTo(room);
  legend->setGeometry(QRectF(area.right() - size.width() - 6.0, area.top() + 6.0, size.width(), size.height()));
  legend->update();
}

// The isotherms fall from the top left to the bottom right, so the top right corner of the plot area is
// free: the legend stands there, leaving the plot its full width. It is placed again whenever the plot
// area moves; the figures place it once more after the chart has its size in its view.
void PlaceLegendInside(QChart* chart) {
  QLegend* legend = chart->legend();
  legend->detachFromChart();
  legend->setAlignment(Qt::AlignRight);
  legend->setBackgroundVisible(true);
  legend->setBrush(QColor(255, 255, 255, 230));
  legend->setPen(QPen(QColor(190, 190, 190)));
  QObject::connect(chart, &QChart::plotAreaChanged, legend, [chart] { PlaceLegend(chart); });
}

// A chart with nothing to draw says why across its plot area.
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

QChart* ScatchardChart(const RunPlotData& data) {
  QChart* chart = NewChart(QStringLiteral("Scatchard plot"));
  Span xs, ys;
  for (const PlotPoint& p : data.measured) {
    xs.Add(Screen(p.x));
    ys.Add(Screen(p.y));
  }
  for (const MethodFigure& f : data.fits)
    for (const PlotPoint& p : f.isotherm) {
      xs.Add(Screen(p.x));
      ys.Add(Screen(p.y));
    }
  PlaceLegendInside(chart);
  QValueAxis* x = ValueAxis(chart, QStringLiteral("ν"), Qt::AlignBottom, FromZero(xs, 1.0));
  QValueAxis* y = ValueAxis(chart, QStringLiteral("ν/L"), Qt::AlignLeft, FromZero(ys, 1.0));
  for (const MethodFigure& f : data.fits) Attach(chart, Line(FitLabel(f.fit), f.isotherm, MethodColor(f.fit.method), 2.0), x, y);
  Attach(chart, Points(QStringLiteral("data"), data.measured, Qt::black, data.measured.size() > kManyPoints ? 4.0 : 7.0),
         x, y);
  return chart;
}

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

QChart* ProfileChart(const RunPlotData& data) {
  QChart* chart = NewChart(QStringLiteral("Error profile over n"));
  Span xs;
  std::vector<std::vector<PlotPoint>> relative;
  for (const ErrorProfile& p : data.profiles) {
    relative.push_back(ScaledProfile(p));
    for (const PlotPoint& q : relative.back()) xs.Add(Screen(q.x));
  }
  QValueAxis* x = ValueAxis(chart, QStringLiteral("n"), Qt::AlignBottom, xs.Padded(1.0, 2.0));
  QValueAxis* y = ValueAxis(chart, QStringLiteral("error, scaled 0 to 1"), Qt::AlignLeft,
                            {0.0, 1.0});
  for (size_t k = 0; k < data.profiles.size(); ++k) {
    const ErrorProfile& p = data.profiles[k];
    QLineSeries* series = Line(QStringLiteral("M%1").arg(p.method), relative[k], MethodColor(p.method), 1.5);
    series->setPointsVisible(p.points.size() <= kManyPoints);
    series->setMarkerSize(5.0);
    Attach(chart, series, x, y);
  }
  if (data.profiles.empty()) SayEmpty(chart, QStringLiteral("No results of Methods 1 to 4"));
  return chart;
}

QChart* HistogramChart(const RunPlotData& data) {
  size_t total = 0, tallest = 0;
  for (const HistogramBin& b : data.histogram) {
    total += b.count;
    tallest = std::max(tallest, b.count);
  }
  QChart* chart = NewChart(QStringLiteral("Bootstrap: n of %1 replicates").arg(total));
  if (data.histogram.empty()) SayEmpty(chart, QStringLiteral("No results of Method 5"));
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
  area->setColor(MethodColor(5));
  area->setBorderColor(MethodColor(5).darker());
  Attach(chart, area, x, y);
  return chart;
}

QChart* ResidualChart(const RunPlotData& data, bool bound) {
  QChart* chart = NewChart(bound ? QStringLiteral("Residuals of [E]_b") : QStringLiteral("Residuals of ν/L"));
  // Six analyses share one row under a narrow panel, where Qt drops every label longer than its share: each
  // analysis is named by one character (1 to 5, D for the direct fit; the Scatchard legend names them in
  // full), and each marker has the shape of its points.
  chart->legend()->setFont(SmallFont(7.5));
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  chart->legend()->setShowToolTips(true);
  Span xs, ys;
  for (const MethodFigure& f : data.fits)
    for (const PlotPoint& p : bound ? f.residuals.bound : f.residuals.nuOverL) {
      xs.Add(Screen(p.x));
      ys.Add(Screen(p.y));
    }
  ys.Add(0.0);
  // Qt Charts takes a range of values narrower than 1E-12 for none and draws neither axis nor points:
  // residuals that small (data made from the model itself) are drawn in a unit scaled by a power of ten,
  // which the axis title names.
  double scale = 1.0;
  QString unit;
  const double largest = ys.Empty() ? 0.0 : std::max(std::fabs(ys.low), std::fabs(ys.high));
  if (largest > 0.0 && largest < 1e-9) {
    const int exponent = static_cast<int>(std::floor(std::log10(largest)));
    scale = std::pow(10.0, -exponent);
    unit = QStringLiteral(" (×1E%1)").arg(exponent);
    ys.low *= scale;
    ys.high *= scale;
  }
  const auto residualsOf = [&](const MethodFigure& f) {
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
  QValueAxis* y = ValueAxis(chart, (bound ? QStringLiteral("[E]_b − predicted") : QStringLiteral("ν/L − isotherm")) + unit,
                            Qt::AlignLeft, ys.Padded(-1.0, 1.0));
  QLineSeries* zero = Line(QString(), {{static_cast<Extended>(xRange.first), 0.0L}, {static_cast<Extended>(xRange.second), 0.0L}},
                           Qt::gray, 1.0);
  Attach(chart, zero, x, y);
  HideFromLegend(chart, zero);
  size_t drawn = 0, missing = 0;
  for (const MethodFigure& f : data.fits) {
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
  for (const MethodFigure& f : data.fits) {
    QString name = f.fit.method == kDirectFitAnalysis ? QStringLiteral("D") : QString::number(f.fit.method);
    // Points without a residual are counted in the legend, never dropped unsaid.
    const size_t left = bound ? f.residuals.unpredicted : f.residuals.outsideIsotherm;
    if (left > 0) name += (bound ? QStringLiteral(" (%1 not predicted)") : QStringLiteral(" (%1 beyond 1/n)")).arg(left);
    QScatterSeries* points = MethodPoints(name, residualsOf(f), f.fit.method);
    Attach(chart, points, x, y);
    for (QLegendMarker* marker : chart->legend()->markers(points)) marker->setBrush(MethodColor(f.fit.method));
  }
  return chart;
}

}  // namespace

QString NumberOfN(Extended n) { return QString::fromStdString(ExtendedToText(n, 4)); }

QString NumberOfK(Extended K) {
  if (!std::isfinite(Screen(K))) return QString::fromStdString(ExtendedToText(K, 4));
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, K, std::chars_format::scientific, 3);
  const std::string text(buffer, result.ptr);  // d.ddde[+-]xx
  const size_t e = text.find('e');
  return QString::fromStdString(text.substr(0, e) + "E" + std::to_string(std::atoi(text.c_str() + e + 1)));
}

ResultPlots::ResultPlots(QWidget* parent)
    : QWidget(parent), note_(new QLabel(this)), previous_(new QLabel(this)), grid_(new QWidget(this)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  previous_->setObjectName(QStringLiteral("PreviousFiguresNote"));
  previous_->setText(QStringLiteral("Figures of the previous run: the data file or a setting has changed since."));
  previous_->setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; border: 1px solid #d9b84a; padding: 3px; }"));
  previous_->hide();
  outer->addWidget(previous_);
  note_->setAlignment(Qt::AlignCenter);
  note_->setWordWrap(true);
  outer->addWidget(note_, 1);
  auto* grid = new QGridLayout(grid_);
  grid->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(grid_, 1);
  for (int f = 0; f < kFigures; ++f) {
    auto* view = new QChartView(grid_);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(160, 120);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, f](const QPoint& at) {
      FigureMenu(static_cast<Figure>(f))->popup(view->mapToGlobal(at));
    });
    views_[static_cast<size_t>(f)] = view;
  }
  grid->addWidget(views_[kScatchard], 0, 0, 2, 1);
  grid->addWidget(views_[kProfile], 0, 1);
  grid->addWidget(views_[kHistogram], 0, 2);
  grid->addWidget(views_[kNuOverLResiduals], 1, 1);
  grid->addWidget(views_[kBoundResiduals], 1, 2);
  grid->setColumnStretch(0, 4);
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(2, 3);
  ShowNothing(QStringLiteral("No run yet."));
}

QChart* ResultPlots::Chart(Figure figure) const { return views_[static_cast<size_t>(figure)]->chart(); }

void ResultPlots::Replace(Figure figure, QChart* chart) {
  QChartView* view = views_[static_cast<size_t>(figure)];
  // The view gives up its old chart without deleting it.
  QChart* old = view->chart();
  view->setChart(chart);
  delete old;
}

void ResultPlots::ShowPlotData(const RunPlotData& data) {
  note_->hide();
  grid_->show();
  Replace(kScatchard, ScatchardChart(data));
  Replace(kProfile, ProfileChart(data));
  Replace(kHistogram, HistogramChart(data));
  Replace(kNuOverLResiduals, ResidualChart(data, false));
  Replace(kBoundResiduals, ResidualChart(data, true));
  // A view that keeps its size gives the new chart that size without a change of its plot area after
  // the legend was placed; so it is placed again now, and once more when the layout has settled.
  QChart* scatchard = Chart(kScatchard);
  scatchard->resize(views_[kScatchard]->size());
  PlaceLegend(scatchard);
  QTimer::singleShot(0, scatchard, [scatchard] { PlaceLegend(scatchard); });
  MarkPrevious(false);
}

void ResultPlots::ShowNothing(const QString& why) {
  for (int f = 0; f < kFigures; ++f) Replace(static_cast<Figure>(f), NewChart(QString()));
  grid_->hide();
  note_->setText(why);
  note_->show();
  MarkPrevious(false);
}

void ResultPlots::MarkPrevious(bool previous) { previous_->setVisible(previous && grid_->isVisibleTo(this)); }

void ResultPlots::ShowRun(const RunFiles& files, const RunSettings& settings, const RunReport& report) {
  if (report.outcome != RunOutcome::Finished) {
    ShowNothing(QStringLiteral("No plots: the run did not finish."));
    return;
  }
  try {
    ShowPlotData(CollectPlotData(files, settings, report));
  } catch (const FileError& error) {
    ShowNothing(QStringLiteral("No plots: %1").arg(QString::fromStdString(error.what())));
  }
}

void ResultPlots::ShowRecord(const RunRecord& record, const RunSettings& settings) {
  if (record.report.outcome != RunOutcome::Finished) {
    ShowNothing(QStringLiteral("No plots: the run did not finish."));
    return;
  }
  if (!record.results || !record.asRead) {
    ShowNothing(QStringLiteral("No plots: %1")
                    .arg(record.readError.empty() ? QStringLiteral("the data file cannot be read again")
                                                  : QString::fromStdString(record.readError)));
    return;
  }
  try {
    ShowPlotData(MakePlotData(record.request.files.BaseName, *record.results, *record.asRead, settings,
                              record.analysis.direct ? &*record.analysis.direct : nullptr));
  } catch (const FileError& error) {
    ShowNothing(QStringLiteral("No plots: %1").arg(QString::fromStdString(error.what())));
  }
}

QMenu* ResultPlots::FigureMenu(Figure figure) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto save = [this, figure](const QString& kind, const QString& suffix) {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save figure as %1").arg(kind),
                                                      Chart(figure)->title() + suffix,
                                                      QStringLiteral("%1 (*%2)").arg(kind, suffix));
    if (path.isEmpty()) return;
    try {
      SaveFigure(figure, path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix);
    } catch (const FileError& error) {
      QMessageBox::warning(this, QStringLiteral("Orvalen"), QString::fromStdString(error.what()));
    }
  };
  menu->addAction(QStringLiteral("Save as PNG…"), this, [save] { save(QStringLiteral("PNG image"), QStringLiteral(".png")); });
  menu->addAction(QStringLiteral("Save as SVG…"), this, [save] { save(QStringLiteral("SVG drawing"), QStringLiteral(".svg")); });
  menu->addAction(QStringLiteral("Copy"), this, [this, figure] { CopyFigure(figure); });
  return menu;
}

void ResultPlots::SaveFigure(Figure figure, const QString& path) const {
  QChartView* view = views_[static_cast<size_t>(figure)];
  const std::string name = path.toStdString();
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw FileError(name + ": " + file.errorString().toStdString());
    {
      QSvgGenerator generator;
      generator.setOutputDevice(&file);
      generator.setSize(view->size());
      generator.setViewBox(QRect(QPoint(0, 0), view->size()));
      generator.setTitle(view->chart()->title());
      QPainter painter(&generator);
      view->render(&painter);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) throw FileError(name + ": " + file.errorString().toStdString());
    return;
  }
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
    throw FileError(name + ": a figure file ends in .svg or .png");
  if (!view->grab().save(path, "PNG")) throw FileError(name + ": the picture cannot be written");
}

void ResultPlots::CopyFigure(Figure figure) const {
  QGuiApplication::clipboard()->setPixmap(views_[static_cast<size_t>(figure)]->grab());
}

void WritePlotFile(const std::string& path, const RunPlotData& data) {
  const QString name = QString::fromStdString(path);
  const bool svg = name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  if (!svg && !name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
    throw FileError(path + ": a plot file ends in .svg or .png");
  const QByteArray picture = RenderPlot(data, svg);
  if (picture.isEmpty()) throw FileError(path + ": the picture cannot be made");
  // Written whole or not at all, as every output file.
  WriteOutputFile(path, std::string(picture.constData(), static_cast<size_t>(picture.size())));
}

}  // namespace orvalen
