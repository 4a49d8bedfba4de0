#include "window/TableFit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QObject>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <vector>

namespace orvalen {
namespace {

// The widest piece of `text` that a wrap cannot break: texts break after a dash and at spaces.
int WidestPiece(const QFontMetrics& metrics, const QString& text) {
  static const QRegularExpression breaks(QStringLiteral("(?<=[\u2013-])|\\s+"));
  int widest = 0;
  for (const QString& piece : text.split(breaks, Qt::SkipEmptyParts))
    widest = std::max(widest, metrics.horizontalAdvance(piece));
  return widest;
}

// What a heading's section holds beside its text.
int HeadingMargin(const QTableWidget& table, int column) {
  const QTableWidgetItem* item = table.horizontalHeaderItem(column);
  const int text = item == nullptr ? 0 : QFontMetrics(table.font()).horizontalAdvance(item->text());
  return std::max(0, table.horizontalHeader()->sectionSizeHint(column) - text);
}

void Fit(QTableWidget& table) {
  QHeaderView* header = table.horizontalHeader();
  const int columns = table.columnCount();
  const QFontMetrics metrics(table.font());
  std::vector<int> ideal(static_cast<size_t>(columns)), least(static_cast<size_t>(columns));
  int wanted = 0, spare = 0;
  for (int c = 0; c < columns; ++c) {
    int widestText = 0, widestPiece = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
      const QTableWidgetItem* item = table.item(r, c);
      if (item == nullptr || table.columnSpan(r, c) > 1) continue;
      widestText = std::max(widestText, metrics.horizontalAdvance(item->text()));
      widestPiece = std::max(widestPiece, WidestPiece(metrics, item->text()));
    }
    const size_t i = static_cast<size_t>(c);
    table.resizeColumnToContents(c);
    ideal[i] = header->sectionSize(c);
    // The margins a cell and a heading keep around their texts stay when the texts wrap.
    const QString heading = table.horizontalHeaderItem(c) ? table.horizontalHeaderItem(c)->text() : QString();
    least[i] = std::max(WidestPiece(metrics, heading) + HeadingMargin(table, c),
                        widestPiece + std::max(0, ideal[i] - widestText));
    least[i] = std::min(least[i], ideal[i]);
    wanted += ideal[i];
    spare += ideal[i] - least[i];
  }
  // The room inside the frame, less a vertical scroll bar's where one shows.
  QScrollBar* vertical = table.verticalScrollBar();
  const int room = table.maximumViewportSize().width() - (vertical->isVisible() ? vertical->width() : 0);
  int deficit = std::min(std::max(0, wanted - room), spare);
  table.setWordWrap(deficit > 0);
  // The columns with most to give wrap first, so that as few columns as may be take a second line.
  std::vector<int> order(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) order[static_cast<size_t>(c)] = c;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return ideal[static_cast<size_t>(a)] - least[static_cast<size_t>(a)] > ideal[static_cast<size_t>(b)] - least[static_cast<size_t>(b)];
  });
  for (int c : order) {
    const size_t i = static_cast<size_t>(c);
    const int give = std::min(deficit, ideal[i] - least[i]);
    deficit -= give;
    header->resizeSection(c, ideal[i] - give);
  }
  table.resizeRowsToContents();
  // The header as tall as its longest heading wrapped at its column's width.
  int lines = 1;
  for (int c = 0; c < columns; ++c) {
    const QTableWidgetItem* item = table.horizontalHeaderItem(c);
    if (item == nullptr) continue;
    const int width = std::max(1, header->sectionSize(c) - HeadingMargin(table, c));
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, item->text());
    lines = std::max(lines, (wrapped.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing());
  }
  header->setMinimumHeight(0);
  header->setMinimumHeight(header->sizeHint().height() + (lines - 1) * metrics.lineSpacing());
}

class Refit : public QObject {
 public:
  explicit Refit(QTableWidget& table) : QObject(&table), table_(table) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &table_) return false;
    switch (event->type()) {
      // A table first shown is polished then, which may change its texts' sizes.
      case QEvent::Show:
      case QEvent::Resize:
      case QEvent::FontChange:
      case QEvent::StyleChange:
        Fit(table_);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QTableWidget& table_;
};

}  // namespace

void FitColumnsToWidth(QTableWidget& table) {
  static const char* const kFitted = "orvalenColumnsFitted";
  if (!table.property(kFitted).toBool()) {
    table.setProperty(kFitted, true);
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table.horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    table.installEventFilter(new Refit(table));
  }
  Fit(table);
}

}  // namespace orvalen
