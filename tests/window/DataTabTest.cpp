// The Data tab after a run: every pair with ν and ν/L as the run converted them and the analyses that
// used it; marking pairs and pressing the button writes the data file without them and runs it, so the
// report and the repeat line name the new file, and the original is never changed.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "WindowsFixture.h"
#include "grid/Messages.h"
#include "results/ValueText.h"
#include "window/DataTab.h"
#include "window/ResultsPane.h"
#include "window/ResultsPanel.h"
#include "window/TableCopy.h"

namespace orvalen::testing {
namespace {

// Drives the Data tab through real runs of the main window and checks its table, its marks, its
// outcome text and the files on disk. The fixture attaches the results views to form1, finds the
// tab inside the pane and keeps the newest run record. A test chooses a data file and methods,
// runs, marks pairs and presses the fit button, which starts another run through the same form;
// the table, `last` and the sink's messages then describe that run. The palette test uses the
// plain window fixture instead, because it attaches the views itself after setting the palette.
class DataTabTest : public WindowsTest {
 protected:
  // The views are attached in the initialiser list because the body searches views.pane for the
  // tab. A missing tab leaves `tab` null, which the first test asserts against before using it.
  DataTabTest() : views(AttachResults(form1)) {
    QObject::connect(&form1, &TForm1::runRecorded, [this](const RunRecord& r) { last = r; });
    tab = views.pane->findChild<DataTab*>(QStringLiteral("DataTab"));
  }
  // Triggering a disabled action does nothing, so "Execute" must be enabled here. The event loop
  // is then turned once, so that what the run left queued is delivered before a test reads the
  // table.
  void Run() {
    form1.Ejecutar1->trigger();
    QApplication::processEvents();
  }
  // Pairs are counted from 1 as the tab shows them, rows from 0: pair 3 is row 2. A pair beyond
  // the table has no item to check, so a run must have filled the table first.
  void Mark(std::initializer_list<int> pairs) {
    for (int pair : pairs) tab->Table()->item(pair - 1, DataTab::kPair)->setCheckState(Qt::Checked);
  }
  // A mouse click, unlike a direct call, has no effect on a disabled button, so a test that
  // presses also depends on the button being enabled.
  void Press() {
    QTest::mouseClick(tab->FitButton(), Qt::LeftButton);
    QApplication::processEvents();
  }

