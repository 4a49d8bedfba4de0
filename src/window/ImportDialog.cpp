/*
 * Reads a table file once, lets the user say what its columns hold, and writes a data file for
 * each titration found. The constructor loads bytes_ and table_; after that a change of a control
 * runs Replan, which has PlanImport judge the present choices and ends in ShowPlan with plan_ set
 * or in Refuse with plan_ empty. The OK button follows plan_, and accept writes exactly the plan
 * last shown. The free functions at the end open the dialog for a dropped file or from a button
 * and hand the first file written to the main window.
 */
#include "window/ImportDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/FileError.h"
#include "platform/WholeFile.h"
#include "tables/Columns.h"
#include "window/AccessibleNames.h"
#include "window/MainWindow.h"
#include "window/MessageBoxSink.h"

namespace orvalen {
namespace {

// A table of 201 pairs per titration takes kilobytes; one larger than this is not a table of titrations.
constexpr size_t kLargestTable = 64 << 20;

// No number, so ChosenColumn does not take this entry for a column.
const QString kValueChoice = QStringLiteral("value");  // the [DNA]_o entry for a value given in the dialog

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Column boxes hold the column's number from 1 as their data, which ImportRequest takes as it is.
void AddColumns(QComboBox* box, const Table& table) {
  // The table counts columns from 0 and the boxes from 1: column 2 is shown as "3: name" and
  // carries "3".
  for (size_t i = 0; i < table.names.size(); ++i)
    box->addItem(QStringLiteral("%1: %2").arg(i + 1).arg(Text(ShownColumnName(table, static_cast<int>(i)))),
                 QString::number(i + 1));
}

void SelectColumn(QComboBox* box, int column) {
  // A column of -1, for no guess, looks up "0", which no entry carries, so the box is left as it
  // was.
  const int index = box->findData(QString::number(column + 1));
  if (index >= 0) box->setCurrentIndex(index);
}

// The chosen column (from 0) of a box, or -1 for an entry that is no column.
int ChosenColumn(const QComboBox* box) {
  // "3" gives column 2; "value" and an empty entry fail to convert and give -1.
  bool number = false;
  const int column = box->currentData().toString().toInt(&number);
  return number ? column - 1 : -1;
}

// openError counts only for CannotOpen. A file that was read has no message, and the constructor
// does not ask for one.
QString FileMessage(const std::string& table, WholeFile outcome, int openError) {
  switch (outcome) {
    case WholeFile::CannotOpen:
      return Text(table + ": " + DescribeErrno(openError));
    case WholeFile::NotRegular:
      return Text(table + ": not a regular file");
    case WholeFile::TooLarge:
      return Text(table + ": larger than 64 MiB, not a table of titrations");
    case WholeFile::Read:
      break;
  }
  return {};
}

}  // namespace

// Builds the controls, reads the table, and connects the boxes last. The path is kept in the file
// system's own bytes for reading, while the title shows just the file's name.
ImportDialog::ImportDialog(const QString& tablePath, QWidget* parent)
    : QDialog(parent), tablePath_(QFile::encodeName(tablePath).toStdString()) {
  setObjectName(QStringLiteral("ImportDialog"));
  setWindowTitle(QStringLiteral("Import table: %1").arg(QFileInfo(tablePath).fileName()));
  auto* column = new QVBoxLayout(this);

  FormatLabel = new QLabel(this);
  FormatLabel->setObjectName(QStringLiteral("FormatLabel"));
  column->addWidget(FormatLabel);
  Preview = new QTableWidget(this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Preview->setSelectionMode(QAbstractItemView::NoSelection);
  Preview->horizontalHeader()->setStretchLastSection(true);
  Preview->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  column->addWidget(Preview, 1);

  auto* choices = new QFormLayout;
  const auto box = [this](const char* name) {
    auto* b = new QComboBox(this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  BoundBox = box("BoundBox");
  FreeBox = box("FreeBox");
  DnaBox = box("DnaBox");
  TitrationBox = box("TitrationBox");
  UnitBox = box("UnitBox");
  LatticeBox = box("LatticeBox");
  DnaUnit = box("DnaUnit");
  DnaValue = new QLineEdit(this);
  DnaValue->setObjectName(QStringLiteral("DnaValue"));
  DnaValue->setPlaceholderText(QStringLiteral("value"));
  for (const char* unit : {"M", "mM", "µM", "nM"}) DnaUnit->addItem(QString::fromUtf8(unit));
  // Index 2 is µM in the list just added.
  DnaUnit->setCurrentIndex(2);
  auto* dnaRow = new QHBoxLayout;
  dnaRow->addWidget(DnaBox, 1);
  dnaRow->addWidget(DnaValue);
  dnaRow->addWidget(DnaUnit);
  // An entry's data is what goes into the ImportRequest; the empty text here stands for no unit
  // given.
  UnitBox->addItem(QStringLiteral("none: such a column is refused"), QString());
  for (const char* unit : {"M", "mM", "µM", "nM"}) UnitBox->addItem(QString::fromUtf8(unit), QString::fromUtf8(unit));
  LatticeBox->addItem(QStringLiteral("not given"), QString());
  LatticeBox->addItem(QStringLiteral("bp (base pairs)"), QStringLiteral("bp"));
  LatticeBox->addItem(QStringLiteral("nt (nucleotides)"), QStringLiteral("nt"));
  choices->addRow(QStringLiteral("[E]_b:"), BoundBox);
  choices->addRow(QStringLiteral("[E]_f:"), FreeBox);
  choices->addRow(QStringLiteral("[DNA]_o:"), dnaRow);
  choices->addRow(QStringLiteral("Titrations:"), TitrationBox);
  choices->addRow(QStringLiteral("Unit where a name gives none:"), UnitBox);
  choices->addRow(QStringLiteral("Lattice unit of [DNA]_o:"), LatticeBox);
  column->addLayout(choices);

  UnitsLabel = new QLabel(this);
  UnitsLabel->setObjectName(QStringLiteral("UnitsLabel"));
  column->addWidget(UnitsLabel);
  Files = new QTableWidget(0, 4, this);
  Files->setObjectName(QStringLiteral("Files"));
  Files->setHorizontalHeaderLabels({QStringLiteral("Titration"), QStringLiteral("Pairs"), QStringLiteral("Lines"),
                                    QStringLiteral("Data file")});
  Files->horizontalHeader()->setStretchLastSection(true);
  Files->verticalHeader()->hide();
  Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Files->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  Files->setMaximumHeight(130);
  column->addWidget(Files);
  ErrorLabel = new QLabel(this);
  ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
  ErrorLabel->setWordWrap(true);
  ErrorLabel->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
  ErrorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(ErrorLabel);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  OkButton = buttons->button(QDialogButtonBox::Ok);
  OkButton->setObjectName(QStringLiteral("OkButton"));
  OkButton->setText(QStringLiteral("Write data files"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &ImportDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ImportDialog::reject);
  column->addWidget(buttons);
  resize(660, 600);

  int openError = 0;
  // bytes_ stays in memory because Replan plans from it again and again, so a change to the file
  // on disk while the dialog is open does not alter the plan. A file over the limit is refused.
  const WholeFile outcome = ReadWholeFile(tablePath_, bytes_, kLargestTable, openError);
  TableError error;
  if (outcome != WholeFile::Read) {
    Refuse(FileMessage(tablePath_, outcome, openError));
  } else if (!ReadTable(bytes_, format_, table_, error)) {
    // The format is shown even for a table that could not be read, to help explain the refusal.
    // readable_ stays false, which disables the boxes below and makes Replan return at once.
    FormatLabel->setText(QStringLiteral("Found: ") + Text(DescribeFormat(format_)));
    Refuse(Text(error.Text()));
  } else {
    // Must be set before Replan is called, and FillChoices must come before it too, because the
    // plan is made from what the boxes hold.
    readable_ = true;
    FormatLabel->setText(QStringLiteral("Found: %1; header on line %2, %3 rows (the first shown)")
                             .arg(Text(DescribeFormat(format_)))
                             .arg(table_.headerLine)
                             .arg(table_.rows.size()));
    FillChoices();
    Replan();
    // Room for every row of the preview, without a scroll bar.
    Preview->setMinimumHeight(Preview->horizontalHeader()->sizeHint().height() + 2 * Preview->frameWidth() + 4 +
                              Preview->rowCount() * Preview->verticalHeader()->defaultSectionSize());
  }
  // Connected only now, so filling the boxes did not start a plan for every entry added; the one
  // Replan above covers the starting choices.
  for (QComboBox* b : {BoundBox, FreeBox, DnaBox, TitrationBox, UnitBox, LatticeBox, DnaUnit}) {
    b->setEnabled(readable_);
    connect(b, &QComboBox::currentIndexChanged, this, &ImportDialog::Replan);
  }
  connect(DnaValue, &QLineEdit::textChanged, this, &ImportDialog::Replan);
  NameControls(*this);
}

// Needs a table that was read. It fills the preview with the first rows, then the boxes with the
// columns, and last selects the columns GuessColumn finds.
void ImportDialog::FillChoices() {
  const int rows = std::min<int>(kPreviewRows, static_cast<int>(table_.rows.size()));
  Preview->setRowCount(rows);
  Preview->setColumnCount(static_cast<int>(table_.names.size()));
  QStringList lines;
  for (int r = 0; r < rows; ++r) {
    const TableRow& row = table_.rows[r];
    lines << QString::number(row.line);
    // A row may have fewer or more cells than there are names: missing cells stay blank and
    // surplus ones are not shown.
    for (size_t c = 0; c < row.cells.size() && c < table_.names.size(); ++c)
      Preview->setItem(r, static_cast<int>(c), new QTableWidgetItem(Text(row.cells[c])));
  }
  Preview->setVerticalHeaderLabels(lines);  // the rows' lines in the file

  AddColumns(BoundBox, table_);
  AddColumns(FreeBox, table_);
  AddColumns(DnaBox, table_);
  // This entry must stay the last of DnaBox, since the fallback below selects it as count() - 1.
  DnaBox->addItem(QStringLiteral("a value for every titration:"), kValueChoice);
  TitrationBox->addItem(QStringLiteral("none: the blocks between empty rows"), QString());
  AddColumns(TitrationBox, table_);
  // A box without a column named for it starts on no column, so the refusal says to choose one.
  for (QComboBox* b : {BoundBox, FreeBox}) b->insertItem(0, QStringLiteral("(choose the column)"), QString());
  SelectColumn(BoundBox, GuessColumn(table_, ColumnRole::Bound));
  SelectColumn(FreeBox, GuessColumn(table_, ColumnRole::Free));
  const int dna = GuessColumn(table_, ColumnRole::Dna);
  // Without a [DNA]_o column the box goes to the entry for a typed value, and Replan then enables
  // the field for it.
  if (dna >= 0) SelectColumn(DnaBox, dna); else DnaBox->setCurrentIndex(DnaBox->count() - 1);
  const int titration = GuessColumn(table_, ColumnRole::Titration);
  if (titration >= 0) {
    SelectColumn(TitrationBox, titration);
    // A column named as titrations is always taken when none is chosen, so "none" cannot be asked for.
    if (auto* model = qobject_cast<QStandardItemModel*>(TitrationBox->model())) {
      // Item 0 is the "none" entry added first above; SelectColumn has already moved the box off
      // it. Reaching the item through the box's standard model lets a single entry be disabled.
      model->item(0)->setEnabled(false);
      model->item(0)->setToolTip(QStringLiteral("The table has a column named as its titrations"));
    }
  }
  for (QComboBox* b : {BoundBox, FreeBox, DnaBox, TitrationBox})
    b->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// Column boxes give the column's number as text, and entries that choose nothing give an empty
// text. A typed " 5 " with µM becomes "5µM"; Replan refuses an empty value beforehand, since the
// unit alone would be sent otherwise.
ImportRequest ImportDialog::Request() const {
  ImportRequest request;
  request.tablePath = tablePath_;
  request.bound = BoundBox->currentData().toString().toStdString();
  request.free = FreeBox->currentData().toString().toStdString();
  request.titration = TitrationBox->currentData().toString().toStdString();
  request.dna = DnaBox->currentData().toString() == kValueChoice
                    ? (DnaValue->text().trimmed() + DnaUnit->currentText()).toStdString()
                    : DnaBox->currentData().toString().toStdString();
  request.unit = UnitBox->currentData().toString().toStdString();
  request.latticeUnit = LatticeBox->currentData().toString().toStdString();
  return request;
}

// Runs at each change of a control. It first brings the preview and the value's fields in line
// with the boxes, then plans, and leaves through Refuse or ShowPlan so that plan_, the labels and
// the OK button agree.
void ImportDialog::Replan() {
  if (!readable_) return;
  const bool byValue = DnaBox->currentData().toString() == kValueChoice;
  DnaValue->setEnabled(byValue);
  DnaUnit->setEnabled(byValue);
  // The columns taken, marked in the preview's header whether or not the plan is refused.
  const std::pair<QComboBox*, const char*> roles[] = {
      {BoundBox, "[E]_b"}, {FreeBox, "[E]_f"}, {DnaBox, "[DNA]_o"}, {TitrationBox, "titration"}};
  for (int c = 0; c < static_cast<int>(table_.names.size()); ++c) {
    QString label = Text(ShownColumnName(table_, c));
    bool taken = false;
    for (const auto& [box, role] : roles) {
      // A box on no column gives -1, which matches no c. A column chosen twice collects both
      // roles: bound and free on one column read "[E]_f", "[E]_b" and then the name, on three
      // lines.
      if (ChosenColumn(box) != c) continue;
      label = QStringLiteral("%1\n%2").arg(QString::fromUtf8(role), label);
      taken = true;
    }
    // The leading line break keeps the name of a column not taken on the second line, level with
    // the names under a role. The table owns the header item and deletes the one it replaces.
    auto* header = new QTableWidgetItem(taken ? label : QStringLiteral("\n") + label);
    QFont font = header->font();
    font.setBold(taken);
    header->setFont(font);
    Preview->setHorizontalHeaderItem(c, header);
    // The empty brush matters: it clears the mark of a column that was taken before this change.
    for (int r = 0; r < Preview->rowCount(); ++r)
      if (QTableWidgetItem* item = Preview->item(r, c))
        item->setBackground(taken ? QBrush(QColor(0xdd, 0xea, 0xf8)) : QBrush());
  }
  Preview->resizeColumnsToContents();

  // Asked before planning so that the message names the missing value.
  if (byValue && DnaValue->text().trimmed().isEmpty()) {
    Refuse(QStringLiteral("Give the value of [DNA]_o, or choose its column"));
    return;
  }
  // PlanImport fills a local plan that is moved into plan_ only on success, so an attempt that
  // fails cannot leave a partial plan to be written.
  ImportPlan plan;
  TableError error;
  if (!PlanImport(Request(), bytes_, plan, error)) {
    Refuse(Text(error.Text()));
    return;
  }
  plan_ = std::move(plan);
  refusal_.clear();
  ShowPlan();
}

// Call only with plan_ set. It shows the units the plan settled on, the files it would write and
// their folder, and then enables the OK button.
void ImportDialog::ShowPlan() {
  const ImportPlan& plan = *plan_;
  const auto unit = [](const char* role, const ImportColumn& c) {
    return QStringLiteral("%1 in %2").arg(QString::fromUtf8(role), Text(c.unit.text));
  };
  QStringList units{unit("[E]_b", plan.bound), unit("[E]_f", plan.free)};
  // A column below 0 means [DNA]_o was given as one value for all titrations, so its text is shown
  // instead of a column's unit.
  units << (plan.dna.column >= 0 ? unit("[DNA]_o", plan.dna)
                                 : QStringLiteral("[DNA]_o %1 mol/L, given").arg(Text(plan.dnaText)));
  UnitsLabel->setText(QStringLiteral("Read as: ") + units.join(QStringLiteral(", ")) +
                      QStringLiteral("; each value written in mol/L"));
  Files->setRowCount(static_cast<int>(plan.files.size()));
  for (int i = 0; i < static_cast<int>(plan.files.size()); ++i) {
    const ImportedTitration& file = plan.files[i];
    // Paths in the plan are file system bytes; decodeName turns them into text for display only.
    const QString path = QFile::decodeName(QByteArray::fromStdString(file.path));
    auto* name = new QTableWidgetItem(QFileInfo(path).fileName());
    name->setToolTip(path);
    Files->setItem(i, 0, new QTableWidgetItem(Text(file.name)));
    Files->setItem(i, 1, new QTableWidgetItem(QString::number(file.pairs)));
    Files->setItem(i, 2, new QTableWidgetItem(QStringLiteral("%1–%2").arg(file.firstLine).arg(file.lastLine)));
    Files->setItem(i, 3, name);
  }
  Files->resizeColumnsToContents();
  Files->horizontalHeader()->setStretchLastSection(true);
  // The error label doubles as the place for the target folder, which is taken from the first
  // file; the test keeps front() off an empty list.
  ErrorLabel->setText(plan.files.empty() ? QString()
                                         : QStringLiteral("Written to %1").arg(QFileInfo(QFile::decodeName(
                                               QByteArray::fromStdString(plan.files.front().path))).absolutePath()));
  // Takes back the red that Refuse or a failed write may have set.
  ErrorLabel->setStyleSheet(QStringLiteral("QLabel { color: palette(window-text); }"));
  OkButton->setEnabled(true);
}

// The counterpart of ShowPlan, also used by the constructor for a file that cannot be read.
// Dropping the plan and emptying the file table together keeps an earlier plan from staying on
// show or being written.
void ImportDialog::Refuse(const QString& why) {
  plan_.reset();
  refusal_ = why;
  UnitsLabel->clear();
  Files->setRowCount(0);
  ErrorLabel->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
  ErrorLabel->setText(why + QStringLiteral("; nothing would be written"));
  OkButton->setEnabled(false);
}

void ImportDialog::accept() {
  // accept is a slot that can be called without the OK button, so the plan is tested here as well.
  if (!plan_) return;
  // An empty text means no file is in the way. Any answer but Yes returns with the dialog open and
  // the plan kept, so the user can change the choices or try again.
  const std::string clash = ExistingFileClash(*plan_);
  if (!clash.empty() &&
      QMessageBox::question(this, QStringLiteral("Replace the data file?"),
                            QStringLiteral("%1. Replace it?").arg(QFile::decodeName(QByteArray::fromStdString(clash))),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  try {
    WriteImport(*plan_);
  } catch (const FileError& e) {
    // The plan and the OK button stay as they are after a failed write, so it can be tried again.
    // written_ is not touched.
    ErrorLabel->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
    ErrorLabel->setText(QString::fromStdString(e.what()));
    return;
  }
  // Filled only after the write succeeded, in the plan's order; ImportTable takes the first entry.
  written_.clear();
  for (const ImportedTitration& file : plan_->files) written_ << QFile::decodeName(QByteArray::fromStdString(file.path));
  QDialog::accept();
}

// Gives a path only for a drop of exactly one local file ending in csv, tsv or txt, in either
// case, so "T.CSV" passes. The final test turns away a folder with such a name. An empty result
// means the drop is not a table.
QString DroppedTable(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().first();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QStringLiteral("csv") && suffix != QStringLiteral("tsv") && suffix != QStringLiteral("txt")) return {};
  return QFileInfo(path).isFile() ? path : QString();
}

// exec blocks until the dialog closes, so the dialog can live on the stack. False covers a
// cancelled dialog and one that wrote no file; the main window's data file is then left alone.
bool ImportTable(TForm1& form, const QString& tablePath) {
  ImportDialog dialog(tablePath, &form);
  if (dialog.exec() != QDialog::Accepted || dialog.Written().isEmpty()) return false;
  form.ChooseDataFileFromArgument(dialog.Written().first());
  return true;
}

// False leaves the event untouched, so the caller can still treat the drop as something else.
bool TakeDroppedTable(TForm1& form, QDropEvent* event) {
  const QString path = DroppedTable(event->mimeData());
  if (path.isEmpty()) return false;
  event->acceptProposedAction();
  // The dialog waits for the drop to end: the program that dragged the file is not kept waiting.
  QTimer::singleShot(0, &form, [&form, path] { RunGuarded(form.Sink(), [&] { ImportTable(form, path); }); });
  return true;
}

// GlobalButton must already exist and have its geometry, as the new button copies its position
// across and its size.
QPushButton* AddImportButton(TForm1& form, QWidget* fields) {
  auto* button = new QPushButton(QStringLiteral("Import table…"), fields);
  button->setObjectName(QStringLiteral("ImportButton"));
  button->setToolTip(QStringLiteral("Make data files of a table of [E]_b, [E]_f and [DNA]_o (.csv, .tsv, .txt)"));
  const QRect global = form.GlobalButton->geometry();
  // In the band under the menu bar, right above the global fit's button: the fields' row keeps its width.
  button->setGeometry(global.x(), 36, global.width(), global.height());
  // Made once as the button's child and used again at each click, so it is deleted with the
  // button.
  auto* dialog = new QFileDialog(button, QStringLiteral("Import a table"));
  dialog->setObjectName(QStringLiteral("ImportFileDialog"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // "Any file" lets other suffixes through, so it is the import dialog's reading of the table that
  // decides, not the name.
  dialog->setNameFilters({QStringLiteral("Table (*.csv *.tsv *.txt *.CSV *.TSV *.TXT)"), QStringLiteral("Any file (*)")});
  QObject::connect(button, &QPushButton::clicked, &form, [&form, dialog] {
    RunGuarded(form.Sink(), [&] {
      const QString last = TForm1::DialogSettings().value(QStringLiteral("lastFolder")).toString();
      // The remembered folder is set at each click, provided it still exists; otherwise the dialog
      // keeps its own.
      if (!last.isEmpty() && QFileInfo(last).isDir()) dialog->setDirectory(last);
      if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
      ImportTable(form, dialog->selectedFiles().first());
    });
  });
  return button;
}

}  // namespace orvalen
