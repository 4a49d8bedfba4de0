// What the window gives away and how it can be reached: the PDF report read back with pdftotext, and
// an accessible name on every control of every window.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <filesystem>

#include "WindowsFixture.h"
#include "figures/ResultPlots.h"
#include "platform/FileError.h"
#include "window/GlobalFitWindow.h"
#include "window/GuideLink.h"
#include "window/ImportDialog.h"
#include "window/ReportPdf.h"
#include "window/ResultsPane.h"
#include "window/ResultsPanel.h"

namespace orvalen::testing {
namespace {

QString PdfText(const QString& path, const QStringList& options = {}) {
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"), options + QStringList{path, QStringLiteral("-")});
  if (!pdftotext.waitForFinished(20000) || pdftotext.exitCode() != 0) return QStringLiteral("(pdftotext failed)");
  // A ligature ("ﬁ") reads as its letters.
  return QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

TEST_F(WindowsTest, ThePdfReportHoldsTheResultsTheWarningsTheReportAndTheFigures) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) << "poppler-utils";
  ResultsViews views = AttachResults(form1);
  QPushButton* save = views.pane->findChild<QPushButton*>(QStringLiteral("SavePdfButton"));
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save->isEnabled()) << "nothing to save before a run";
  form1.show();
  ChooseExample("titr.dat");
  Type(form3.Edit8, "^30");
  form1.Ejecutar1->trigger();
  ASSERT_EQ(sink.messages, std::vector<std::string>{kFinishedMessage});
  ASSERT_TRUE(save->isEnabled());

  // The button offers the data file's name and folder, and saves there.
  QString offered;
  WhenShown<QFileDialog>([&offered](QFileDialog& dialog) {
    offered = dialog.selectedFiles().value(0);
    static_cast<QDialog&>(dialog).accept();
  });
  save->click();
  const QString pdf = QString::fromStdString(dir / "titr.pdf");
  EXPECT_EQ(offered, pdf);
  ASSERT_TRUE(FileExists(pdf.toStdString()));
  EXPECT_EQ(form1.statusBar()->currentMessage(), QStringLiteral("The report was saved as %1.").arg(pdf));

  const QString text = PdfText(pdf, {QStringLiteral("-layout")});
  const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 3) << text.toStdString();
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Results of titr")));
  QTableWidget* table = views.pane->Table();
  for (int r = 0; r < table->rowCount(); ++r)  // every row of the table, its analysis and its n
    for (int c : {ResultsPane::kAnalysis, views.pane->EstimateColumn("n")}) {
      if (table->item(r, c) == nullptr) continue;
      EXPECT_TRUE(pages[0].contains(table->item(r, c)->text())) << table->item(r, c)->text().toStdString();
    }
  const QString firstWarning = views.pane->Warnings()->text().split(QLatin1Char('\n')).first();
  EXPECT_TRUE(pages[0].simplified().contains(firstWarning.simplified())) << firstWarning.toStdString();
  // The report's own lines, every one of them, in order.
  QStringList reportLines;
  for (const QString& page : pages.mid(1)) reportLines << page.split(QLatin1Char('\n'));
  const QString joined = reportLines.join(QLatin1Char('\n')).simplified();
  qsizetype at = 0;
  for (const QString& line : views.pane->Report()->toPlainText().split(QLatin1Char('\n'))) {
    if (line.trimmed().isEmpty()) continue;
    at = joined.indexOf(line.simplified(), at);
    ASSERT_GE(at, 0) << "not in the PDF, or out of order: " << line.toStdString();
  }
  EXPECT_TRUE(pages.last().contains(QStringLiteral("Figures")));
  // The figures are drawn, not left blank: their titles are text on the page.
  EXPECT_TRUE(pages.last().contains(QStringLiteral("Scatchard"))) << pages.last().toStdString();

  // A folder that is not there is refused with the file's name, and nothing is made.
  const QString nowhere = QString::fromStdString(dir / "no such folder/titr.pdf");
  try {
    WriteReportPdf(nowhere, QStringLiteral("x"), *views.pane, {});
    ADD_FAILURE() << "written";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find(nowhere.toStdString()), std::string::npos) << error.what();
  }
  EXPECT_FALSE(FileExists(nowhere.toStdString()));
}

TEST(ReportPdf, NamedAfterTheReportInItsFolder) {
  EXPECT_EQ(ReportPdfPath(QStringLiteral("/data/run 1/titr.OUT")), QStringLiteral("/data/run 1/titr.pdf"));
  EXPECT_EQ(ReportPdfPath(QStringLiteral("/data/a.b.OUT")), QStringLiteral("/data/a.b.pdf"));
}

TEST(GuideLink, FindsTheGuideAsInstalled) {
  const QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  const QString bin = prefix.filePath(QStringLiteral("bin"));
  const QString guide = prefix.filePath(QStringLiteral("share/doc/orvalen/docs/guide.md"));
  ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(QFileInfo(guide).path()));
  const QString beforeInstalled = GuideFile(bin);  // the build's own, or none
  EXPECT_NE(beforeInstalled, QFileInfo(guide).absoluteFilePath());
  QFile file(guide);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(GuideFile(bin), QFileInfo(guide).canonicalFilePath());
}

// A control that takes input: what assistive technology must be able to name.
bool Interactive(const QWidget* w) {
  if (qobject_cast<const QScrollBar*>(w) != nullptr) return false;
  return qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QLineEdit*>(w) != nullptr ||
         qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
         qobject_cast<const QAbstractItemView*>(w) != nullptr || qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
         qobject_cast<const QTabBar*>(w) != nullptr;
}

// Inside a control Qt makes of parts (a combo box's list, a table's header, a tab bar's arrows, the
// dialogs Qt brings), a part is named by the whole.
bool PartOfAnother(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
    if (Interactive(p) || qobject_cast<const QMenuBar*>(p) != nullptr ||
        qobject_cast<const QFileDialog*>(p) != nullptr || qobject_cast<const QMessageBox*>(p) != nullptr)
      return true;
  return false;
}

TEST_F(WindowsTest, EveryControlOfEveryWindowHasAnAccessibleName) {
  AttachResults(form1);
  ChooseExample("titr.dat");
  Type(form3.Edit8, "^20");
  form1.Ejecutar1->trigger();  // the results pane and its buttons exist after a run
  WriteFile(dir / "table.csv", "ligand,bound,free\n1,0.1,0.9\n2,0.2,1.8\n");
  ImportDialog import(QString::fromStdString(dir / "table.csv"));
  const std::vector<QWidget*> windows = {&form1, &form2, &form3, &aboutBox, form1.GlobalWindow, &import};
  for (QWidget* window : windows)
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!Interactive(w) || PartOfAnother(w, window) || qobject_cast<QFileDialog*>(w->window()) != nullptr)
        continue;
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
      const QString name = accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
      EXPECT_FALSE(name.trimmed().isEmpty() && w->accessibleName().isEmpty())
          << window->objectName().toStdString() << ": " << w->metaObject()->className() << " "
          << w->objectName().toStdString();
    }
}

}  // namespace
}  // namespace orvalen::testing
