/*
 * Shows the pairs of the last run in a table, lets the user check pairs to leave out, and has a
 * data file written without them and run. ShowRun fills the table and remembers the file and its
 * pairs; each check passes through itemChanged to MarkingChanged, which updates the button and the
 * outcome line. FitWithoutMarked writes the file and emits dataFileMade, which AttachDataTab
 * connects to the form's file choice and run command. The run then comes back through runRecorded
 * to ShowRun, which recognizes the file by `made_`.
 */
#include "window/DataTab.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "results/Curves.h"
#include "results/PairUse.h"
#include "results/ValueText.h"
#include "service/LeaveOut.h"
#include "window/GlobalFitWindow.h"
#include "window/MainWindow.h"
#include "window/ResultsPane.h"
#include "window/TableCopy.h"

namespace orvalen {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }
// Paths are bytes in the file system's encoding, so they go through decodeName, whereas Text takes
// its bytes as UTF-8.
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
QString NameOf(const std::string& path) { return QFileInfo(PathText(path)).fileName(); }

const QString kUsed = QStringLiteral("✓");

// A number cell: its 6 digits shown, its 21 digits taken away.
QTableWidgetItem* NumberItem(Extended x) {
  auto* item = new QTableWidgetItem(Text(WindowNumberOfData(x)));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  item->setData(kFullText, Text(CsvNumber(x)));
  // Without the editable and checkable flags: only the pair column carries a box.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

// The widgets are created without a parent; adding them to the layout installed on this tab makes
// the tab their owner. ShowNothing comes last because it uses all four of them and sets the state
// before the first run.
DataTab::DataTab(QWidget* parent)
    : QWidget(parent),
      note_(new QLabel),
      table_(new QTableWidget(0, kFirstAnalysis)),
      fit_(new QPushButton(QStringLiteral("Fit &without the marked pairs"))),
      outcome_(new QLabel) {
  auto* column = new QVBoxLayout(this);
  note_->setObjectName(QStringLiteral("DataNote"));
  note_->setWordWrap(true);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(note_);
  table_->setObjectName(QStringLiteral("DataTable"));
  table_->setAccessibleName(QStringLiteral("Pairs of the data file"));
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Rows of one line and columns as narrow as their texts, so that the pane shows every analysis's column.
  table_->verticalHeader()->setMinimumSectionSize(1);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setMinimumSectionSize(1);
  table_->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 1px 1px; }"));
  MakeTableCopyable(*table_);
  // The tab sees the table's key presses first, so that Space acts on the selected rows and not on
  // the current cell alone.
  table_->installEventFilter(this);
  column->addWidget(table_, 1);
  // The outcome below the button, across the tab, so that a file's name fits on its line.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  fit_->setObjectName(QStringLiteral("FitWithoutButton"));
  fit_->setAccessibleName(QStringLiteral("Fit without the marked pairs"));
  fit_->setToolTip(QStringLiteral("Write a data file without the marked pairs beside this one, and run it"));
  row->addWidget(fit_);
  column->addLayout(row);
  outcome_->setObjectName(QStringLiteral("LeaveOutOutcome"));
  outcome_->setWordWrap(true);
  outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(outcome_);
  // itemChanged reports a change of any cell, so the column is tested; only the boxes of the pair
  // column affect the marking.
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == kPair) MarkingChanged();
  });
  connect(fit_, &QPushButton::clicked, this, &DataTab::FitWithoutMarked);
  ShowNothing(QStringLiteral("After \"Execute\", the pairs of the run appear here, with a box to leave each out."));
}

// Forgets the run shown, so that FitWithoutMarked has nothing to work from. `made_` and
// `madeText_` are kept: if the made file is run again after a failure, ShowRun can still say what
// it is.
void DataTab::ShowNothing(const QString& why) {
  original_.clear();
  asRead_.reset();
  table_->setRowCount(0);
  table_->setColumnCount(kFirstAnalysis);
  table_->hide();
  note_->setText(why);
  SayOutcome(QString(), false);
  fit_->setEnabled(false);
}

