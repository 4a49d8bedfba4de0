// The import dialog: a table's first rows and the plan shown, other columns chosen and planned again, OK
// writing the data files and choosing the first, a refusal writing nothing; opened by a drop of a table
// on the main window or by its button.
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "WindowsFixture.h"
#include "window/ImportDialog.h"

namespace orvalen::testing {
namespace {

namespace fs = std::filesystem;

// Checks how a table of measurements becomes data files: what the dialog finds and plans, what it
// refuses, and what it writes once accepted. Some tests build the dialog directly and read its
// widgets and plan; others open it from the main window by a call, a drop or the button, and act
// on it from a WhenShown callback. Where the opening call returns only after the dialog has
// closed, the callback must be registered before it. Listing the temporary folder shows whether
// anything was written. The sample tables are found relative to the example data file, under the
// parent of its folder.
std::string Fixture(const std::string& name) {
  return ReadFile(fs::path(ORVALEN_EXAMPLE_DATA).parent_path().parent_path() / "tests/fixtures/tables" / name);
}

QString Q(const std::string& path) { return QString::fromStdString(path); }

// A directory is walked in no set order, so the names are sorted before they are compared.
// Comparing the whole list also catches a stray file that a check for one name would miss.
std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Both events go straight to the form, and each is handled before sendEvent returns, so the mime
// data may live on the stack. `entered` reports the drag's acceptance only; the drop is sent even
// after a refusal, so a refused file must also do no harm there.
void SendDrop(TForm1& form, const QString& path, bool& entered) {
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(50, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  entered = enter.isAccepted();
  QDropEvent drop(QPointF(50, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
}

TEST_F(WindowsTest, ImportDialogShowsTheTableAndWhatItWrites) {
  WriteFile(dir / "titration.csv", Fixture("titration.csv"));
  ImportDialog dialog(Q(dir / "titration.csv"));
  EXPECT_EQ(dialog.FormatLabel->text().toStdString(),
            "Found: semicolon-separated, decimal comma, CR LF line ends; header on line 1, 16 rows (the first shown)");
  ASSERT_EQ(dialog.Preview->rowCount(), ImportDialog::kPreviewRows);
  ASSERT_EQ(dialog.Preview->columnCount(), 3);
  // Cells show the file's own text, decimal comma included, and not the number read from it.
  EXPECT_EQ(dialog.Preview->item(0, 0)->text(), "0,598465");
  EXPECT_EQ(dialog.Preview->verticalHeaderItem(0)->text(), "2") << "the rows' lines in the file";
  // Each header has two lines: what the column is taken as, then its own heading. A column that is
  // not used keeps an empty first line.
  const char* marks[] = {"[E]_b\nEb (µM)", "[E]_f\nEf (µM)", "[DNA]_o\nDNA (µM)"};
  for (int c = 0; c < 3; ++c) EXPECT_EQ(dialog.Preview->horizontalHeaderItem(c)->text(), QString::fromUtf8(marks[c]));
  EXPECT_EQ(dialog.UnitsLabel->text(),
            QString::fromUtf8("Read as: [E]_b in µM, [E]_f in µM, [DNA]_o in µM; each value written in mol/L"));
  ASSERT_EQ(dialog.Files->rowCount(), 1);
  EXPECT_EQ(dialog.Files->item(0, 1)->text(), "16");
  EXPECT_EQ(dialog.Files->item(0, 3)->text(), "titration.dat");
  EXPECT_TRUE(dialog.OkButton->isEnabled());
  EXPECT_TRUE(dialog.Refusal().isEmpty());
  // The field for a typed [DNA]_o is open only while no column supplies it.
  EXPECT_FALSE(dialog.DnaValue->isEnabled());

  // [E]_f taken as [E]_b too is refused, in red, and OK waits; taken back, the plan is back.
  dialog.BoundBox->setCurrentIndex(dialog.BoundBox->findData("2"));
  // The refusal shows everywhere at once: OK is disabled, there is no plan, and the list of files
  // is empty, so no earlier plan can be accepted by mistake.
  EXPECT_FALSE(dialog.OkButton->isEnabled());
  EXPECT_FALSE(dialog.Plan().has_value());
  EXPECT_TRUE(dialog.Refusal().contains("cannot hold both [E]_b and [E]_f")) << dialog.Refusal().toStdString();
  EXPECT_TRUE(dialog.ErrorLabel->text().startsWith(dialog.Refusal()));
  EXPECT_EQ(dialog.Files->rowCount(), 0);
  // The box's data are column numbers counted from 1 and kept as text: "1" is the column the
  // preview has at index 0.
  dialog.BoundBox->setCurrentIndex(dialog.BoundBox->findData("1"));
  EXPECT_TRUE(dialog.OkButton->isEnabled());

  // A value for [DNA]_o instead of its column: asked for, then taken with its unit.
  dialog.DnaBox->setCurrentIndex(dialog.DnaBox->count() - 1);
  // The last entry of the box stands for a typed value. Until one is typed there is nothing to
  // plan with, so OK stays disabled.
  EXPECT_FALSE(dialog.OkButton->isEnabled());
  EXPECT_TRUE(dialog.DnaValue->isEnabled());
  QTest::keyClicks(dialog.DnaValue, "25");
  ASSERT_TRUE(dialog.Plan().has_value()) << dialog.Refusal().toStdString();
  EXPECT_EQ(dialog.Plan()->dna.column, -1);
  // The typed digits are kept as text and the unit becomes an exponent: 25 in µM gives 25E-6.
  EXPECT_EQ(dialog.Plan()->dnaText, "25E-6");
  EXPECT_EQ(dialog.Preview->horizontalHeaderItem(2)->text(), "\nDNA (µM)") << "no longer marked";
  dialog.LatticeBox->setCurrentIndex(dialog.LatticeBox->findData("bp"));
  ASSERT_TRUE(dialog.Plan().has_value());
  EXPECT_NE(dialog.Plan()->files[0].text.find("Lattice unit bp"), std::string::npos);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"titration.csv"}) << "planning writes nothing";
}

TEST_F(WindowsTest, ImportDialogTitrationsByColumnOrBlocks) {
  WriteFile(dir / "series.txt", Fixture("titration-column.txt"));
  WriteFile(dir / "blocks.csv", Fixture("two-blocks.csv"));
  ImportDialog byColumn(Q(dir / "series.txt"));
  // The titration column names two titrations, so one table gives two files, each with its
  // titration's name after the table's.
  ASSERT_EQ(byColumn.Files->rowCount(), 2);
  EXPECT_EQ(byColumn.Files->item(1, 3)->text(), "series-B.dat");
  EXPECT_EQ(byColumn.TitrationBox->currentData().toString(), "1");
  // With a column named as titrations, "none" cannot be asked for, so it is not offered.
  EXPECT_FALSE(byColumn.TitrationBox->model()->flags(byColumn.TitrationBox->model()->index(0, 0)) & Qt::ItemIsEnabled);
  ImportDialog byBlocks(Q(dir / "blocks.csv"));
  // No titration column is chosen here; the blocks alone divide the table, and the files are
  // numbered instead of named.
  EXPECT_EQ(byBlocks.TitrationBox->currentIndex(), 0);
  ASSERT_EQ(byBlocks.Files->rowCount(), 2);
  EXPECT_EQ(byBlocks.Files->item(0, 3)->text(), "blocks-1.dat");
  // A titration column chosen where there is none that fits: the [DNA]_o column holds one value.
  byBlocks.TitrationBox->setCurrentIndex(byBlocks.TitrationBox->findData("3"));
  EXPECT_FALSE(byBlocks.OkButton->isEnabled());
}

// Tables the dialog refuses: shown, OK disabled, nothing written even when OK is forced.
TEST_F(WindowsTest, ImportDialogRefusesAndWritesNothing) {
  // The binary text is given its length, 10, because a string made from the pointer alone would
  // end at the first zero byte. Its literal is split after \x7f, since the E that follows would
  // otherwise be read as another hexadecimal digit.
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"letters.csv", "Eb (uM),Ef (uM),DNA (uM)\n1,0.5,30\n2,x,30\n", "line 3, column 2 (Ef (uM)): `x` is not a number"},
      {"nounit.csv", "Eb,Ef,DNA\n1,0.5,30\n", "unit"},
      {"nobound.csv", "Ef (uM),DNA (uM)\n0.5,30\n", "[E]_b"},
      {"empty.txt", "", ""},
      {"binary.tsv", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "no rows"},
  };
  for (const auto& c : cases) {
    WriteFile(dir / c.name, c.text);
    ImportDialog dialog(Q(dir / c.name));
    EXPECT_FALSE(dialog.OkButton->isEnabled()) << c.name;
    EXPECT_FALSE(dialog.Refusal().isEmpty()) << c.name;
    EXPECT_TRUE(dialog.Refusal().contains(QString::fromUtf8(c.reason))) << c.name << ": " << dialog.Refusal().toStdString();
    // Calling accept directly gets past the disabled button, so the dialog itself has to hold back
    // from writing without a plan.
    dialog.accept();
    EXPECT_TRUE(dialog.Written().isEmpty()) << c.name;
  }
  // A file that cannot be read still gives a dialog, with a refusal that names the file.
  ImportDialog absent(Q(dir / "absent.csv"));
  EXPECT_FALSE(absent.OkButton->isEnabled());
  EXPECT_TRUE(absent.Refusal().contains("absent.csv")) << absent.Refusal().toStdString();
  // Each case wrote one table under its own name and the absent file added none, so the folder
  // holds exactly as many files as there are cases.
  EXPECT_EQ(Listing(dir).size(), std::size(cases)) << "only the tables";
}

TEST_F(WindowsTest, ImportOkWritesTheFilesAndChoosesTheFirstWithoutARun) {
  WriteFile(dir / "series.txt", Fixture("titration-column.txt"));
  WhenShown<ImportDialog>([](ImportDialog& dialog) { dialog.OkButton->click(); });
  ASSERT_TRUE(ImportTable(form1, Q(dir / "series.txt")));
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"series-A.dat", "series-B.dat", "series.txt"}));
  EXPECT_EQ(form1.Edit1->text(), Q(dir / "series-A.dat"));
  // The base name follows the chosen file, so a later run is named after the first titration and
  // not after the table.
  EXPECT_EQ(form1.Files().BaseName, "series-A");
  // A run would have left its closing message in the sink.
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_FALSE(form1.RepeatRow->isVisibleTo(&form1)) << "nothing runs until Execute";
  EXPECT_NE(ReadFile(dir / "series-B.dat").find("titration \"B\""), std::string::npos);

  // Cancel writes nothing and leaves the field as it was.
  WriteFile(dir / "other.csv", Fixture("titration.csv"));
  WhenShown<ImportDialog>([](ImportDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(ImportTable(form1, Q(dir / "other.csv")));
  EXPECT_FALSE(FileExists(dir / "other.dat"));
  EXPECT_EQ(form1.Edit1->text(), Q(dir / "series-A.dat"));
}

TEST_F(WindowsTest, ImportAsksBeforeReplacingAFileWithOtherContents) {
  WriteFile(dir / "titration.csv", Fixture("titration.csv"));
  WriteFile(dir / "titration.dat", "mine\n");
  // No: the file is kept and the dialog stays open; Yes: replaced.
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    bool asked = false, stillOpen = false;
    WhenShown<ImportDialog>([&](ImportDialog& dialog) {
      // Registered before OK is clicked, because the click opens the question and comes back only
      // once it has been answered.
      WhenShown<QMessageBox>([&](QMessageBox& box) {
        asked = box.text().contains("titration.dat` exists with other contents");
        box.button(answer)->click();
      });
      dialog.OkButton->click();
      stillOpen = dialog.isVisible();
      // After No the dialog is still open and has to be closed here, or ImportTable would not
      // return.
      if (stillOpen) dialog.reject();
    });
    EXPECT_EQ(ImportTable(form1, Q(dir / "titration.csv")), answer == QMessageBox::Yes);
    EXPECT_TRUE(asked);
    EXPECT_EQ(stillOpen, answer == QMessageBox::No);
    EXPECT_EQ(ReadFile(dir / "titration.dat") == "mine\n", answer == QMessageBox::No);
  }
  // The very same contents are no clash: OK asks nothing.
  WhenShown<ImportDialog>([](ImportDialog& dialog) { dialog.OkButton->click(); });
  // Yes has just written the file, so this import would produce the same contents. No callback
  // waits for a question here.
  EXPECT_TRUE(ImportTable(form1, Q(dir / "titration.csv")));
}

