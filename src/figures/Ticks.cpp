#include "figures/Ticks.h"

#include <QFontMetricsF>
#include <QtCharts/QValueAxis>
#include <QtCharts/QChart>
#include <algorithm>
#include <cmath>
#include <memory>

namespace orvalen::chart {
namespace {

// The power of ten of a step and whether it is 2.5 times that power, which needs a decimal more.
struct StepShape {
  int power;
  bool quarter;
};
StepShape ShapeOf(double step) {
  const int power = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  const double mantissa = step / std::pow(10.0, power);
  return {power, std::fabs(mantissa - 2.5) < 1e-6};
}

// The next coarser step of the sequence 1, 2, 2.5, 5, 10.
double Coarser(double step) {
  const StepShape shape = ShapeOf(step);
  const double power = std::pow(10.0, shape.power);
  const double mantissa = step / power;
  for (double m : {2.0, 2.5, 5.0, 10.0})
    if (mantissa < m - 1e-6) return m * power;
  return 20.0 * power;
}

}  // namespace

double NiceStep(double width, double count) {
  const double rough = width / std::max(count, 1.0);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 2.5, 5.0})
    if (rough <= m * power * (1.0 + 1e-9)) return m * power;
  return 10.0 * power;
}

std::pair<double, double> RoundedOut(std::pair<double, double> range) {
  const double width = range.second - range.first;
  if (!(width > 0.0) || !std::isfinite(width)) return range;
  const double step = NiceStep(width, 4.0);
  return {std::floor(range.first / step) * step, std::ceil(range.second / step) * step};
}

QString TickFormat(double step) {
  const StepShape shape = ShapeOf(step);
  return QStringLiteral("%.%1f").arg(std::clamp(-shape.power + (shape.quarter && shape.power <= 0 ? 1 : 0), 0, 9));
}

double TickStepFor(double low, double high, double length, bool horizontal, const QFontMetricsF& metrics) {
  const double width = high - low;
  if (!(width > 0.0) || !std::isfinite(width)) return 1.0;
  // Qt gives each label an equal share of the axis, one share more than there are ticks.
  double step = NiceStep(width, std::clamp(length / 30.0, 1.0, 12.0));
  for (int tries = 0; tries < 40; ++tries) {
    const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
    const double count = last - first + 1.0;
    const QByteArray format = TickFormat(step).toLatin1();
    double needed = metrics.height() * 3.0;
    if (horizontal)
      for (double k : {first, last, first + std::floor((last - first) / 2.0)})
        needed = std::max(needed, metrics.horizontalAdvance(QString::asprintf(format.constData(), k * step)) + 24.0);
    if (needed <= length / (count + 1.0)) return step;
    const double coarser = Coarser(step);
    if (std::floor(high / coarser + 1e-9) - std::ceil(low / coarser - 1e-9) < 1.0) return step;
    step = coarser;
  }
  return step;
}

void KeepTicksFitting(QChart* chart, QValueAxis* axis) {
  axis->setTickType(QValueAxis::TicksDynamic);
  // Counted from 0: a tick at zero stands exactly there.
  axis->setTickAnchor(0.0);
  auto busy = std::make_shared<bool>(false);
  const auto retick = [chart, axis, busy] {
    if (*busy) return;
    *busy = true;
    const bool horizontal = axis->orientation() == Qt::Horizontal;
    const QRectF area = chart->plotArea();
    double length = horizontal ? area.width() : area.height();
    // Before the chart is laid out its plot area is empty: a small panel's length.
    if (length < 20.0) length = horizontal ? 240.0 : 160.0;
    const double step = TickStepFor(axis->min(), axis->max(), length, horizontal, QFontMetricsF(axis->labelsFont()));
    if (axis->tickInterval() != step) axis->setTickInterval(step);
    const QString format = TickFormat(step);
    if (axis->labelFormat() != format) axis->setLabelFormat(format);
    *busy = false;
  };
  QObject::connect(axis, &QValueAxis::rangeChanged, axis, retick);
  QObject::connect(chart, &QChart::plotAreaChanged, axis, retick);
  retick();
}

}  // namespace orvalen::chart