void DataTab::ShowRun(const RunRecord& record, const RunSettings& settings) {
  if (record.report.outcome != RunOutcome::Finished || !record.asRead) {
    ShowNothing(QStringLiteral("No pairs: the run did not finish."));
    return;
  }
  if (!record.results) {
    ShowNothing(QStringLiteral("No pairs: the run's files could not be read back (%1).").arg(Text(record.readError)));
    return;
  }
  const DataSet& asRead = *record.asRead;
  const DataCopy& copy = record.results->converted;
  const std::size_t count = copy.nu.size();
  // The loop below indexes these vectors up to `count`, so the sizes are checked before anything
  // is shown. The row count comes from the converted pairs, and SameData guards against showing
  // them beside pairs of other data.
  if (asRead.X.size() < count || asRead.Y.size() < count || copy.nuOverL.size() != count ||
      !SameData(asRead, copy)) {
    ShowNothing(QStringLiteral("No pairs: the data file no longer holds the pairs the run converted."));
    return;
  }
  const std::vector<PairUse> uses = PairsUsed(record, settings);
  // Filling the table would otherwise set off MarkingChanged through itemChanged, with rows half
  // built and `original_` still that of the previous run. The block lasts to the end of the
  // function, so the outcome line and the button are set by hand there.
  const QSignalBlocker quiet(table_);
  // Going through zero rows deletes the old items, and with them the marks of the previous run.
  table_->setRowCount(0);
  table_->setColumnCount(kFirstAnalysis + static_cast<int>(uses.size()));
  QStringList headers = {QStringLiteral("Pair"), QStringLiteral("[E]_b"), QStringLiteral("[E]_f"),
                         QStringLiteral("ν"), QStringLiteral("ν/L")};
  // An analysis's column is headed by its mark in the residual figures, to keep the columns narrow; the
  // table taken away names it in full.
  QStringList fits;
  for (const PairUse& use : uses) {
    headers << Text(use.summary->info->mark);
    // The grid methods are covered in the note by "the methods by their numbers"; the other
    // analyses are each spelled out with their mark.
    if (use.summary->info->kind != AnalysisKind::GridMethod)
      fits << QStringLiteral("%1 the %2").arg(Text(use.summary->info->mark), Text(use.summary->info->label).toLower());
  }
  // This creates the header items for the columns set above. The tooltips and full texts that
  // follow need them, since horizontalHeaderItem returns null for a header without an item.
  table_->setHorizontalHeaderLabels(headers);
  table_->horizontalHeaderItem(kPair)->setToolTip(QStringLiteral("Check a pair to leave it out"));
  for (std::size_t a = 0; a < uses.size(); ++a) {
    QTableWidgetItem* header = table_->horizontalHeaderItem(kFirstAnalysis + static_cast<int>(a));
    header->setToolTip(Text(std::string(uses[a].summary->info->label) + " used " + uses[a].how));
    header->setData(kFullText, Text(uses[a].summary->info->legend));
  }
  table_->setRowCount(static_cast<int>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const int r = static_cast<int>(i);
    // The pair's number is its row plus one, and MarkedPairs counts back from the row in the same
    // way. The rows must therefore stay in the order of the data; sorting the table would mark the
    // wrong pairs.
    auto* pair = new QTableWidgetItem(QString::number(r + 1));
    pair->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    pair->setCheckState(Qt::Unchecked);
    pair->setData(Qt::AccessibleTextRole, QStringLiteral("Pair %1: leave out").arg(r + 1));
    table_->setItem(r, kPair, pair);
    table_->setItem(r, kBound, NumberItem(asRead.X[i]));
    table_->setItem(r, kFree, NumberItem(asRead.Y[i]));
    table_->setItem(r, kNu, NumberItem(copy.nu[i]));
    table_->setItem(r, kNuOverL, NumberItem(copy.nuOverL[i]));
    for (std::size_t a = 0; a < uses.size(); ++a) {
      const bool used = uses[a].used[i];
      auto* mark = new QTableWidgetItem(used ? kUsed : QString());
      mark->setTextAlignment(Qt::AlignCenter);
      mark->setData(kFullText, used ? QStringLiteral("used") : QStringLiteral("not used"));
      mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      table_->setItem(r, kFirstAnalysis + static_cast<int>(a), mark);
    }
  }
  table_->show();
  // Set only once the table is filled, so that the file, its pairs and the rows shown belong to
  // the same run.
  original_ = record.dataFile;
  asRead_ = asRead;
  QString columns = QStringLiteral("the methods by their numbers");
  if (!fits.isEmpty()) columns += QStringLiteral(", ") + fits.join(QStringLiteral(", "));
  // The last four texts go into a single arg call, which replaces its markers in one pass: a "%3"
  // inside a file name is left as it is.
  note_->setText(QStringLiteral("The %1 pairs of %2 as the run read them ([DNA]_o = %3), with ν and ν/L as it "
                                "converted them. %4 marks the pairs each analysis used: %5. Check the pairs to "
                                "leave out.")
                     .arg(count)
                     .arg(NameOf(original_), Text(WindowNumberOfData(asRead.DnaTotal)), kUsed, columns));
  // The run of a file this tab made says what the file is.
  const bool ranMade = !made_.isEmpty() && PathText(record.dataFile) == made_;
  SayOutcome(ranMade ? madeText_ : QString(), false);
  if (!ranMade) made_.clear();
  fit_->setEnabled(false);
}

