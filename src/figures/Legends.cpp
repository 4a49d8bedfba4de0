#include "figures/Legends.h"

#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QScatterSeries>
#include <algorithm>
#include <cmath>

namespace orvalen {
namespace {

// The chart's margins other than the room kept under the plot for a legend.
constexpr int kMargin = 4;

// How far below the legend's top Qt laid out its entries, in as many rows as they need: each entry is an
// item that holds the text of its label.
void LowestEntry(const QGraphicsItem* legend, const QGraphicsItem* item, qreal& bottom) {
  for (const QGraphicsItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (dynamic_cast<const QGraphicsTextItem*>(child) != nullptr)
      bottom = std::max(bottom, item->mapRectToItem(legend, item->boundingRect()).bottom());
    else
      LowestEntry(legend, child, bottom);
  }
}

// Room for a marker's box and the space around its label.
constexpr qreal kMarkerRoom = 40.0;

// The lines of a legend entry: the whole name while it fits `width`, otherwise broken after commas
// ("Coop.: n = 3.009, K = 1.993E5," over "ω = 1.009E0"); a part wider than the line stays whole, and Qt
// shortens it.
QStringList LinesOf(const QString& name, const QFontMetricsF& metrics, qreal width) {
  const QString comma = QStringLiteral(", ");
  QStringList lines;
  for (const QString& part : name.split(comma)) {
    if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + comma + part) <= width)
      lines.back() += comma + part;
    else
      lines << part;
  }
  return lines;
}

// The points of the chart's scatter series (the data) that `place` would hide.
int HiddenPoints(QChart* chart, const QRectF& place) {
  int hidden = 0;
  for (QAbstractSeries* series : chart->series())
    if (auto* points = qobject_cast<QScatterSeries*>(series))
      for (const QPointF& p : points->points()) hidden += place.contains(chart->mapToPosition(p, points)) ? 1 : 0;
  return hidden;
}

}  // namespace

void PlaceLegend(QChart* chart) {
  QLegend* legend = chart->legend();
  const QRectF area = chart->plotArea();
  const QSizeF room(std::max(0.0, area.width() - 12.0), std::max(0.0, area.height() - 12.0));
  const QFontMetricsF metrics(legend->font());
  qreal width = 0.0, height = 16.0;
  for (QLegendMarker* marker : legend->markers()) {
    if (!marker->isVisible()) continue;
    // Each time from the series' own name: a line broken for a narrower plot may fit whole again.
    const QStringList lines = LinesOf(marker->series()->name(), metrics, room.width() - kMarkerRoom);
    QStringList shown;
    for (const QString& line : lines) {
      width = std::max(width, metrics.horizontalAdvance(line) + kMarkerRoom);
      shown << line.toHtmlEscaped();
    }
    // Qt draws a legend's label as rich text.
    marker->setLabel(shown.join(QStringLiteral(",<br>")));
    height += lines.size() * metrics.height() + 12.0;
  }
  const QSizeF size = QSizeF(width, height).boundedTo(room);
  // The corner that hides the fewest data points, the top right first: an isotherm falls from the top left
  // to the bottom right, but a cooperative one rises first and fills the top.
  const qreal left = area.left() + 6.0, right = area.right() - size.width() - 6.0;
  const qreal top = area.top() + 6.0, bottom = area.bottom() - size.height() - 6.0;
  const QPointF corners[] = {{right, top}, {right, bottom}, {left, top}, {left, bottom}};
  QRectF best;
  int fewest = -1;
  for (const QPointF& corner : corners) {
    const QRectF place(corner, size);
    const int hidden = HiddenPoints(chart, place);
    if (fewest < 0 || hidden < fewest) {
      best = place;
      fewest = hidden;
    }
  }
  legend->setGeometry(best);
  legend->update();
}

// Inside the plot area the legend leaves the plot its full width. The figures place it once more after
// the chart has its size in its view.
void PlaceLegendInside(QChart* chart) {
  QLegend* legend = chart->legend();
  legend->detachFromChart();
  legend->setAlignment(Qt::AlignRight);
  legend->setBackgroundVisible(true);
  legend->setBrush(QColor(255, 255, 255, 230));
  legend->setPen(QPen(QColor(190, 190, 190)));
  legend->setShowToolTips(true);
  QObject::connect(chart, &QChart::plotAreaChanged, legend, [chart] { PlaceLegend(chart); });
}

void PlaceLegendBelow(QChart* chart) {
  QLegend* legend = chart->legend();
  if (legend->isAttachedToChart()) {
    legend->detachFromChart();
    // Detached and aligned to the top, Qt fills a row from the left and goes on in the next.
    legend->setAlignment(Qt::AlignTop);
    legend->setBackgroundVisible(false);
    QObject::connect(chart, &QChart::plotAreaChanged, legend, [chart] { PlaceLegendBelow(chart); });
  }
  const QMargins margins = chart->margins();
  const QSizeF size = chart->size();
  // The legend keeps a least height of its own, more than one row: below a single row it reaches past the
  // chart's edge with nothing in it.
  const qreal band = margins.bottom() - kMargin;
  legend->setGeometry(QRectF(kMargin, size.height() - margins.bottom(), std::max(0.0, size.width() - 2 * kMargin),
                             std::max(band, 1.0)));
  qreal bottom = 0.0;
  LowestEntry(legend, legend, bottom);
  const int wanted = kMargin + static_cast<int>(std::ceil(bottom));
  // The plot area moves with the margin and calls this again, to find the entries where they were.
  if (wanted != margins.bottom()) chart->setMargins(QMargins(kMargin, kMargin, kMargin, wanted));
  legend->update();
}

}  // namespace orvalen
