// "Execute" in the window program: the messages of a run in order, the wait cursor, the command line
// that repeats the run, and numbers in the C form on a desktop with a decimal comma.
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "WindowsFixture.h"

namespace orvalen::testing {
namespace {

// Records each message with the cursor the user had when it came.
class CursorSink : public RecordingSink {
 public:
  void Show(const std::string& text, const std::string& detail) override {
    RecordingSink::Show(text, detail);
    const QCursor* cursor = QApplication::overrideCursor();
    waiting.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
  }
  std::vector<bool> waiting;
};

class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST_F(WindowsTest, ExecuteWithNoFileChosenFindsNoDataFile) {
  QSignalSpy finished(&form1, &TForm1::runFinished);
  // A file named ".dat" in the working folder is no file the user chose: it is neither fitted nor
  // written beside.
  WriteFile(dir / ".dat", ReadFile(ORVALEN_EXAMPLE_DATA));
  {
    const CurrentFolder inside(dir.path());
    form1.Ejecutar1->trigger();
  }
  EXPECT_EQ(sink.messages, std::vector<std::string>{kDataFileErrorMessage});
  EXPECT_EQ(sink.details.at(0), "the data file .dat cannot be opened");
  for (const char* written : {".OUT", ".DXY", ".FIT", "..lock"}) EXPECT_FALSE(FileExists(dir / written)) << written;
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(2).value<RunReport>().outcome, RunOutcome::SetupFailed);
  EXPECT_TRUE(form1.RepeatRow->isVisibleTo(&form1));
  EXPECT_EQ(form1.CommandLine->text(), TForm1::FitProgram() + " -u 9 -m 1234567 .dat");
}

TEST_F(WindowsTest, ExecuteWithAllBoxesClearedDoesTheSetUpOnly) {
  ChooseExample("titr.dat");
  SelectMethods("");
  form1.Ejecutar1->trigger();
  EXPECT_EQ(sink.messages, std::vector<std::string>{kFinishedMessage});
  EXPECT_TRUE(FileExists(dir / "titr.OUT"));
  EXPECT_TRUE(FileExists(dir / "titr.DXY"));
  for (const char* ext : {".M1", ".M2", ".M3", ".M4", ".M5", ".M5b"})
    EXPECT_FALSE(FileExists(dir / ("titr" + std::string(ext))));
  EXPECT_EQ(form1.CommandLine->text().toStdString(),
            TForm1::FitProgram().toStdString() + " -u 9 -m none " + dir / "titr.dat");
}

TEST_F(WindowsTest, FailingMethodsReportInOrderAndTheRunGoesOn) {
  CursorSink cursorSink;
  form1.setMessageSink(&cursorSink);
  QSignalSpy finished(&form1, &TForm1::runFinished);
  ChooseExample("titr.dat");
  Type(form3.Edit6, "^0");  // an intercept t of 0 rejects every fit of Methods 1 and 4
  Type(form3.Edit8, "^20");
  form1.Ejecutar1->trigger();

  EXPECT_EQ(cursorSink.messages, (std::vector<std::string>{kMethodFailureMessages[0],
                                                           kMethodFailureMessages[3], kFinishedMessage}));
  EXPECT_EQ(cursorSink.waiting, (std::vector<bool>{true, true, true})) << "the run shows the wait cursor";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "and gives it back";

  const std::string report = ReadFile(dir / "titr.OUT");
  const size_t m2 = report.find("Method 2"), m3 = report.find("Method 3"), m5 = report.find("Method 5");
  EXPECT_NE(m2, std::string::npos);
  EXPECT_LT(m2, m3);
  EXPECT_LT(m3, m5);
  EXPECT_NE(m5, std::string::npos);
  EXPECT_EQ(report.find("Method 1"), std::string::npos);
  EXPECT_EQ(report.find("Method 4"), std::string::npos);

  ASSERT_EQ(finished.count(), 1);
  const auto ran = finished.at(0).at(2).value<RunReport>();
  EXPECT_EQ(ran.outcome, RunOutcome::Finished);
  EXPECT_EQ(ran.succeeded, (std::array<bool, 5>{false, true, true, false, true}));
  ASSERT_TRUE(ran.seedUsed.has_value());
  EXPECT_EQ(finished.at(0).at(1).value<RunSettings>().BootstrapReplications, 20);
  EXPECT_EQ(finished.at(0).at(0).value<RunFiles>().BaseName, "titr");
  EXPECT_TRUE(form1.CommandLine->text().endsWith(QString::fromStdString(
      " --t-intercept=0 --replications=20 --seed " + std::to_string(*ran.seedUsed) + " " + dir / "titr.dat")))
      << form1.CommandLine->text().toStdString();

  QTest::mouseClick(form1.CopyButton, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), form1.CommandLine->text());
}

std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (!entry.path().filename().string().ends_with(".lock"))  // the hidden lock of the result set stays
      files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// The command line shown after a run, given to a shell, makes the same files again, bootstrap included.
