// The global fit's window: titrations added through its own file dialog, each run as "Execute" runs it,
// then fitted together; the results pane, the overlay and the repeat line show it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "WindowsFixture.h"
#include "figures/ResultPlots.h"
#include "grid/Messages.h"
#include "window/GlobalFitWindow.h"
#include "window/ResultsPane.h"
#include "window/ResultsPanel.h"
#include "window/RunOptions.h"
#include "window/WindowRun.h"

namespace orvalen::testing {
namespace {

// A second titration of the example's system (n = 3, K = 2E5) at another [DNA]_o, [E]_b with a fixed
// pattern of scatter of about 1 %.
std::string SecondTitrationText() {
  const Extended dnaTotal = 5E-5L, n = 3.0L;
  const double scatter[] = {0.7, -1.1, 0.4, 1.3, -0.2, -0.9, 1.0, -0.5, 0.1, -1.4, 0.8, -0.3};
  std::vector<Extended> nus;
  for (int i = 0; i < 12; ++i) nus.push_back((0.08L + 0.8L * i / 11.0L) / n);
  std::vector<std::pair<Extended, Extended>> pairs = ModelPairs(dnaTotal, 2E5L, n, nus);
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i].first *= 1.0L + 0.01L * scatter[i];
  return DataFileText(dnaTotal, pairs);
}

class GlobalFitTest : public WindowsTest {
 protected:
  GlobalFitTest() : views(AttachResults(form1)), global(*form1.GlobalWindow) {
    WriteFile(dir / "A.dat", ReadFile(ORVALEN_EXAMPLE_DATA));
    WriteFile(dir / "B.DAT", SecondTitrationText());
    recorded = QObject::connect(&global, &GlobalFitWindow::globalRecorded, [this](const GlobalOutcome& outcome) {
      seeds.clear();
      for (const RunRecord& run : outcome.runs) seeds.push_back(run.report.seedUsed);
    });
  }
  ~GlobalFitTest() override { QObject::disconnect(recorded); }

  std::vector<std::string> Listed() const { return global.Choice().dataFiles; }