void DataTab::FollowRunCommand(QAction* execute) {
  execute_ = execute;
  // A run's start and end show as changes of the action's enabled state, so the button follows
  // them without a separate signal.
  connect(execute, &QAction::changed, this, &DataTab::MarkingChanged);
}

// Space on a selected row marks its pair (or clears it), whichever cell of the row is current; with
// several rows selected, all of them take the state of the first.
bool DataTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched != table_ || event->type() != QEvent::KeyPress ||
      static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space)
    return QWidget::eventFilter(watched, event);
  QList<QTableWidgetItem*> pairs;
  // selectedRows gives one index per fully selected row, in the pair column, so a row counts once
  // however many cells it has.
  for (const QModelIndex& index : table_->selectionModel()->selectedRows(kPair))
    if (QTableWidgetItem* item = table_->item(index.row(), kPair)) pairs << item;
  if (pairs.isEmpty()) return QWidget::eventFilter(watched, event);
  // Mixed selections become uniform: if the first pair listed is checked and the second is not,
  // both end unchecked. Each box that changes reports through itemChanged, so the button and the
  // text follow.
  const Qt::CheckState state = pairs.first()->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
  for (QTableWidgetItem* item : pairs) item->setCheckState(state);
  // The event ends here; passed on, the table would handle Space a second time.
  return true;
}

std::vector<std::size_t> DataTab::MarkedPairs() const {
  std::vector<std::size_t> marked;
  for (int r = 0; r < table_->rowCount(); ++r)
    if (const QTableWidgetItem* item = table_->item(r, kPair); item != nullptr && item->checkState() == Qt::Checked)
      marked.push_back(static_cast<std::size_t>(r) + 1);
  return marked;
}

// Runs after a change of a box and after a change of the run command, and works out everything
// afresh from the table, so it does not depend on which of the two called it.
void DataTab::MarkingChanged() {
  const std::vector<std::size_t> marked = MarkedPairs();
  const bool running = execute_ != nullptr && !execute_->isEnabled();
  fit_->setEnabled(!marked.empty() && !original_.empty() && !running);
  if (marked.empty()) {
    SayOutcome(QString(), false);
    return;
  }
  const std::size_t pairs = static_cast<std::size_t>(table_->rowCount());
  // The marked rows are a subset of the table's rows, so this unsigned difference cannot wrap
  // below zero. With 20 pairs and 3 marked, 17 is compared with the minimum.
  if (pairs - marked.size() < kFewestPairsKept) {
    SayOutcome(QStringLiteral("%1 of %2 pairs marked: at least %3 must stay.")
                   .arg(marked.size())
                   .arg(pairs)
                   .arg(kFewestPairsKept),
               true);
    return;
  }
  // WithoutPath derives the name from the original file and the marked numbers, so the text can
  // name the file before it is written.
  SayOutcome(QStringLiteral("%1 marked: the fit will be of %2.")
                 .arg(marked.size() == 1 ? QStringLiteral("1 pair") : QStringLiteral("%1 pairs").arg(marked.size()),
                      NameOf(WithoutPath(original_, marked))),
             false);
}

