#include "figures/Legends.h"

#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QLegendMarker>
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

}  // namespace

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
  // Each label from its series' own name: a line broken for a narrower chart may fit whole again.
  const QFontMetricsF metrics(legend->font());
  for (QLegendMarker* marker : legend->markers()) {
    if (!marker->isVisible()) continue;
    QStringList shown;
    for (const QString& line : LinesOf(marker->series()->name(), metrics, size.width() - 2 * kMargin - kMarkerRoom))
      shown << line.toHtmlEscaped();
    // Qt draws a legend's label as rich text.
    const QString label = shown.join(QStringLiteral(",<br>"));
    if (marker->label() != label) marker->setLabel(label);
  }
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