  ResultsViews views;
  GlobalFitWindow& global;
  QMetaObject::Connection recorded;
  std::vector<std::optional<uint32_t>> seeds;  // of each run of the last global fit
};

TEST_F(GlobalFitTest, TwoTitrationsRunAndFitTogether) {
  SelectMethods("1256");
  form1.show();
  QTest::mouseClick(form1.GlobalButton, Qt::LeftButton);
  ASSERT_TRUE(global.isVisible());
  // Both files at once through the window's own dialog, which takes several, .dat in any case.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    dialog->setDirectory(QString::fromStdString(dir.path()));
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"A.dat\" \"B.DAT\""));
    static_cast<QDialog*>(dialog)->accept();
  });
  global.AddButton->click();
  ASSERT_EQ(Listed(), (std::vector<std::string>{dir / "A.dat", dir / "B.DAT"}));
  EXPECT_EQ(global.FilesDialog->fileMode(), QFileDialog::ExistingFiles);
  // A file listed already is not listed again; one removed is gone.
  global.AddFiles({QString::fromStdString(dir / "A.dat"), QString::fromStdString(dir / "C.dat")});
  ASSERT_EQ(Listed().size(), 3u);
  global.FileList->setCurrentRow(2);
  global.RemoveButton->click();
  ASSERT_EQ(Listed(), (std::vector<std::string>{dir / "A.dat", dir / "B.DAT"}));

  // The boxes are the chosen model's parameters, every one shared until cleared.
  global.ModelBox->setCurrentIndex(1);
  ASSERT_NE(global.ShareBox("omega"), nullptr);
  EXPECT_EQ(global.Choice().shared, (std::vector<bool>{true, true, true}));
  global.ModelBox->setCurrentIndex(0);
  EXPECT_EQ(global.ShareBox("omega"), nullptr);
  ASSERT_EQ(global.Choice().shared, (std::vector<bool>{true, true}));

  global.RunButton->click();
  // Each file's run showed its own message, in the files' order, and nothing else was said.
  ASSERT_EQ(sink.messages, (std::vector<std::string>{kFinishedMessage, kFinishedMessage}));
  EXPECT_TRUE(FileExists(dir / "A.OUT") && FileExists(dir / "B.OUT"));
  EXPECT_TRUE(FileExists(dir / "GLOBAL.FIT"));
  // One seed for every run's bootstrap, so that one command line repeats them all.
  ASSERT_EQ(seeds.size(), 2u);
  ASSERT_TRUE(seeds[0].has_value());
  EXPECT_EQ(seeds[1], seeds[0]);

  // The pane: the global fit's row with the shared estimates and their intervals, each titration's row
  // under it, and the verdict of agreement.
  const ResultsPane& pane = *views.pane;
  QTableWidget* table = pane.Table();
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(0, ResultsPane::kAnalysis)->text(), "Global fit");
  EXPECT_EQ(table->item(1, ResultsPane::kAnalysis)->text().trimmed(), "A.dat");
  EXPECT_EQ(table->item(2, ResultsPane::kAnalysis)->text().trimmed(), "B.DAT");
  for (const char* key : {"n", "K"}) {
    SCOPED_TRACE(key);
    ASSERT_GE(pane.EstimateColumn(key), 0);
    const QTableWidgetItem* shared = table->item(0, pane.EstimateColumn(key));
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(table->item(0, pane.IntervalColumn(key))->text().isEmpty()) << "its profile interval";
    for (int row : {1, 2}) EXPECT_EQ(table->item(row, pane.EstimateColumn(key))->text(), shared->text()) << row;
  }
  EXPECT_EQ(table->item(0, pane.EstimateColumn("n"))->text().left(3), "3.0");
  EXPECT_TRUE(pane.Verdict()->isVisibleTo(&pane));
  EXPECT_TRUE(pane.Verdict()->text().startsWith("The titrations agree")) << pane.Verdict()->text().toStdString();
  // The report tab holds GLOBAL.FIT, whose σ is UTF-8.
  EXPECT_TRUE(pane.Report()->toPlainText().contains(QStringLiteral("Titration 1: A.dat, σ = ")))
      << pane.Report()->toPlainText().toStdString();

  // The overlay in place of the run's figures, each titration named in its legend.
  QChart* overlay = views.plots->Chart(ResultPlots::kGlobal);
  EXPECT_TRUE(overlay->scene()->views().at(0)->isVisible());
  QStringList legend;
  for (QLegendMarker* marker : overlay->legend()->markers())
    if (marker->isVisible()) legend << marker->series()->name();
  ASSERT_EQ(legend.size(), 3) << legend.join(" | ").toStdString();
  EXPECT_TRUE(legend[0].startsWith("Global: n = 3.0")) << legend[0].toStdString();
  EXPECT_TRUE(legend[1].startsWith("A.dat") && legend[2].startsWith("B.DAT"));

  // The line repeats the runs and the fit.
  ASSERT_TRUE(form1.RepeatRow->isVisible());
  const std::string command = form1.CommandLine->text().toStdString();
  const std::string tail = " --seed " + std::to_string(*seeds[0]) + " --global GLOBAL --share all --model noncooperative " +
                           ShellQuote(dir / "A.dat") + " " + ShellQuote(dir / "B.DAT");
  EXPECT_EQ(command.rfind(ShellQuote(ORVALEN_FIT_BINARY) + " -u 9 -m 1256", 0), 0u) << command;
  EXPECT_TRUE(command.ends_with(tail)) << command;
  EXPECT_EQ(form1.RepeatLabel->text(), "Repeat in a shell:");

  // n alone shared: each titration keeps its own K, and the line says what is shared.
  global.ShareBox("K")->setChecked(false);
  global.NameEdit->setText(QStringLiteral("only n"));
  global.RunButton->click();
  EXPECT_TRUE(FileExists(dir / "only n.FIT"));
  EXPECT_NE(table->item(1, pane.EstimateColumn("K"))->text(), table->item(2, pane.EstimateColumn("K"))->text());
  EXPECT_EQ(table->item(0, pane.EstimateColumn("K")), nullptr) << "K is not a shared estimate";
  EXPECT_NE(form1.CommandLine->text().toStdString().find(" --global 'only n' --share n --model noncooperative "),
            std::string::npos)
      << form1.CommandLine->text().toStdString();
}

