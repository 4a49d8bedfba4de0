// The results table taken away: copied as tab-separated text at full precision, a failed analysis's row
// as wide as the others.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTableWidget>
#include <QTest>

#include "results/ValueText.h"
#include "window/ResultsPane.h"
#include "window/ResultsPanel.h"
#include "window/TableCopy.h"
#include "WindowsFixture.h"

namespace orvalen::testing {
namespace {

TEST_F(WindowsTest, ResultsTableCopiesAtFullPrecision) {
  const ResultsViews views = AttachResults(form1);
  ChooseExample("titr.dat");
  Type(form3.Edit6, "^0");  // Methods 1 and 4 fail: their rows say so across the number columns
  form1.Ejecutar1->trigger();
  QTableWidget& table = *views.pane->Table();
  ASSERT_EQ(table.rowCount(), 7);

  const QStringList lines = TableText(table, false, QLatin1Char('\t')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 8);
  const QStringList header = lines[0].split(QLatin1Char('\t'));
  EXPECT_TRUE(header.contains(QStringLiteral("n low")) && header.contains(QStringLiteral("K high"))) << lines[0].toStdString();
  for (const QString& line : lines) EXPECT_EQ(line.count(QLatin1Char('\t')), header.size() - 1) << line.toStdString();
  // Method 2's n as the table holds it, to 21 digits, where the cell shows 4.
  const int n = static_cast<int>(header.indexOf(QStringLiteral("n")));
  const QStringList method2 = lines[2].split(QLatin1Char('\t'));
  EXPECT_EQ(method2[0], QStringLiteral("Method 2"));
  EXPECT_EQ(method2[n], table.item(1, views.pane->EstimateColumn("n"))->data(kFullText).toString());
  EXPECT_GT(method2[n].size(), table.item(1, views.pane->EstimateColumn("n"))->text().size());
  // A failed method's message stands where its n would, as the table shows it.
  EXPECT_EQ(lines[1].split(QLatin1Char('\t'))[n], table.item(0, views.pane->EstimateColumn("n"))->text());

  // Ctrl+C copies the rows selected.
  table.setFocus();
  table.selectRow(5);
  QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
  const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(copied.size(), 2);
  EXPECT_EQ(copied[1], lines[6]);
}

TEST(TableText, QuotesForACsvWhatHoldsTheSeparatorOrAQuote) {
  QTableWidget table(1, 2);
  table.setHorizontalHeaderLabels({QStringLiteral("name"), QStringLiteral("n")});
  table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("a, \"b\"")));
  table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("4.0")));
  EXPECT_EQ(TableText(table, false, QLatin1Char(',')), QStringLiteral("name,n\n\"a, \"\"b\"\"\",4.0\n"));
  EXPECT_EQ(TableText(table, false, QLatin1Char('\t')), QStringLiteral("name\tn\na, \"b\"\t4.0\n"));
}

}  // namespace
}  // namespace orvalen::testing
