// The results in the main window: after a run the figures show its data and
// each method's best isotherm, and the results pane one row per method, read
// from what the run wrote; a file can be dropped on the window or named on the
// command line.
#include <QApplication>
#include <QChart>
#include <QDir>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QScatterSeries>
#include <QXYSeries>

#include "WindowsFixture.h"
#include "support/ExampleRun.h"
#include "support/Titrations.h"
#include "window/ResultsPane.h"
#include "window/ResultsPanel.h"
#include "results/ResultFiles.h"
#include "results/ValueText.h"
#include "service/Registry.h"
#include "figures/ResultPlots.h"

namespace orvalen::testing {
namespace {

// The visible rows of a chart's legend, and whether its box is tall enough to
// show every one of them.
// The series of a chart whose name starts so, or null.
QAbstractSeries* SeriesNamed(QChart* chart, const std::string& start) {
  for (QAbstractSeries* s : chart->series())
    if (s->name().startsWith(QString::fromStdString(start))) return s;
  return nullptr;
}

int LegendRows(QChart* chart) {
  int rows = 0;
  for (QLegendMarker* marker : chart->legend()->markers()) rows += marker->isVisible() ? 1 : 0;
  return rows;
}
bool LegendHoldsItsRows(QChart* chart) {
  const QFontMetricsF metrics(chart->legend()->font());
  return chart->legend()->geometry().height() >= LegendRows(chart) * metrics.height();
}

TEST_F(WindowsTest, FiguresFollowEachRun) {
  const ResultsViews views = AttachResults(form1);
  ResultPlots* plots = views.plots;
  ASSERT_TRUE(form1.ResultsArea()->isAncestorOf(plots));
  ASSERT_TRUE(form1.ResultsArea()->isAncestorOf(views.pane));
  form1.show();
  // Before the first run: a line saying what will appear, no empty frames.
  EXPECT_TRUE(plots->Note()->isVisible());
  EXPECT_TRUE(plots->Note()->text().contains("Scatchard"));
  for (int f = 0; f < ResultPlots::kFigures; ++f)
    EXPECT_FALSE(plots->Chart(static_cast<ResultPlots::Figure>(f))->scene()->views().at(0)->isVisible());

  ChooseExample("titr.dat");
  SelectMethods("127");
  // Placed away from the screen's corner, the window that grows stays on the screen.
  form1.move(200, 100);
  QApplication::processEvents();
  // Two runs in a row: the Scatchard legend keeps its four rows (two methods,
  // the cooperative fit with its ω, and the data).
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    form1.Ejecutar1->trigger();
    QApplication::processEvents();
    QChart* scatchard = plots->Chart(ResultPlots::kScatchard);
    const QList<QAbstractSeries*> series = scatchard->series();
    EXPECT_EQ(series.size(), 4);
    int points = 0;
    for (QAbstractSeries* s : series)
      if (auto* xy = qobject_cast<QXYSeries*>(s)) points += static_cast<int>(xy->count());
    EXPECT_GT(points, 16);
    EXPECT_EQ(LegendRows(scatchard), 4);
    // The cooperative fit is drawn in its registry colour: its isotherm, and its residuals in its marker.
    const AnalysisInfo& coop = AnalysisOfDigit('7')->info;
    const QColor colour = QColor::fromRgb(static_cast<QRgb>(coop.colour));
    auto* isotherm = qobject_cast<QXYSeries*>(SeriesNamed(scatchard, std::string(coop.legend) + ": "));
    ASSERT_NE(isotherm, nullptr);
    EXPECT_TRUE(isotherm->name().contains("ω = ")) << isotherm->name().toStdString();
    EXPECT_EQ(isotherm->pen().color(), colour);
    for (ResultPlots::Figure figure : {ResultPlots::kNuOverLResiduals, ResultPlots::kBoundResiduals}) {
      auto* residuals = qobject_cast<QScatterSeries*>(SeriesNamed(plots->Chart(figure), coop.mark));
      ASSERT_NE(residuals, nullptr) << figure;
      EXPECT_EQ(residuals->count(), 16) << figure;
      EXPECT_EQ(residuals->pen().color(), colour) << figure;
      EXPECT_EQ(residuals->markerShape(), QScatterSeries::MarkerShapeTriangle) << figure;
    }
    EXPECT_EQ(views.pane->Warnings()->text(), "No warnings.");
    EXPECT_TRUE(LegendHoldsItsRows(scatchard)) << "legend " << scatchard->legend()->geometry().height();
    // Under the plot, within the chart: it covers no point or curve.
    EXPECT_TRUE(scatchard->legend()->geometry().top() >= scatchard->plotArea().bottom() &&
                QRectF(QPointF(), scatchard->size()).contains(scatchard->legend()->geometry()))
        << scatchard->plotArea().width() << "x" << scatchard->plotArea().height() << " "
        << scatchard->legend()->geometry().x() << "," << scatchard->legend()->geometry().y() << " "
        << scatchard->legend()->geometry().width() << "x" << scatchard->legend()->geometry().height();
    EXPECT_FALSE(plots->Note()->isVisibleTo(plots));
  }
  ASSERT_EQ(sink.messages, (std::vector<std::string>{kFinishedMessage, kFinishedMessage}));
  EXPECT_GT(form1.width(), 435) << "the window grows to hold the results, within the screen";
  const QRect screen = form1.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(form1.frameGeometry()))
      << form1.frameGeometry().x() << "," << form1.frameGeometry().y() << " " << form1.frameGeometry().width()
      << "x" << form1.frameGeometry().height() << " on " << screen.width() << "x" << screen.height();
  ASSERT_TRUE(QDir().mkpath(ORVALEN_PICTURE_DIR));
  EXPECT_TRUE(form1.grab().toImage().save(QStringLiteral(ORVALEN_PICTURE_DIR "/Form1-with-figures.png")));

