#pragma once
// The ticks of a figure's value axes: every multiple of a step of 1, 2, 2.5 or 5 times a power of ten,
// the finest step that leaves each label room at the axis' length, each label with the decimals its
// step needs and no more.
#include <QString>
#include <utility>

class QChart;
class QFontMetricsF;
class QValueAxis;

namespace orvalen::chart {

// The step of about `count` steps over the width, rounded up to 1, 2, 2.5 or 5 times a power of ten.
double NiceStep(double width, double count);
// The range rounded out to whole steps of about four in all.
std::pair<double, double> RoundedOut(std::pair<double, double> range);
// The label format of ticks every `step`: "%.0f" for whole steps, "%.2f" for a step of 0.25.
QString TickFormat(double step);

// The step of the ticks of [low, high] on an axis `length` pixels long: the finest whose labels keep
// apart, horizontally by their widths, vertically by their heights.
double TickStepFor(double low, double high, double length, bool horizontal, const QFontMetricsF& metrics);

// Ticks the axis anew for its range and its length in the chart's plot area whenever either changes (a
// zoom, a pan, a new size): at the multiples of the step, so that a tick at zero is one.
void KeepTicksFitting(QChart* chart, QValueAxis* axis);

}  // namespace orvalen::chart