// What cannot make a global fit is said in one message box, and nothing is fitted or written.
TEST_F(GlobalFitTest, RefusalsAreSaidAndNothingIsFitted) {
  struct Case {
    std::vector<std::string> files;
    const char* name;
    bool shareNothing;
    std::vector<std::string> messages;
  };
  const std::string twoFiles = "A global fit needs at least two data files: add the titrations with \"Add…\".";
  const Case cases[] = {
      {{"A.dat"}, "GLOBAL", false, {twoFiles}},
      {{"A.dat", "B.DAT"}, "../up", false,
       {"The name '../up' of the global fit's file has a folder in it, or begins with \".\" or \"-\"."}},
      {{"A.dat", "B.DAT"}, "a", false,
       {"The name a is the base name of a data file, whose own a.FIT the global fit would replace."}},
      {{"A.dat", "B.DAT"}, "GLOBAL", true,
       {"Share at least one parameter: with none shared, each titration is fitted alone."}},
      {{"A.dat", "absent.dat"}, "GLOBAL", false,
       {kFinishedMessage, kDataFileErrorMessage, "No global fit: the run of absent.dat did not finish."}},
  };
  SelectMethods("1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + c.files.back());
    sink.messages.clear();
    global.FileList->clear();
    QStringList paths;
    for (const std::string& file : c.files) paths << QString::fromStdString(dir / file);
    global.AddFiles(paths);
    global.NameEdit->setText(QString::fromLatin1(c.name));
    global.ShareBox("n")->setChecked(!c.shareNothing);
    global.ShareBox("K")->setChecked(!c.shareNothing);
    global.RunButton->click();
    EXPECT_EQ(sink.messages, c.messages);
    EXPECT_FALSE(FileExists(dir / (std::string(c.name) + ".FIT")));
    EXPECT_FALSE(form1.RepeatRow->isVisibleTo(&form1));
    EXPECT_TRUE(views.pane->isHidden()) << "no results to show";
  }
}

// A fit that cannot be made says why in a box and in the pane's one row; the figures say there is no
// overlay.
// Cancel during a global fit's runs: the file's run under way saves nothing, no global fit is made,
// and no box says it failed.
TEST_F(GlobalFitTest, CancelStopsTheRunsAndMakesNoGlobalFit) {
  class CancellingSink : public RecordingSink {
   public:
    explicit CancellingSink(TForm1& form) : form_(form) {}
    void Show(const std::string& text, const std::string& detail) override {
      RecordingSink::Show(text, detail);
      form_.Runner->Cancel();  // at A's closing message: A is saved, B not yet begun
    }

   private:
    TForm1& form_;
  } cancelling(form1);
  form1.setMessageSink(&cancelling);
  SelectMethods("16");
  QSignalSpy recordedFits(&global, &GlobalFitWindow::globalRecorded);
  global.AddFiles({QString::fromStdString(dir / "A.dat"), QString::fromStdString(dir / "B.DAT")});
  global.RunButton->click();
  EXPECT_EQ(cancelling.messages, std::vector<std::string>{kFinishedMessage});
  EXPECT_TRUE(FileExists(dir / "A.OUT"));
  EXPECT_FALSE(FileExists(dir / "B.OUT"));
  EXPECT_FALSE(FileExists(dir / "GLOBAL.FIT"));
  EXPECT_EQ(recordedFits.count(), 0);
  EXPECT_TRUE(form1.statusBar()->currentMessage().startsWith(QStringLiteral("Global fit cancelled")));
  EXPECT_TRUE(global.RunButton->isEnabled());
}