  // A run that fails at set-up clears the figures and says why.
  form1.ChooseDataFile(QString::fromStdString(dir / "absent.dat"));
  form1.Ejecutar1->trigger();
  EXPECT_TRUE(plots->Note()->isVisibleTo(plots));
  // The pane shows the run's message with its detail, which names the file, and no empty table.
  EXPECT_TRUE(views.pane->Warnings()->text().contains(kDataFileErrorMessage));
  EXPECT_TRUE(views.pane->Warnings()->text().contains("absent.dat"))
      << views.pane->Warnings()->text().toStdString();
  EXPECT_EQ(views.pane->Table()->rowCount(), 0);
  EXPECT_FALSE(views.pane->Table()->isVisibleTo(views.pane));
}

// After a run that did not finish, or one whose results cannot be drawn, the figures are cleared and a
// line says why.
TEST(ResultPlots, SaysWhyARunHasNoFigures) {
  TempDir dir;
  WriteFile(dir / "bad.dat", "1E-5\r\n0\r\n");
  const RunRecord bad = RunJob(ExampleJob(dir, "bad"), DefaultSettings(), nullptr, false);
  const RunRecord good = RunExample(dir, "t");
  ResultPlots plots;
  ShowRunFigures(plots, good, DefaultSettings());
  EXPECT_TRUE(plots.Note()->isHidden());
  ShowRunFigures(plots, bad, DefaultSettings());
  EXPECT_FALSE(plots.Note()->isHidden());
  EXPECT_TRUE(plots.Note()->text().contains("did not finish"));
  for (int f = 0; f < ResultPlots::kFigures; ++f)
    EXPECT_TRUE(plots.Chart(static_cast<ResultPlots::Figure>(f))->series().isEmpty()) << f;
  // Results that could not be read back are named, not shown as figures.
  RunRecord unread = good;
  unread.results.reset();
  unread.readError = dir / "t.M2: the file is cut short";
  ShowRunFigures(plots, unread, DefaultSettings());
  EXPECT_FALSE(plots.Note()->isHidden());
  EXPECT_TRUE(plots.Note()->text().contains("t.M2")) << plots.Note()->text().toStdString();
}

