/*
 * Draws one estimate of many runs as an SVG forest plot, built as text. ForestPlotSvg first
 * collects a row for each analysis that has the estimate, because the common axis has to be known
 * before a mark can be placed. It then walks down the rows, adding labels, interval marks and
 * estimates, and lets the height reached decide where the axis line and ticks go. Positions pass
 * through Axis, which changes a value to axis units (log10 on a log axis) and then to a horizontal
 * place.
 */
#include "outputs/HtmlForest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "outputs/HtmlText.h"
#include "outputs/JsonText.h"
#include "results/IntervalText.h"
#include "results/ValueText.h"

namespace orvalen {
namespace {

// Lengths are in the units of the viewBox. Labels end at 300 and the plot runs from 320 to 970,
// which leaves 30 at the right for the half of a tick label that passes the edge.
constexpr double kWidth = 1000, kLabelRight = 300, kPlotLeft = 320, kPlotRight = 970;
constexpr double kLegendHeight = 54, kLineStep = 10, kRowPad = 8;

// One decimal is enough for a coordinate and keeps the markup short; values shown to the reader
// are formatted elsewhere.
std::string Number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", x);
  return buffer;
}

// These words become data-kind attributes in both legend and plot, so a mark can be matched to its
// legend entry. The return after the switch serves a value outside the listed kinds.
const char* KindKey(IntervalKind kind) {
  switch (kind) {
    case IntervalKind::Confidence: return "confidence";
    case IntervalKind::KeptRange: return "kept-range";
    case IntervalKind::Profile: return "profile";
    case IntervalKind::Asymptotic: return "asymptotic";
    case IntervalKind::Bootstrap: return "bootstrap";
  }
  return "interval";
}

// The order is that of the legend, whose two lines are split after the third kind.
const IntervalKind kKinds[] = {IntervalKind::Confidence, IntervalKind::KeptRange, IntervalKind::Profile,
                               IntervalKind::Asymptotic, IntervalKind::Bootstrap};

// One line of the plot: an analysis of a file with the estimate.
struct Row {
  // The pointers refer into the runs given to ForestPlotSvg, so a row is valid only while those
  // stay unchanged.
  const ReportRun* run;
  const ReportAnalysis* analysis;
  const SummaryEstimate* estimate;
  bool firstOfRun;
};

// The axis: linear, or log10 of the values.
struct Axis {
  bool log = false;
  double low = 0, high = 1;  // in axis units (decades on a log axis)
  // A value is drawn as a double: one beyond a double's range, or below its smallest on a log axis, is not.
  bool Shows(Extended x) const {
    const double d = static_cast<double>(x);
    return std::isfinite(d) && (!log || d > 0);
  }
  // Call Shows first: on a log axis a value of 0 or less has no finite logarithm.
  double Unit(Extended x) const { return log ? std::log10(static_cast<double>(x)) : static_cast<double>(x); }
  // A straight map from axis units to the plot's width. On a linear axis from 0 to 10 the value 5
  // falls at 320 + 0.5 · 650 = 645. The two limits must differ, which the padding in AxisOf
  // provides.
  double X(Extended x) const { return kPlotLeft + (Unit(x) - low) / (high - low) * (kPlotRight - kPlotLeft); }
};

// A step of 1, 2 or 5 times a power of ten that cuts the range into about six parts.
double NiceStep(double range) {
  // The range must be above 0 for the logarithm. A range of 13 gives raw 2.17 and power 1, so the
  // step is 5; a range of 40 gives raw 6.67, above 5, and the step becomes 10.
  const double raw = range / 6;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

Axis AxisOf(const std::vector<Row>& rows, bool log) {
  Axis axis;
  axis.log = log;
  bool any = false;
  double low = 0, high = 0;
  const auto take = [&](Extended x) {
    // A value that cannot be drawn must not stretch the axis either, so it is passed over here by
    // the same test the drawing uses.
    if (!axis.Shows(x)) return;
    const double u = axis.Unit(x);
    // The first value sets both limits. Starting from the initial 0 would pull 0 into the range of
    // data that lie far from it.
    low = any ? std::min(low, u) : u;
    high = any ? std::max(high, u) : u;
    any = true;
  };
  for (const Row& r : rows) {
    take(r.estimate->value);
    for (const SummaryInterval& i : r.estimate->intervals) {
      // An open end has no limit to show; it is later drawn to the plot's edge, wherever that
      // falls.
      if (!i.low.open) take(i.low.value);
      if (!i.high.open) take(i.high.value);
    }
  }
  // With nothing to show, the default limits 0 and 1 stay, which still give a width above 0 to
  // divide by.
  if (!any) return axis;
  // A little room beyond the outermost mark; a log axis is padded in decades like a linear one in units.
  const double pad = high > low ? (high - low) * 0.05 : (log ? 0.05 : std::max(std::fabs(low) * 0.1, 0.5));
  if (log) {
    axis.low = low - pad;
    axis.high = high + pad;
  } else {
    // Both limits are moved outward to whole steps. Values from 12 to 20 get a pad of 0.4 and a
    // step of 2, so the axis runs from 10 to 22.
    const double step = NiceStep(high - low + 2 * pad);
    axis.low = std::floor((low - pad) / step) * step;
    axis.high = std::ceil((high + pad) / step) * step;
  }
  return axis;
}

// The mark of an interval of one kind from x0 to x1 at height y; an open end runs to the plot's edge
// as an arrow.
std::string IntervalMark(IntervalKind kind, double x0, double x1, double y, bool openLow, bool openHigh,
                         const std::string& colour) {
  std::string out;
  // The element is left unclosed so that each kind can add its own width and dashes before the
  // end.
  const std::string line = "<line x1=\"" + Number(x0) + "\" y1=\"" + Number(y) + "\" x2=\"" + Number(x1) +
                           "\" y2=\"" + Number(y) + "\" stroke=\"" + colour + "\"";
  switch (kind) {
    // The width is held to at least 1, so a range whose ends coincide is still visible.
    case IntervalKind::KeptRange:
      // A band, not a line with whiskers: the candidates a method kept, no statement of confidence.
      out += "<rect x=\"" + Number(x0) + "\" y=\"" + Number(y - 4) + "\" width=\"" + Number(std::max(x1 - x0, 1.0)) +
             "\" height=\"8\" fill=\"" + colour + "\" fill-opacity=\"0.22\" stroke=\"" + colour +
             "\" stroke-dasharray=\"3 2\"/>";
      break;
    case IntervalKind::Confidence:
      out += line + " stroke-width=\"2\"/>";
      break;
    case IntervalKind::Profile:
      out += line + " stroke-width=\"2\"/>";
      break;
    case IntervalKind::Asymptotic:
      out += line + " stroke-width=\"2\" stroke-dasharray=\"6 3\"/>";
      break;
    case IntervalKind::Bootstrap:
      out += line + " stroke-width=\"2.5\" stroke-dasharray=\"1.5 2.5\"/>";
      break;
  }
  // Direction is -1 at the low end and 1 at the high end. The arrow's tip lies at x and its base 6
  // units back towards the interval: at 970 the base is at 964, at 320 it is at 326. The open test
  // comes first, so a kept range with an open end has an arrow too, though its closed ends get no
  // mark beyond the band's own edge.
  const auto end = [&](double x, bool open, double direction) {
    if (open) {
      out += "<path d=\"M" + Number(x) + " " + Number(y) + " l" + Number(-6 * direction) + " -4 v8 z\" fill=\"" +
             colour + "\"/>";
    } else if (kind == IntervalKind::Profile) {
      out += "<circle cx=\"" + Number(x) + "\" cy=\"" + Number(y) + "\" r=\"2.5\" fill=\"#fff\" stroke=\"" + colour +
             "\" stroke-width=\"1.5\"/>";
    } else if (kind != IntervalKind::KeptRange) {
      out += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(y - 4) + "\" x2=\"" + Number(x) + "\" y2=\"" +
             Number(y + 4) + "\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>";
    }
  };
  end(x0, openLow, -1);
  end(x1, openHigh, 1);
  return out;
}

// The marks of every kind of interval, of an open end and of the estimate, on two lines.
std::string Legend() {
  std::string out = "<g class=\"legend\" font-size=\"12\">";
  const auto item = [&out](double x, double y, const std::string& mark, const std::string& text) {
    out += mark + "<text x=\"" + Number(x + 42) + "\" y=\"" + Number(y + 4) + "\">" + text + "</text>";
  };
  double x = 20;
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    const double y = k < 3 ? 14 : 36;
    // The second line starts again at the left. Its two kinds stand at 20 and 270, which leaves x
    // at 520 for the open-end sample after the loop; the estimate's dot at 770 closes the first
    // line. Another kind in the list would shift these places.
    if (k == 3) x = 20;
    out += "<g data-kind=\"" + std::string(KindKey(kKinds[k])) + "\">";
    item(x, y, IntervalMark(kKinds[k], x, x + 34, y, false, false, "#333"), IntervalKindText(kKinds[k]));
    out += "</g>";
    x += 250;
  }
  item(x, 36, IntervalMark(IntervalKind::Confidence, x, x + 34, 36, false, true, "#333"), "open end: not bounded by the data");
  return out + "<circle cx=\"770\" cy=\"14\" r=\"4\" fill=\"#333\"/><text x=\"782\" y=\"18\">estimate, in its analysis's colour</text></g>";
}

// A file's name as the label column holds it: a long one loses its beginning, where paths share most.
std::string ShortName(const std::string& name) {
  constexpr size_t kKept = 32;  // characters
  // The name is converted first, because the count below relies on UTF-8.
  const std::string utf8 = ShownText(name);
  size_t characters = 0, cut = utf8.size();
  // Counting runs from the end and passes over continuation bytes, so the cut falls between
  // characters. When a 33rd character is met, the text from the 32nd last onward is returned
  // behind a mark of omission: a name of 40 characters loses its first 8.
  for (size_t i = utf8.size(); i > 0; --i) {
    if ((static_cast<unsigned char>(utf8[i - 1]) & 0xC0) == 0x80) continue;  // inside a character
    if (++characters > kKept) return "\xE2\x80\xA6" + utf8.substr(cut);
    cut = i - 1;
  }
  return utf8;
}

// The ticks of an axis, each at its place in axis units with its label: steps of 1, 2 or 5 on a linear
// axis; on a log axis every decade, or 1, 2 and 5 of each decade when the axis spans less than three.
std::vector<std::pair<double, std::string>> Ticks(const Axis& axis) {
  std::vector<std::pair<double, std::string>> ticks;
  char buffer[32];
  if (!axis.log) {
    const double step = NiceStep(axis.high - axis.low);
    // Repeated addition gathers rounding error, so the end is tested with a small tolerance;
    // otherwise the last tick could be lost.
    for (double u = axis.low; u <= axis.high + step * 1e-9; u += step) {
      // The same error can leave a tiny number where 0 belongs, which would be printed as such.
      std::snprintf(buffer, sizeof buffer, "%g", std::fabs(u) < step * 1e-9 ? 0.0 : u);
      ticks.emplace_back(u, buffer);
    }
    return ticks;
  }
  // A log axis from 5.2 to 7.1 spans 1.9 decades and gets 2E5, 5E5, 1E6, 2E6, 5E6 and 1E7. The
  // loop covers whole decades beyond both limits, and the range test drops what lies outside.
  const bool fine = axis.high - axis.low < 3;
  for (int decade = static_cast<int>(std::floor(axis.low)); decade <= static_cast<int>(std::ceil(axis.high)); ++decade)
    for (int m : {1, 2, 5}) {
      if (m != 1 && !fine) continue;
      const double u = decade + std::log10(static_cast<double>(m));
      if (u < axis.low || u > axis.high) continue;
      ticks.emplace_back(u, std::to_string(m) + "E" + std::to_string(decade));
    }
  return ticks;
}

}  // namespace