TEST_F(WindowsTest, DroppedTableOpensTheDialogAndADroppedDataFileIsStillChosen) {
  form1.show();
  // The upper-case extension checks that a table is recognised whatever the case of its suffix.
  WriteFile(dir / "Table.TSV", Fixture("tabs-nanomolar.tsv"));
  bool entered = false;
  SendDrop(form1, Q(dir / "Table.TSV"), entered);
  EXPECT_TRUE(entered);
  QString shown;
  // Registered after the drop has been sent, which works only because the dialog opens later, from
  // the event loop that the wait below runs.
  WhenShown<ImportDialog>([&](ImportDialog& dialog) {
    shown = dialog.Files->item(0, 3)->text();
    dialog.reject();
  });
  QTest::qWait(50);  // the dialog opens once the drop is over
  EXPECT_EQ(shown, "Table.dat");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"Table.TSV"});
  EXPECT_TRUE(form1.Edit1->text().isEmpty());

  WriteFile(dir / "Dropped.dat", ReadFile(ORVALEN_EXAMPLE_DATA));
  // A data file is chosen during the drop itself, with no dialog and no wait.
  SendDrop(form1, Q(dir / "Dropped.dat"), entered);
  EXPECT_TRUE(entered);
  EXPECT_EQ(form1.Edit1->text(), Q(dir / "Dropped.dat"));
  WriteFile(dir / "notes.doc", "x");
  SendDrop(form1, Q(dir / "notes.doc"), entered);
  // Neither a table nor a data file, so the drag is refused on entering.
  EXPECT_FALSE(entered);
}