// The pane's rows against the result files: the first candidate of each
// ranking, and the bootstrap's summary; a method that failed says so in its
// row.
TEST_F(WindowsTest, ResultsPaneShowsEachMethodFromItsFiles) {
  const ResultsViews views = AttachResults(form1);
  const std::string data = ChooseExample("titr.dat");
  Type(form3.Edit6,
       "^0");  // an intercept t of 0 rejects every fit of Methods 1 and 4
  Type(form3.Edit8, "^30");
  form1.Ejecutar1->trigger();
  ASSERT_EQ(sink.messages, (std::vector<std::string>{kMethodFailureMessages[0], kMethodFailureMessages[3],
                                                     kFinishedMessage}));
  const QTableWidget* table = views.pane->Table();
  ASSERT_EQ(table->rowCount(), 7);  // the five methods, the direct fit and the cooperative fit
  const auto cell = [&](int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? item->text().toStdString() : std::string();
  };
  const ResultsPane& pane = *views.pane;
  const int n = pane.EstimateColumn("n"), K = pane.EstimateColumn("K");
  ASSERT_EQ(n, 1) << "n heads the number columns";
  for (int method : {1, 4}) {
    EXPECT_EQ(cell(method - 1, n), kMethodFailureMessages[method - 1]);
    EXPECT_EQ(table->columnSpan(method - 1, n), table->columnCount() - n);
  }
  const RunFiles& files = form1.Files();
  for (int method : {2, 3}) {
    SCOPED_TRACE(method);
    const CandidateLayout& layout = LayoutOfMethod(method);
    const std::string tag = std::to_string(method);
    const CandidateFile file = ReadCandidateFile(files.Path(".M" + tag), layout);
    const std::vector<uint16_t> ranking = ReadRankingFile(files.Path(".M" + tag + "I"));
    const Values& best = file.candidates.at(ranking.at(0));
    EXPECT_EQ(cell(method - 1, ResultsPane::kAnalysis), "Method " + tag);
    EXPECT_EQ(cell(method - 1, n), WindowNumberOfN(best[0]));
    EXPECT_EQ(cell(method - 1, K), WindowNumberOfK(best[layout.kField]));
    EXPECT_EQ(cell(method - 1, pane.ErrorColumn()),
              std::string(layout.fields[layout.errorField]) + " " + WindowNumberOfN(best[layout.errorField]));
    EXPECT_EQ(cell(method - 1, pane.PointsColumn()), std::to_string(static_cast<int>(best.back()) + 1));
    if (method == 2) {  // K-inf and K-sup of the best candidate
      EXPECT_EQ(cell(1, pane.IntervalColumn("K")), WindowNumberOfK(best[1]) + "–" + WindowNumberOfK(best[3]));
    }
  }
  const BootstrapSummary summary = ReadSummaryFile(files.Path(".M5"));
  EXPECT_EQ(cell(4, n), WindowNumberOfN(summary.mean[0]));
  EXPECT_EQ(cell(4, K), WindowNumberOfK(summary.mean[1]));
  EXPECT_EQ(cell(4, pane.IntervalColumn("n")),
            WindowNumberOfN(summary.low[0]) + "–" + WindowNumberOfN(summary.high[0]));

  // The direct fit of the example titration (made with n = 3), written to its own file.
  EXPECT_EQ(cell(5, ResultsPane::kAnalysis), "Direct fit");
  EXPECT_NEAR(std::stod(cell(5, n)), 3.0, 0.05);
  EXPECT_TRUE(FileExists(files.Path(".FIT")));
  // Only the cooperative fit estimates ω: its columns follow K's, and only its row fills them.
  const int omega = pane.EstimateColumn("omega");
  ASSERT_GT(omega, pane.IntervalColumn("K"));
  EXPECT_EQ(table->horizontalHeaderItem(omega)->text(), "ω");
  EXPECT_EQ(table->horizontalHeaderItem(pane.IntervalColumn("omega"))->text(), "ω interval");
  EXPECT_EQ(cell(6, ResultsPane::kAnalysis), "Cooperative fit");
  EXPECT_NE(cell(6, omega), "");
  for (int row : {1, 2, 4, 5}) EXPECT_EQ(cell(row, omega), "") << row;

  // The report tab shows the report, its lines without the CR.
  const std::string report = ReadFile(files.Path(".OUT"));
  QString expected = QString::fromLatin1(report.data(), static_cast<qsizetype>(report.size()));
  expected.remove('\r');
  EXPECT_EQ(views.pane->Report()->toPlainText(), expected);
  EXPECT_TRUE(views.pane->OpenFolderButton()->isEnabled());
  // Where no file manager opens the folder (none is installed), a box says which folder, instead of
  // nothing at all.
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
    QString said;
    WhenShown<QMessageBox>([&said](QMessageBox& box) {
      said = box.text();
      box.accept();
    });
    views.pane->OpenFolderButton()->click();
    EXPECT_TRUE(said.contains(QString::fromStdString(dir.path()))) << said.toStdString();
  }
  // An intercept t of 0 leaves Method 5 few candidates a resample, so its replicates spread (how, depends
  // on the clock's seed): the pane lists the run's warnings, one a line, and each is about Method 5.
  const QStringList lines = views.pane->Warnings()->text().split('\n');
  for (const QString& line : lines)
    EXPECT_TRUE(line.startsWith("• Method 5") || lines == QStringList{"No warnings."}) << line.toStdString();
  (void)data;
}