std::string ForestPlotSvg(const std::vector<ReportRun>& runs, const std::string& key, const std::string& axisTitle) {
  std::vector<Row> rows;
  bool log = false;
  for (const ReportRun& run : runs) {
    // Stays true until the run's first analysis with this estimate, which need not be its first
    // analysis; that row carries the file name.
    bool first = true;
    for (const ReportAnalysis& a : run.analyses)
      for (const SummaryEstimate& e : a.estimates)
        if (e.key == key) {
          rows.push_back({&run, &a, &e, first});
          first = false;
          // One estimate on a log scale puts the whole plot on a log axis, since the rows share
          // it.
          log = log || e.logScale;
        }
  }
  if (rows.empty()) return "";
  const Axis axis = AxisOf(rows, log);

  std::string body;
  size_t leftOut = 0;
  double y = kLegendHeight + 6;
  for (const Row& r : rows) {
    // An estimate without intervals still needs a line's height. A row with none is 18 high, one
    // with three is 38.
    const size_t lines = std::max<size_t>(1, r.estimate->intervals.size());
    const double height = static_cast<double>(lines) * kLineStep + kRowPad;
    // The rule separates runs, so the topmost row gets none.
    if (r.firstOfRun && y > kLegendHeight + 6)
      body += "<line x1=\"0\" x2=\"" + Number(kWidth) + "\" y1=\"" + Number(y - 1) + "\" y2=\"" + Number(y - 1) +
              "\" stroke=\"#ddd\"/>";
    const double mid = y + height / 2;
    const std::string colour = HtmlColour(r.analysis->info->colour);
    const std::string label =
        (r.firstOfRun ? "<tspan font-weight=\"bold\"><title>" + HtmlEscaped(r.run->dataFile) + "</title>" +
                            HtmlEscaped(ShortName(r.run->dataFile)) + "</tspan> "
                      : std::string()) +
        HtmlEscaped(r.analysis->info->label);
    body += "<g class=\"forest-row\"><text x=\"" + Number(kLabelRight) + "\" y=\"" + Number(mid + 4) +
            "\" text-anchor=\"end\" font-size=\"12\">" + label + "</text>";
    for (size_t i = 0; i < r.estimate->intervals.size(); ++i) {
      const SummaryInterval& interval = r.estimate->intervals[i];
      // Each interval has its own line, centred in it: in a row starting at 60 they lie at 69, 79
      // and so on.
      const double lineY = y + kRowPad / 2 + kLineStep * (static_cast<double>(i) + 0.5);
      const bool lowShown = !interval.low.open && axis.Shows(interval.low.value);
      const bool highShown = !interval.high.open && axis.Shows(interval.high.value);
      // A closed end that cannot be placed removes the whole interval, since half of it would look
      // like an open one. It counts once even when both ends fail.
      if ((!interval.low.open && !lowShown) || (!interval.high.open && !highShown)) {
        ++leftOut;
        continue;
      }
      // The hidden end left at this point is an open one, so the plot's edge stands in for it.
      const double x0 = lowShown ? axis.X(interval.low.value) : kPlotLeft;
      const double x1 = highShown ? axis.X(interval.high.value) : kPlotRight;
      body += "<g class=\"interval\" data-kind=\"" + std::string(KindKey(interval.kind)) + "\"><title>" +
              HtmlEscaped(r.run->dataFile + ", " + r.analysis->info->label + ": " + IntervalKindText(interval.kind) +
                          " " + IntervalEndsText(*r.estimate, interval)) +
              "</title>" + IntervalMark(interval.kind, x0, x1, lineY, interval.low.open, interval.high.open, colour) +
              "</g>";
    }
    // The number's format follows the estimate's own scale, which may differ from that of the
    // axis.
    if (axis.Shows(r.estimate->value)) {
      const std::string value = r.estimate->logScale ? WindowNumberOfK(r.estimate->value) : WindowNumberOfN(r.estimate->value);
      body += "<circle class=\"estimate\" cx=\"" + Number(axis.X(r.estimate->value)) + "\" cy=\"" + Number(mid) +
              "\" r=\"4\" fill=\"" + colour + "\"><title>" +
              HtmlEscaped(r.run->dataFile + ", " + r.analysis->info->label + ": " + key + " = " + value) +
              "</title></circle>";
    } else {
      ++leftOut;
    }
    body += "</g>";
    y += height;
  }

  // The axis under the rows, with its ticks and a faint grid.
  std::string grid;
  // The grid is made after the rows because its lower end depends on the height they took.
  const double top = kLegendHeight, bottom = y + 4;
  for (const auto& [u, label] : Ticks(axis)) {
    // Ticks are already in axis units; Axis::X would take their logarithm a second time.
    const double x = kPlotLeft + (u - axis.low) / (axis.high - axis.low) * (kPlotRight - kPlotLeft);
    grid += "<line x1=\"" + Number(x) + "\" x2=\"" + Number(x) + "\" y1=\"" + Number(top) + "\" y2=\"" +
            Number(bottom) + "\" stroke=\"#eee\"/><text x=\"" + Number(x) + "\" y=\"" + Number(bottom + 16) +
            "\" text-anchor=\"middle\" font-size=\"12\">" + label + "</text>";
  }
  grid += "<line x1=\"" + Number(kPlotLeft) + "\" x2=\"" + Number(kPlotRight) + "\" y1=\"" + Number(bottom) +
          "\" y2=\"" + Number(bottom) + "\" stroke=\"#333\"/>";
  std::string title = HtmlEscaped(axisTitle) + (axis.log ? " (log axis)" : "");
  if (leftOut > 0)
    title += "; " + std::to_string(leftOut) + (leftOut == 1 ? " value or interval" : " values or intervals") +
             " at 0 or below not shown on the log axis";
  // The added 44 holds the tick labels at 16 and the title at 36 below the axis line.
  const double height = bottom + 44;
  // SVG paints in document order, so the grid comes before the rows and its lines stay behind the
  // marks.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"forest\" data-estimate=\"" + HtmlEscaped(key) +
         "\" width=\"" + Number(kWidth) + "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) +
         " " + Number(height) + "\" font-family=\"sans-serif\">" + Legend() + grid + body + "<text x=\"" +
         Number((kPlotLeft + kPlotRight) / 2) + "\" y=\"" + Number(bottom + 36) +
         "\" text-anchor=\"middle\" font-size=\"13\">" + title + "</text></svg>";
}

}  // namespace orvalen
