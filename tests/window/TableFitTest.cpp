// A table fitted to its width: every column in view, and every text whole on at most the lines its row has.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include "window/TableFit.h"

namespace orvalen {
namespace {

// The results table of a run, as the pane shows it.
void Fill(QTableWidget& table) {
  const QStringList headers = {"Analysis", "n", "n interval", "K", "K interval", "Error", "Points"};
  const QList<QStringList> rows = {
      {"Method 1", "3", "3\u20133", "1.994E5", "1.968E5\u20132.021E5", "ECM 1401", "16"},
      {"Direct fit", "3.004", "2.982\u20133.026", "1.995E5", "1.970E5\u20132.020E5", "SD 0.007767", "16"},
      {"Cooperative fit", "3.009", "1.983\u20133.098", "1.993E5", "1.958E5\u20132.029E5", "SD 0.008055", "16"},
  };
  table.setColumnCount(static_cast<int>(headers.size()));
  table.setHorizontalHeaderLabels(headers);
  table.setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c) table.setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

TEST(TableFit, EveryColumnInViewAndEveryTextWhole) {
  QTableWidget probe;
  Fill(probe);
  probe.resizeColumnsToContents();
  int natural = 0;
  for (int c = 0; c < probe.columnCount(); ++c) natural += probe.horizontalHeader()->sectionSize(c);

  const struct {
    const char* what;
    int width;
    bool wraps;
    bool scrolls;  // only a table too narrow even with its texts wrapped
  } kCases[] = {
      {"room enough", natural + 40, false, false},
      {"short", natural - 60, true, false},
      {"shorter: headings wrap too", natural - 85, true, false},
      {"too short even wrapped", natural / 2, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    QTableWidget table;
    Fill(table);
    table.resize(c.width, 200);
    table.show();
    FitColumnsToWidth(table);
    QApplication::processEvents();
    EXPECT_EQ(table.wordWrap(), c.wraps);
    EXPECT_EQ(table.horizontalScrollBar()->maximum() > 0, c.scrolls);
    const QFontMetrics metrics(table.font());
    // Every heading whole too, on the lines the header has.
    for (int col = 0; col < table.columnCount(); ++col) {
      const QString heading = table.horizontalHeaderItem(col)->text();
      const QRect needed = metrics.boundingRect(QRect(0, 0, table.horizontalHeader()->sectionSize(col) - 6, 10000),
                                                Qt::TextWordWrap, heading);
      EXPECT_LE(needed.height(), table.horizontalHeader()->height()) << heading.toStdString();
    }
    for (int r = 0; r < table.rowCount(); ++r)
      for (int col = 0; col < table.columnCount(); ++col) {
        const QString text = table.item(r, col)->text();
        const int width = table.horizontalHeader()->sectionSize(col);
        // The cell keeps a few pixels of margin; the text must fit what is left, in the row's height.
        const QRect needed = metrics.boundingRect(QRect(0, 0, width - 6, 10000), Qt::TextWordWrap, text);
        EXPECT_LE(needed.width(), width - 6) << text.toStdString();
        EXPECT_LE(needed.height(), table.rowHeight(r)) << text.toStdString();
      }
  }
}

}  // namespace
}  // namespace orvalen