void DataTab::FitWithoutMarked() {
  // Checks the run command itself as well as relying on the disabled button, so that no file is
  // made while a run is under way.
  if (original_.empty() || !asRead_ || (execute_ != nullptr && !execute_->isEnabled())) return;
  const std::vector<std::size_t> marked = MarkedPairs();
  const LeaveOutOutcome outcome = WriteWithout(original_, marked, &*asRead_);
  if (!outcome.Made()) {
    SayOutcome(Text(outcome.error), true);
    return;
  }
  // `made_` and `madeText_` must be set before the signal: its receiver starts the run, and
  // ShowRun may compare them before emit returns. ShowRun may also replace `original_` and
  // `asRead_`, so nothing here reads them after the emit.
  made_ = PathText(outcome.path);
  const QString name = NameOf(outcome.path);
  madeText_ = QStringLiteral("This run is of %1: %2 without its %3.")
                  .arg(name, NameOf(original_), Text(PairWords(marked)));
  if (outcome.reused) madeText_ += QStringLiteral(" The file was there already with these contents.");
  SayOutcome(QStringLiteral("%1 %2: running it.").arg(name, outcome.reused ? "is there already" : "written"), false);
  emit dataFileMade(made_);
}

// An empty text with `refused` false clears both the line and the colours of an earlier refusal.
void DataTab::SayOutcome(const QString& text, bool refused) {
  outcome_->setText(text);
  // A refusal is red on a light ground of its own, readable under a dark palette too.
  outcome_->setStyleSheet(refused ? QStringLiteral("QLabel { background: #fbe4e4; color: #8a0c0c; border: 1px solid "
                                                   "#d99a9a; padding: 3px; }")
                                  : QString());
}

DataTab* AttachDataTab(TForm1& form, ResultsPane& pane) {
  // Created without a parent; addTab hands it to the tab widget, which owns it from then on.
  auto* tab = new DataTab;
  tab->setObjectName(QStringLiteral("DataTab"));
  const int index = pane.Tabs()->addTab(tab, QStringLiteral("Data"));
  pane.Tabs()->setTabToolTip(index, QStringLiteral("The pairs of the run, to leave some out (Alt+A)"));
  // Alt+A: the pairs, to mark them from the keyboard (arrows, Space, then Alt+W).
  auto* toPairs = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), &pane);
  QObject::connect(toPairs, &QShortcut::activated, tab, [tab, &pane] {
    pane.Tabs()->setCurrentWidget(tab);
    QTableWidget* table = tab->Table();
    // A current row is kept if there is one. Otherwise the first pair is made current, so that the
    // arrows and Space have a row to act on at once.
    if (!table->currentIndex().isValid() && table->rowCount() > 0) table->setCurrentCell(0, DataTab::kPair);
    table->setFocus(Qt::ShortcutFocusReason);
  });
  // The form's run command and its global fit window must already exist when the tab is attached,
  // since both are connected here.
  tab->FollowRunCommand(form.Ejecutar1);
  QObject::connect(&form, &TForm1::runRecorded, tab,
                   [tab](const RunRecord& record, const RunSettings& settings) { tab->ShowRun(record, settings); });
  QObject::connect(form.GlobalWindow, &GlobalFitWindow::globalRecorded, tab, [tab] {
    tab->ShowNothing(QStringLiteral("A global fit has no pairs of its own here: the Data tab shows the pairs of a "
                                    "run of one data file."));
  });
  // The file is chosen before the trigger, because the command runs whichever file the form has
  // chosen at that moment. Triggering the action, instead of calling a run directly, also respects
  // its disabled state.
  QObject::connect(tab, &DataTab::dataFileMade, &form, [&form](const QString& path) {
    form.ChooseDataFile(path);
    form.Ejecutar1->trigger();
  });
  return tab;
}

}  // namespace orvalen