// Made with n = 4, K = 1E5 and ω = 20 at 24 fractions of saturation from 5 % to 85 %, [E]_b with a
// fixed pattern of scatter of about 1 %.
std::string CooperativeDataText() {
  const Extended dnaTotal = 3E-5L, n = 4.0L;
  const double scatter[] = {0.7, -1.1, 0.4, 1.3, -0.2, -0.9, 1.0, -0.5, 0.1, -1.4, 0.8, -0.3};
  std::vector<std::pair<Extended, Extended>> pairs;
  for (int i = 0; i < 24; ++i) {
    const Extended nu = (0.05L + 0.8L * i / 23.0L) / n;
    pairs.emplace_back(nu * dnaTotal * (1.0L + 0.01L * scatter[i % 12]),
                       CooperativeFreeLigand(1E5L, n, 20.0L, nu));
  }
  return DataFileText(dnaTotal, pairs);
}

// Under the table the pane says what the test of cooperativity found and which fit stands; a run
// without the cooperative fit says nothing of it, even after one with it.
TEST_F(WindowsTest, ResultsPaneShowsTheVerdictOnCooperativity) {
  const ResultsViews views = AttachResults(form1);
  form1.show();
  const std::string cooperative = dir / "coop.dat";
  WriteFile(cooperative, CooperativeDataText());
  const std::string example = dir / "titr.dat";
  WriteFile(example, ReadFile(ORVALEN_EXAMPLE_DATA));
  const struct {
    const std::string& file;
    const char* digits;
    std::vector<std::string> says;  // empty: no verdict shown
  } cases[] = {
      {cooperative, "67", {"binding looks cooperative", "the cooperative fit stands"}},
      {cooperative, "6", {}},
      {example, "67", {"no evidence of cooperativity", "the non-cooperative fit stands"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.digits);
    form1.ChooseDataFile(QString::fromStdString(c.file));
    SelectMethods(c.digits);
    form1.Ejecutar1->trigger();
    ASSERT_EQ(sink.messages.back(), kFinishedMessage);
    const QLabel* verdict = views.pane->Verdict();
    EXPECT_EQ(verdict->isVisibleTo(views.pane), !c.says.empty());
    for (const std::string& words : c.says)
      EXPECT_TRUE(verdict->text().contains(QString::fromStdString(words))) << verdict->text().toStdString();
  }
}

// A run that does not finish saves nothing: the report tab never shows the earlier report as its own.
TEST_F(WindowsTest, ReportTabOfARunThatDidNotFinish) {
  const ResultsViews views = AttachResults(form1);
  form1.show();
  const std::string path = ChooseExample("titr.dat");
  SelectMethods("1");
  form1.Ejecutar1->trigger();
  ASSERT_TRUE(views.pane->Report()->toPlainText().contains("Data file"));  // the report itself
  WriteFile(path, "1E-5\r\n2\r\n1E-6 4E-7\r\n1,5 2E-7\r\n");
  form1.Ejecutar1->trigger();
  const QString text = views.pane->Report()->toPlainText();
  EXPECT_TRUE(text.startsWith("No report of this run: it did not finish")) << text.toStdString();
  EXPECT_TRUE(text.contains("titr.OUT, was kept")) << text.toStdString();
}

// After a run, a change of the file or of a setting marks the figures and the
// repeat line as the previous run's; going back to the run's own inputs takes
// the mark away.
TEST_F(WindowsTest, ChangedInputsMarkThePreviousRun) {
  const ResultsViews views = AttachResults(form1);
  form1.show();
  ChooseExample("titr.dat");
  SelectMethods("1");
  form1.Ejecutar1->trigger();
  EXPECT_FALSE(form1.ShowsPreviousRun());
  EXPECT_EQ(form1.RepeatLabel->text(), "Repeat in a shell:");
  Type(form3.Edit2, "^12");
  EXPECT_TRUE(form1.ShowsPreviousRun());
  EXPECT_TRUE(views.pane->Banner()->isVisibleTo(views.pane));
  EXPECT_TRUE(views.plots->PreviousNote()->isVisibleTo(views.plots));
  EXPECT_TRUE(form1.RepeatLabel->text().startsWith("Previous run"));
  Type(form3.Edit2, "^10");
  EXPECT_FALSE(form1.ShowsPreviousRun());
  form2.CheckBox2->setChecked(true);
  EXPECT_TRUE(form1.ShowsPreviousRun());
  form2.CheckBox2->setChecked(false);
  ChooseExample("other.dat");
  EXPECT_TRUE(form1.ShowsPreviousRun());
  form1.Ejecutar1->trigger();
  EXPECT_FALSE(form1.ShowsPreviousRun());
  EXPECT_FALSE(views.pane->Banner()->isVisibleTo(views.pane));
}

QMimeData* FilesMime(const QStringList& paths) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  mime->setUrls(urls);
  return mime;
}