TEST_F(GlobalFitTest, AFitThatFailsIsSaid) {
  WriteFile(dir / "two.dat", "3.000E-05\r\n2\r\n5.98465E-07\t1.11809E-07\r\n1.11747E-06\t2.27178E-07\r\n");
  SelectMethods("");
  global.AddFiles({QString::fromStdString(dir / "A.dat"), QString::fromStdString(dir / "two.dat")});
  global.RunButton->click();
  ASSERT_EQ(sink.messages.size(), 3u);
  EXPECT_EQ(sink.messages[1], kFinishedMessage);
  EXPECT_EQ(sink.messages[2].rfind("The global fit failed: ", 0), 0u) << sink.messages[2];
  QTableWidget* table = views.pane->Table();
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, ResultsPane::kAnalysis)->text(), "Global fit");
  const std::string why = sink.messages[2].substr(23, sink.messages[2].size() - 24);
  EXPECT_EQ(table->item(0, 1)->text().toStdString(), why);
  EXPECT_FALSE(views.pane->Verdict()->isVisibleTo(views.pane));
  EXPECT_TRUE(views.plots->Note()->text().contains("the global fit failed"));
}

// The line shown after a global fit, given to a shell, makes the same files again: each run's,
// bootstrap included, and the global fit's.
TEST_F(GlobalFitTest, ShownCommandLineRepeatsTheGlobalFitExactly) {
  const std::string folder = dir / "a folder";
  std::filesystem::create_directories(folder);
  // A blank and a quote for the shell, in the folder, a file and the name.
  WriteFile(folder + "/it's A.dat", ReadFile(ORVALEN_EXAMPLE_DATA));
  WriteFile(folder + "/B.DAT", SecondTitrationText());
  SelectMethods("157");
  Type(form3.Edit8, "^40");
  // The run options hold for the global fit as for Execute.
  Type(form1.Options->Seed(), "777");
  Type(form1.Options->Level(), "^0.9");
  form1.Options->ErrorModel()->setCurrentText(QStringLiteral("bound"));
  global.AddFiles({QString::fromStdString(folder + "/it's A.dat"), QString::fromStdString(folder + "/B.DAT")});
  global.ModelBox->setCurrentIndex(1);
  global.ShareBox("omega")->setChecked(false);
  global.NameEdit->setText(QStringLiteral("my fit"));
  global.RunButton->click();
  ASSERT_EQ(sink.messages, (std::vector<std::string>{kFinishedMessage, kFinishedMessage}));

  const auto filesOf = [&folder] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (!entry.path().filename().string().ends_with(".lock")) files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
  };
  const auto byWindow = filesOf();
  ASSERT_TRUE(byWindow.count("my fit.FIT"));
  for (const auto& [name, content] : byWindow)
    if (!name.ends_with(".dat") && !name.ends_with(".DAT")) std::filesystem::remove(folder + "/" + name);
  const std::string command = form1.CommandLine->text().toStdString();
  EXPECT_NE(command.find(" --global 'my fit' --share n,K --model cooperative "), std::string::npos) << command;
  EXPECT_NE(command.find(" --error-model bound --fit-level 0.9 --seed 777 "), std::string::npos) << command;
  const std::string shell = command + " > /dev/null";
  ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
  const auto byShell = filesOf();
  ASSERT_EQ(byShell.size(), byWindow.size());
  for (const auto& [name, content] : byWindow) EXPECT_TRUE(byShell.at(name) == content) << name;
}

}  // namespace
}  // namespace orvalen::testing
