// "Execute" off the window's thread: the controls locked while the run lasts, Cancel before the commit
// leaving the folder as it was, a Cancel too late to stop the commit, and the run options carried by
// the repeat line.
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include "WindowsFixture.h"
#include "window/ResultsPane.h"
#include "window/ResultsPanel.h"
#include "window/RunOptions.h"
#include "window/RunOutcome.h"
#include "window/WindowRun.h"

namespace orvalen::testing {
namespace {

std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// Records the messages, and calls `act` at the first while the run waits for it to be seen.
class ActingSink : public RecordingSink {
 public:
  explicit ActingSink(std::function<void()> act) : act_(std::move(act)) {}
  void Show(const std::string& text, const std::string& detail) override {
    RecordingSink::Show(text, detail);
    if (act_) std::exchange(act_, nullptr)();
  }

 private:
  std::function<void()> act_;
};

TEST_F(WindowsTest, CancelBeforeTheCommitSavesNothingAndShowsNoBox) {
  ResultsViews views = AttachResults(form1);
  ChooseExample("titr.dat");
  form1.Ejecutar1->trigger();  // an earlier run's files, which the cancelled run must leave as they are
  ASSERT_EQ(sink.messages, std::vector<std::string>{kFinishedMessage});
  const auto before = FolderFiles(dir.path());

  // An intercept t of 0 fails Methods 1 and 4: Cancel comes while the run waits at Method 1's message,
  // before the later methods are saved and long before the commit.
  Type(form3.Edit6, "^0");
  std::map<std::string, bool> enabledDuringRun;
  bool barShown = false;
  ActingSink acting([&] {
    barShown = form1.RunBusy->isVisibleTo(&form1) && !form1.RunBusy->Step()->text().isEmpty();
    const std::map<std::string, QObject*> controls = {
        {"Execute", form1.Ejecutar1},         {"Data", form1.Datos1},
        {"upper extreme", form1.Edit2},       {"global fit", form1.GlobalButton},
        {"seed", form1.Options->Seed()},      {"method box", form2.CheckBox1},
        {"settings field", form3.Edit1},      {"results table", views.pane->Table()},
        {"Cancel", form1.RunBusy->CancelButton()},
    };
    for (const auto& [name, control] : controls) {
      if (auto* widget = qobject_cast<QWidget*>(control)) enabledDuringRun[name] = widget->isEnabled();
      if (auto* action = qobject_cast<QAction*>(control)) enabledDuringRun[name] = action->isEnabled();
    }
    form1.Ejecutar1->trigger();  // a second Execute during the run starts nothing
    QTest::mouseClick(form1.RunBusy->CancelButton(), Qt::LeftButton);
  });
  form1.setMessageSink(&acting);
  form1.Ejecutar1->trigger();

  EXPECT_TRUE(barShown);
  for (const auto& [name, enabled] : enabledDuringRun) EXPECT_EQ(enabled, name == "Cancel") << name;
  EXPECT_EQ(acting.messages, std::vector<std::string>{kMethodFailureMessages[0]})
      << "no box of the cancelled run after Cancel: not Method 4's, not the closing one";
  EXPECT_TRUE(FolderFiles(dir.path()) == before) << "the folder is as the earlier run left it";
  EXPECT_FALSE(form1.Runner->Running());
  EXPECT_FALSE(form1.RunBusy->isVisibleTo(&form1));
  EXPECT_TRUE(form1.Edit2->isEnabled() && form1.Ejecutar1->isEnabled() && form3.Edit1->isEnabled() &&
              form2.CheckBox1->isEnabled() && views.pane->Table()->isEnabled())
      << "enabled again once the run has ended";
  EXPECT_TRUE(views.pane->Warnings()->text().contains(QStringLiteral("Cancelled: nothing of this run was saved")))
      << views.pane->Warnings()->text().toStdString();
  EXPECT_TRUE(form1.statusBar()->currentMessage().contains(QStringLiteral("titr.dat: cancelled")))
      << form1.statusBar()->currentMessage().toStdString();

  // The next run is not taken for cancelled.
  form1.Ejecutar1->trigger();
  EXPECT_EQ(acting.messages,
            (std::vector<std::string>{kMethodFailureMessages[0], kMethodFailureMessages[0], kMethodFailureMessages[3],
                                      kFinishedMessage}));
  EXPECT_TRUE(form1.statusBar()->currentMessage().contains(QStringLiteral("titr.dat: finished")));
}

// Closing the window during a run cancels it, and the window closes once the run has ended.
TEST_F(WindowsTest, ClosingTheWindowDuringARunCancelsItAndThenCloses) {
  form1.show();
  ChooseExample("titr.dat");
  Type(form3.Edit6, "^0");  // Method 1's failure: a message at which the run waits
  bool stayedOpen = false;
  ActingSink acting([&] {
    form1.close();
    stayedOpen = form1.isVisible();
  });
  form1.setMessageSink(&acting);
  form1.Ejecutar1->trigger();
  EXPECT_TRUE(stayedOpen) << "not closed under the running run";
  EXPECT_EQ(acting.messages, std::vector<std::string>{kMethodFailureMessages[0]});
  EXPECT_FALSE(FileExists(dir / "titr.OUT"));
  QApplication::processEvents();
  EXPECT_FALSE(form1.isVisible());
}

// Cancel while the run shows "Calculations are finished": its files are in place, and it says so.
TEST_F(WindowsTest, CancelOnceTheCommitHasBegunLetsTheRunFinish) {
  class CancellingSink : public RecordingSink {
   public:
    explicit CancellingSink(TForm1& form) : form_(form) {}
    void Show(const std::string& text, const std::string& detail) override {
      RecordingSink::Show(text, detail);
      form_.Runner->Cancel();
    }

   private:
    TForm1& form_;
  } cancelling(form1);
  ResultsViews views = AttachResults(form1);
  form1.setMessageSink(&cancelling);
  ChooseExample("titr.dat");
  Type(form3.Edit8, "^20");
  form1.Ejecutar1->trigger();
  EXPECT_EQ(cancelling.messages, std::vector<std::string>{kFinishedMessage});
  for (const char* ext : {".OUT", ".DXY", ".M5", ".FIT"})
    EXPECT_TRUE(FileExists(dir / ("titr" + std::string(ext)))) << ext;
  EXPECT_TRUE(views.pane->Warnings()->text().contains(QString::fromLatin1(kCancelCameLate)));
  EXPECT_TRUE(form1.statusBar()->currentMessage().contains(QString::fromLatin1(kCancelCameLate)));
}

// The seed, the fit level and the error model go into the run and onto the repeat line, which makes
// every file again byte for byte.
TEST_F(WindowsTest, RunOptionsGoOnTheRepeatLineThatRepeatsTheRun) {
  const std::string data = ChooseExample("titr.dat");
  Type(form3.Edit8, "^30");
  Type(form1.Options->Seed(), "12345");
  Type(form1.Options->Level(), "^0.9");
  form1.Options->ErrorModel()->setCurrentText(QStringLiteral("bound"));
  EXPECT_FALSE(form1.Options->Ratio()->isEnabled()) << "a ratio only belongs to the model both";
  form1.Ejecutar1->trigger();
  ASSERT_EQ(sink.messages, std::vector<std::string>{kFinishedMessage});
  const std::string command = form1.CommandLine->text().toStdString();
  EXPECT_NE(command.find(" --error-model bound --fit-level 0.9 --seed 12345 "), std::string::npos) << command;
  EXPECT_EQ(form1.Options->SeedUsed()->text(), QStringLiteral("last run's seed: 12345"));
  EXPECT_NE(ReadFile(dir / "titr.FIT").find("(90 %)"), std::string::npos);

  const auto byWindow = FolderFiles(dir.path());
  for (const auto& [name, content] : byWindow)
    if (name != "titr.dat") std::filesystem::remove(dir / name);
  const std::string shell = command + " > /dev/null";
  ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
  const auto byShell = FolderFiles(dir.path());
  for (const auto& [name, content] : byWindow) {
    if (name.ends_with(".lock")) continue;
    EXPECT_TRUE(byShell.count(name) == 1 && byShell.at(name) == content) << name;
  }

  // A changed option marks the results as the previous run's, as a changed setting does.
  EXPECT_FALSE(form1.ShowsPreviousRun());
  Type(form1.Options->Level(), "^0.99");
  EXPECT_TRUE(form1.ShowsPreviousRun());
  Type(form1.Options->Level(), "^0.90");  // the same level, typed otherwise
  EXPECT_FALSE(form1.ShowsPreviousRun());

  // Emptied, the seed is a new one each run, shown after it.
  form1.Options->Seed()->clear();
  form1.Ejecutar1->trigger();
  const QString shown = form1.Options->SeedUsed()->text();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("last run's seed: ")));
  EXPECT_TRUE(form1.CommandLine->text().contains(QStringLiteral(" --seed ") + shown.mid(17) + QLatin1Char(' ')));
}