TEST_F(WindowsTest, ImportButtonAsksForATableAboveTheGlobalFit) {
  form1.show();
  const QRect import = form1.ImportButton->geometry(), global = form1.GlobalButton->geometry();
  EXPECT_EQ(import.x(), global.x());
  // Geometry is compared rather than fixed positions: the button's lower edge must lie above the
  // upper edge of the field.
  EXPECT_LT(import.bottom(), form1.Edit1->geometry().top()) << "in the band above the data file's field";
  EXPECT_EQ(form1.width(), 435) << "the window keeps its width";
  WriteFile(dir / "two-blocks.csv", Fixture("two-blocks.csv"));
  // Two dialogs follow one another, so the second callback is registered inside the first, before
  // the file dialog is accepted and the import dialog opens.
  WhenShown<QFileDialog>([&](QFileDialog& files) {
    WhenShown<ImportDialog>([](ImportDialog& dialog) { dialog.OkButton->click(); });
    files.setDirectory(Q(dir.path()));
    files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("two-blocks.csv"));
    // accept is protected in QFileDialog but public in QDialog, hence the cast; the call still
    // reaches the file dialog's own version.
    static_cast<QDialog&>(files).accept();
  });
  form1.ImportButton->click();
  // The two blocks give two numbered files, and the first becomes the chosen one.
  EXPECT_EQ(form1.Edit1->text(), Q(dir / "two-blocks-1.dat"));
  EXPECT_TRUE(FileExists(dir / "two-blocks-2.dat"));
}

}  // namespace
}  // namespace orvalen::testing