TEST_F(WindowsTest, ShownCommandLineRepeatsTheRunExactly) {
  const std::string folder = dir / "a folder";
  std::filesystem::create_directories(folder);
  const std::string data = folder + "/it's a titration.DAT";  // a blank and a quote for the shell
  WriteFile(data, ReadFile(ORVALEN_EXAMPLE_DATA));
  form1.ChooseDataFile(QString::fromStdString(data));
  Type(form1.Edit2, "^6");
  Type(form3.Edit1, "^6");
  Type(form3.Edit3, "^0.000000000001");  // read as its first 10 characters
  Type(form3.Edit4, "^4x");              // 4 taken, 4x not
  Type(form3.Edit5, "^1.25");
  Type(form3.Edit8, "^40");
  Type(form3.Edit9, "^2.5");
  SelectMethods("1345");
  form1.Ejecutar1->trigger();
  ASSERT_EQ(sink.messages, std::vector<std::string>{kFinishedMessage});

  const auto byWindow = FilesOf(folder);
  ASSERT_EQ(byWindow.size(), 11u) << "the data file, the report, the data copy and eight result files";
  for (const auto& [name, content] : byWindow)
    if (name != "it's a titration.DAT") std::filesystem::remove(folder + "/" + name);

  // The line names the orvalen-fit made beside the window program, so it runs as it stands.
  std::string command = form1.CommandLine->text().toStdString();
  ASSERT_EQ(command.rfind(ShellQuote(ORVALEN_FIT_BINARY) + " -u 6 -m 1345 --digits=6 ", 0), 0u) << command;
  EXPECT_NE(command.find(" --unit-partitions=4 "), std::string::npos) << command;
  const std::string shell = command + " > /dev/null";
  ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
  const auto byShell = FilesOf(folder);
  ASSERT_EQ(byShell.size(), byWindow.size());
  for (const auto& [name, content] : byWindow) EXPECT_TRUE(byShell.at(name) == content) << name;
}

TEST_F(WindowsTest, ExecuteOnADecimalCommaDesktopWritesTheCForm) {
  const std::string comma = dir / "comma", point = dir / "point";
  std::filesystem::create_directories(comma);
  std::filesystem::create_directories(point);
  WriteFile(comma + "/t.dat", ReadFile(ORVALEN_EXAMPLE_DATA));
  WriteFile(point + "/t.dat", ReadFile(ORVALEN_EXAMPLE_DATA));
  SelectMethods("1234");  // the bootstrap takes the clock's seed, so two runs of it differ

  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the locale de_DE.UTF-8 is not installed";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  form3.Edit3->setText("2.5E-15");  // typed, the E alone would not be a number yet
  Type(form3.Edit5, "^1.75");
  form1.ChooseDataFile(QString::fromStdString(comma + "/t.dat"));
  form1.Ejecutar1->trigger();
  std::setlocale(LC_NUMERIC, "C");
  form1.ChooseDataFile(QString::fromStdString(point + "/t.dat"));
  form1.Ejecutar1->trigger();
  std::setlocale(LC_NUMERIC, previous.c_str());

  EXPECT_EQ(settings.Tolerance, 2.5E-15L);
  EXPECT_EQ(settings.TPearsonR2.ToExtended(), 1.75L);
  EXPECT_EQ(sink.messages, (std::vector<std::string>{kFinishedMessage, kFinishedMessage}));
  const std::string report = ReadFile(point + "/t.OUT");
  EXPECT_NE(report.find("0.0"), std::string::npos);
  std::string commaReport = ReadFile(comma + "/t.OUT");
  const size_t named = commaReport.find(comma + "/t.DAT");
  ASSERT_NE(named, std::string::npos);
  commaReport.replace(named, comma.size(), point);
  EXPECT_EQ(commaReport, report);
  for (const char* ext : {".DXY", ".M1", ".M2", ".M3", ".M4"})
    EXPECT_EQ(ReadFile(comma + "/t" + ext), ReadFile(point + "/t" + ext)) << ext;
}

// The window program's own sink: a modal box with the text, the detail apart, and the ordinary cursor.
TEST(MessageBoxSink, ShowsTheTextWithTheDetailApart) {
  QString text, detail;
  bool onlyOk = false, arrow = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    text = box->text();
    detail = box->detailedText();
    onlyOk = box->standardButtons() == QMessageBox::Ok;
    const QCursor* cursor = QApplication::overrideCursor();
    arrow = cursor != nullptr && cursor->shape() == Qt::ArrowCursor;
    box->accept();
  });
  QApplication::setOverrideCursor(Qt::WaitCursor);
  MessageBoxSink sink(nullptr);
  sink.Show(kDataFileErrorMessage, "line 3: 1.2x is not a number");
  const QCursor* after = QApplication::overrideCursor();
  EXPECT_TRUE(after != nullptr && after->shape() == Qt::WaitCursor);
  QApplication::restoreOverrideCursor();
  EXPECT_EQ(text, kDataFileErrorMessage);
  EXPECT_EQ(detail, "line 3: 1.2x is not a number");
  EXPECT_TRUE(onlyOk);
  EXPECT_TRUE(arrow);
}

}  // namespace
}  // namespace orvalen::testing