// A .dat file dropped onto the window is chosen as the dialog would choose it;
// anything else is refused.
TEST_F(WindowsTest, DroppedDataFileIsChosen) {
  form1.show();
  const std::string path = dir / "Dropped.DAT";
  WriteFile(path, ReadFile(ORVALEN_EXAMPLE_DATA));
  WriteFile(dir / "notes.txt", "x");
  const QString dropped = QString::fromStdString(path);
  const QStringList refused[] = {{QString::fromStdString(dir / "notes.txt")},
                                 {dropped, dropped},
                                 {QString::fromStdString(dir / "absent.dat")}};
  for (const QStringList& paths : refused) {
    std::unique_ptr<QMimeData> mime(FilesMime(paths));
    EXPECT_TRUE(TForm1::DroppedDataFile(mime.get()).isEmpty()) << paths.join(' ').toStdString();
  }
  std::unique_ptr<QMimeData> mime(FilesMime({dropped}));
  QDragEnterEvent enter(QPoint(50, 200), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form1, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 200), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form1, &drop);
  EXPECT_EQ(form1.Edit1->text(), dropped);
  EXPECT_EQ(form1.Files().BaseName, "Dropped");
  EXPECT_EQ(form1.Edit1->toolTip(), dropped);
  // The dropped file's folder is the one the dialog opens in next time.
  EXPECT_EQ(TForm1::DialogSettings().value("lastFolder").toString(), QString::fromStdString(dir.path()));

  SelectMethods("");
  form1.Ejecutar1->trigger();
  EXPECT_EQ(sink.messages, std::vector<std::string>{kFinishedMessage});
  EXPECT_TRUE(FileExists(dir / "Dropped.OUT"));
}

// A file named on the command line is taken with its absolute path, and the
// dialog offers its folder.
TEST_F(WindowsTest, DataFileFromTheCommandLineIsChosen) {
  const std::string path = dir / "named.dat";
  WriteFile(path, ReadFile(ORVALEN_EXAMPLE_DATA));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
  form1.ChooseDataFileFromArgument("named.dat");
  QDir::setCurrent(before);
  EXPECT_EQ(form1.Edit1->text().toStdString(), path);
  EXPECT_EQ(form1.Files().DataDirectory, dir.path() + "/");

  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    dialog->reject();
  });
  form1.Datos1->trigger();
  EXPECT_EQ(form1.OpenDialog1->directory().absolutePath(), QString::fromStdString(dir.path()));
  EXPECT_TRUE(form1.OpenDialog1->history().contains(QString::fromStdString(dir.path())));
}

}  // namespace
}  // namespace orvalen::testing