TEST_F(WindowsTest, ARefusedRunOptionRunsNothing) {
  ChooseExample("titr.dat");
  Type(form1.Options->Level(), "^95");
  form1.Ejecutar1->trigger();
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], "Fit level: '95' is not a number between 0 and 1, such as 0.95");
  EXPECT_FALSE(FileExists(dir / "titr.OUT"));
  EXPECT_FALSE(form1.RepeatRow->isVisibleTo(&form1));
}

TEST(RunOptions, FieldsReadOrRefused) {
  const struct {
    const char *seed, *level, *model, *ratio;
    std::optional<uint32_t> seedRead;
    double levelRead;
    fit::ErrorModel errors;
    const char* refusal;  // its start
  } cases[] = {
      {"", "0.95", "both", "1", std::nullopt, 0.95, {fit::ErrorKind::Both, 1.0}, ""},
      {" 4294967295 ", "0.5", "both", "0.25", 4294967295u, 0.5, {fit::ErrorKind::Both, 0.25}, ""},
      {"0", "0.999", "mass-balance", "junk", 0u, 0.999, {fit::ErrorKind::MassBalance, 1.0}, ""},
      {"4294967296", "0.95", "both", "1", {}, 0, {}, "Seed: '4294967296'"},
      {"-1", "0.95", "both", "1", {}, 0, {}, "Seed: '-1'"},
      {"1e3", "0.95", "both", "1", {}, 0, {}, "Seed: '1e3'"},
      {"", "1", "both", "1", {}, 0, {}, "Fit level: '1'"},
      {"", "0", "both", "1", {}, 0, {}, "Fit level: '0'"},
      {"", "0,9", "both", "1", {}, 0, {}, "Fit level: '0,9'"},
      {"", "0.95", "both", "0", {}, 0, {}, "Error ratio: '0'"},
      {"", "0.95", "both", "inf", {}, 0, {}, "Error ratio: 'inf'"},
  };
  for (const auto& c : cases) {
    RunOptionValues values;
    const std::string refusal = ReadRunOptions(c.seed, c.level, c.model, c.ratio, values);
    SCOPED_TRACE(std::string(c.seed) + " | " + c.level + " | " + c.ratio);
    if (*c.refusal != '\0') {
      EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
      continue;
    }
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(values.seed, c.seedRead);
    EXPECT_EQ(values.fitLevel, c.levelRead);
    EXPECT_EQ(values.errors, c.errors);
  }
}

}  // namespace
}  // namespace orvalen::testing