  ResultsViews views;
  DataTab* tab = nullptr;
  // Overwritten at each recorded run, so a test that needs a value from an earlier run must copy
  // it first.
  RunRecord last;
};

TEST_F(DataTabTest, ListsThePairsOfTheRunAndWhichAnalysesUsedThem) {
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(views.pane->Tabs()->tabText(views.pane->Tabs()->indexOf(tab)), "Data");
  ChooseExample("titration.dat");
  SelectMethods("1234567");
  Run();
  ASSERT_EQ(last.report.outcome, RunOutcome::Finished);
  const DataCopy& copy = last.results->converted;
  QTableWidget* table = tab->Table();
  ASSERT_EQ(table->rowCount(), 16);
  // Each header is joined with its full text, so one comparison covers the order, the short
  // heading and the long name. The last two of the seven methods are headed by letters, not
  // digits.
  QStringList analyses;
  for (int c = DataTab::kFirstAnalysis; c < table->columnCount(); ++c)
    analyses << table->horizontalHeaderItem(c)->text() + "=" +
                    table->horizontalHeaderItem(c)->data(kFullText).toString();
  EXPECT_EQ(analyses, (QStringList{"1=M1", "2=M2", "3=M3", "4=M4", "5=M5", "D=Direct", "C=Coop."}));
  for (int r = 0; r < 16; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    EXPECT_EQ(table->item(r, DataTab::kPair)->text(), QString::number(r + 1));
    EXPECT_EQ(table->item(r, DataTab::kPair)->checkState(), Qt::Unchecked);
    // Bound and free are held against the numbers as read from the file, ν and ν/L against the
    // run's converted copy. The full digits sit in the kFullText role, while a cell's visible text
    // may be shortened.
    EXPECT_EQ(table->item(r, DataTab::kBound)->data(kFullText).toString().toStdString(), CsvNumber(last.asRead->X[i]));
    EXPECT_EQ(table->item(r, DataTab::kFree)->data(kFullText).toString().toStdString(), CsvNumber(last.asRead->Y[i]));
    EXPECT_EQ(table->item(r, DataTab::kNu)->text().toStdString(), WindowNumberOfData(copy.nu[i]));
    EXPECT_EQ(table->item(r, DataTab::kNu)->data(kFullText).toString().toStdString(), CsvNumber(copy.nu[i]));
    EXPECT_EQ(table->item(r, DataTab::kNuOverL)->data(kFullText).toString().toStdString(), CsvNumber(copy.nuOverL[i]));
    for (int c = DataTab::kFirstAnalysis; c < table->columnCount(); ++c)
      EXPECT_EQ(table->item(r, c)->text(), QStringLiteral("✓")) << r << " " << c;
  }
  EXPECT_EQ(table->item(0, DataTab::kNu)->text(), "1.99488E-2");  // 5.98465E-07 / 3.000E-05
  EXPECT_FALSE(tab->FitButton()->isEnabled()) << "nothing is marked yet";
}

TEST_F(DataTabTest, MarkingThreeAndSevenFitsTheFileWithoutThem) {
  const std::string original = ChooseExample("titration.dat");
  SelectMethods("1234567");
  Run();
  // Marked in the order 7, 3 on purpose: the file name still lists 3+7, so it follows the pairs'
  // order and not that of the marking.
  Mark({7, 3});
  EXPECT_TRUE(tab->FitButton()->isEnabled());
  EXPECT_EQ(tab->Outcome()->text(), "2 pairs marked: the fit will be of titration-without-3+7.dat.");
  Press();

  const std::string made = dir / "titration-without-3+7.dat";
  ASSERT_TRUE(FileExists(made)) << tab->Outcome()->text().toStdString();
  EXPECT_EQ(ReadFile(original), ReadFile(ORVALEN_EXAMPLE_DATA));
  // One closing message for the first run and one for the run the button started.
  EXPECT_EQ(sink.messages, (std::vector<std::string>{kFinishedMessage, kFinishedMessage}));
  // The second run is of the new file: the field, the record, the report, the repeat line and the .FIT.
  EXPECT_EQ(form1.Edit1->text().toStdString(), made);
  EXPECT_EQ(last.dataFile, made);
  ASSERT_EQ(last.report.outcome, RunOutcome::Finished);
  // Last is the index of the last pair, counted from 0: 16 pairs less 2 leaves 14, so 13.
  EXPECT_EQ(last.asRead->Last, 13);
  EXPECT_TRUE(views.pane->Report()->toPlainText().contains(
      QString::fromStdString(" Data file : " + dir / "titration-without-3+7.DAT")))
      << views.pane->Report()->toPlainText().left(300).toStdString();
  EXPECT_TRUE(form1.CommandLine->text().contains(QStringLiteral("titration-without-3+7.dat")))
      << form1.CommandLine->text().toStdString();
  EXPECT_TRUE(FileExists(dir / "titration-without-3+7.FIT"));
  EXPECT_EQ(tab->Table()->rowCount(), 14);
  // Row 2 now holds what was pair 4 of the original, since pair 3 is gone; a table left over from
  // the first run would differ here.
  EXPECT_EQ(tab->Table()->item(2, DataTab::kBound)->data(kFullText).toString().toStdString(),
            CsvNumber(last.asRead->X[2]));
  EXPECT_EQ(tab->Outcome()->text(),
            "This run is of titration-without-3+7.dat: titration.dat without its pairs 3 and 7.");
  EXPECT_TRUE(tab->MarkedPairs().empty());
  EXPECT_FALSE(tab->FitButton()->isEnabled()) << "nothing is marked in the new run's pairs";
}

TEST_F(DataTabTest, ARunThatDoesNotFinishLeavesNoPairsToMark) {
  const std::string original = ChooseExample("titration.dat");
  SelectMethods("1");
  Run();
  ASSERT_EQ(tab->Table()->rowCount(), 16);
  // The chosen file is overwritten in place with a count of no pairs, so the same choice that just
  // ran now fails. The 16 rows of the earlier run must not survive it.
  WriteFile(original, "3.000E-05\n0\n");
  Run();
  EXPECT_EQ(sink.messages.back(), kDataFileErrorMessage);
  EXPECT_EQ(tab->Table()->rowCount(), 0);
  // isVisibleTo asks whether the table would show if the tab did, so the answer does not depend on
  // the window being open.
  EXPECT_FALSE(tab->Table()->isVisibleTo(tab));
  EXPECT_EQ(tab->Note()->text(), "No pairs: the run did not finish.");
  EXPECT_FALSE(tab->FitButton()->isEnabled());
}

TEST_F(DataTabTest, SpaceMarksTheSelectedRowsAndTheButtonWaitsForARunUnderWay) {
  ChooseExample("titration.dat");
  SelectMethods("1");
  Run();
  QTableWidget* table = tab->Table();
  table->setCurrentCell(2, DataTab::kNu);
  table->selectRow(2);
  // Row 6 is added to the selection without clearing row 2, so a single Space has to mark both
  // rows, pairs 3 and 7, and not just the current one.
  table->selectionModel()->select(table->model()->index(6, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(table, Qt::Key_Space);
  EXPECT_EQ(tab->MarkedPairs(), (std::vector<std::size_t>{3, 7}));
  EXPECT_TRUE(tab->FitButton()->isEnabled());
  // While "Execute" is disabled (a run is under way) the button is too.
  form1.Ejecutar1->setEnabled(false);
  EXPECT_FALSE(tab->FitButton()->isEnabled());
  form1.Ejecutar1->setEnabled(true);
  EXPECT_TRUE(tab->FitButton()->isEnabled());
  // The same key on the same selection takes both marks off again.
  QTest::keyClick(table, Qt::Key_Space);
  EXPECT_TRUE(tab->MarkedPairs().empty());
}

TEST_F(DataTabTest, TheKeyboardAloneLeavesPairsOutAndFitsAgain) {
  ChooseExample("titration.dat");
  SelectMethods("1");
  Run();
  form1.show();
  form1.activateWindow();
  // Shortcuts and keyboard focus need an active window, so the keys below would go astray without
  // this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form1));
  QTest::keyClick(&form1, Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(views.pane->Tabs()->currentWidget(), tab);
  ASSERT_TRUE(tab->Table()->hasFocus());
  // From row 0, two steps down reach row 2, where Space marks pair 3; four more reach row 6, where
  // Space marks pair 7. The count holds only if the table starts on its first row.
  for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                        Qt::Key_Down, Qt::Key_Space})
    QTest::keyClick(tab->Table(), static_cast<Qt::Key>(key));
  EXPECT_EQ(tab->MarkedPairs(), (std::vector<std::size_t>{3, 7}));
  // The button's mnemonic clicks it as the button shows a click: after a moment.
  QTest::keyClick(&form1, Qt::Key_W, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([this] { return sink.messages.size() == 2; }, 5000));
  EXPECT_EQ(last.dataFile, dir / "titration-without-3+7.dat");
  EXPECT_EQ(sink.messages.size(), 2u);
}

TEST_F(DataTabTest, ARefusalIsSaidInTheTabAndNothingIsWrittenOrRun) {
  ChooseExample("titration.dat");
  SelectMethods("1");
  Run();
  // Taken after the first run: a second run would write this file again, so equal contents at the
  // end help to show that none took place.
  const auto before = ReadFile(dir / "titration.OUT");
  struct Case {
    std::initializer_list<int> pairs;
    const char* says;
  };
  WriteFile(dir / "titration-without-3+7.dat", "someone else's file\n");
  // Leaving out 14 of the 16 pairs would keep 2, which is refused. The second case would keep
  // enough pairs, but its file name is already taken by different contents.
  const Case cases[] = {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, "would keep 2"},
                        {{3, 7}, "titration-without-3+7.dat exists already with other contents"}};
  for (const Case& c : cases) {
    // No new run refills the table after a refusal, so marks are cleared by hand; the second case
    // must have pairs 3 and 7 marked alone.
    for (int r = 0; r < tab->Table()->rowCount(); ++r)
      tab->Table()->item(r, DataTab::kPair)->setCheckState(Qt::Unchecked);
    Mark(c.pairs);
    Press();
    EXPECT_TRUE(tab->Outcome()->text().contains(QString::fromUtf8(c.says))) << tab->Outcome()->text().toStdString();
  }
  EXPECT_EQ(ReadFile(dir / "titration-without-3+7.dat"), "someone else's file\n");
  EXPECT_FALSE(FileExists(dir / "titration-without-1-14.dat"));
  EXPECT_EQ(sink.messages.size(), 1u) << "no second run";
  EXPECT_EQ(ReadFile(dir / "titration.OUT"), before);
}

// A refusal reads under a dark palette too: its text stands out from its ground.
TEST_F(WindowsTest, ARefusalInTheDataTabReadsUnderADarkPalette) {
  const QPalette light = QApplication::palette();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  // Set before the views are attached, so the tab is built under the dark palette as well as drawn
  // under it.
  QApplication::setPalette(dark);
  const ResultsViews views = AttachResults(form1);
  auto* tab = views.pane->findChild<DataTab*>(QStringLiteral("DataTab"));
  ChooseExample("titration.dat");
  SelectMethods("1");
  form1.Ejecutar1->trigger();
  form1.show();
  views.pane->Tabs()->setCurrentWidget(tab);
  for (int r = 0; r < 14; ++r) tab->Table()->item(r, DataTab::kPair)->setCheckState(Qt::Checked);
  QTest::mouseClick(tab->FitButton(), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_TRUE(tab->Outcome()->text().contains(QStringLiteral("would keep 2")));
  // The picture is taken while the dark palette still holds. The application's palette can then be
  // put back, since the greys below are read from the image alone.
  const QImage shown = tab->Outcome()->grab().toImage();
  QApplication::setPalette(light);
  // Starting from the opposite ends lets the first pixel set both bounds. A label whose text had
  // the colour of its ground would end with a difference near 0.
  int low = 255, high = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      low = std::min(low, qGray(shown.pixel(x, y)));
      high = std::max(high, qGray(shown.pixel(x, y)));
    }
  EXPECT_GT(high - low, 120) << "the refusal's text against its ground";
}

}  // namespace
}  // namespace orvalen::testing
