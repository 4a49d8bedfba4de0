/*
 * Lays out a two-tab pane and fills it from one run's summary and report file. The constructor
 * builds the widgets once; each ShowSummary call then replaces the table rows, the verdict, the
 * warnings and the report text. The column lookups work from parameters_, so that list has to
 * match the table's headings before a row is written. ShowSummary ends by hiding the banner and
 * emitting summaryShown, when the new contents are in place.
 */
#include "window/ResultsPane.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "results/ValueText.h"
#include "window/TableFit.h"
#include "window/TableCopy.h"


namespace orvalen {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The cast drops any fraction, so a count of 12 reads "12" with no decimals.
QString Points(Extended x) { return QString::number(static_cast<long long>(x)); }

// Before the first run the columns are those of the non-cooperative model's n and K.
const std::vector<std::string> kFirstParameters = {"n", "K"};

}  // namespace

// The table, the labels in the tabs, the report and the folder button start without a parent; the
// layouts and tabs they are put into below take ownership. The table's 7 columns are the analysis,
// two for each of kFirstParameters, the error and the points: 1 + 2 * 2 + 2.
ResultsPane::ResultsPane(QWidget* parent)
    : QWidget(parent),
      banner_(new QLabel(this)),
      tabs_(new QTabWidget(this)),
      table_(new QTableWidget(0, 7)),
      verdict_(new QLabel),
      warnings_(new QLabel),
      report_(new QPlainTextEdit),
      openFolder_(new QPushButton(QStringLiteral("Open folder"))),
      parameters_(kFirstParameters) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 0, 4, 4);
  banner_->setObjectName(QStringLiteral("PreviousRunBanner"));
  banner_->setWordWrap(true);
  banner_->setStyleSheet(
      QStringLiteral("QLabel { background: #fff3c4; color: #302600; border: "
                     "1px solid #d9b84a; padding: 3px; }"));
  banner_->setText(
      QStringLiteral("These are the results of the previous run: the data file "
                     "or a setting has "
                     "changed since. Execute to bring them up to date."));
  banner_->hide();
  column->addWidget(banner_);
  column->addWidget(tabs_, 1);

  auto* results = new QWidget;
  auto* resultsColumn = new QVBoxLayout(results);
  table_->setObjectName(QStringLiteral("ResultsTable"));
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Analysis"), QStringLiteral("n"), QStringLiteral("n interval"), QStringLiteral("K"),
       QStringLiteral("K interval"), QStringLiteral("Error"), QStringLiteral("Points")});
  // Has to come after the labels are set, which creates the header items it writes to.
  IntervalHeaderFields();
  MakeTableCopyable(*table_);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setStretchLastSection(false);
  // As tall as its rows, so that no scroll bar of its own covers its last column; the room left goes
  // below the warnings.
  table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  resultsColumn->addWidget(table_);
  verdict_->setObjectName(QStringLiteral("CooperativityVerdict"));
  verdict_->setWordWrap(true);
  verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  verdict_->hide();
  resultsColumn->addWidget(verdict_);
  warnings_->setObjectName(QStringLiteral("ResultsWarnings"));
  warnings_->setWordWrap(true);
  warnings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  warnings_->setText(QStringLiteral("The results of a run appear here after \"Execute\"."));
  resultsColumn->addWidget(warnings_);
  resultsColumn->addStretch(1);
  resultsButtons_ = new QHBoxLayout;
  // The stretch comes first, so buttons added later through AddResultsButton stand at the right.
  resultsButtons_->addStretch(1);
  resultsColumn->addLayout(resultsButtons_);
  tabs_->addTab(results, QStringLiteral("Results"));
  tabs_->setTabToolTip(0, QStringLiteral("The results table (Alt+R)"));
  // Alt+R: the results table, to copy from it without the mouse.
  auto* toTable = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_R), this);
  connect(toTable, &QShortcut::activated, this, [this] {
    // Index 0 is the results tab because it is added first; the tab has to be in front before its
    // table can take the focus.
    tabs_->setCurrentIndex(0);
    table_->setFocus(Qt::ShortcutFocusReason);
  });

  auto* report = new QWidget;
  auto* reportColumn = new QVBoxLayout(report);
  report_->setObjectName(QStringLiteral("ReportText"));
  report_->setReadOnly(true);
  // Unwrapped lines in a fixed-width font keep the report's text aligned in columns.
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  reportColumn->addWidget(report_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  openFolder_->setObjectName(QStringLiteral("OpenFolderButton"));
  // There is no folder to open until ShowSummary has set folder_.
  openFolder_->setEnabled(false);
  buttons->addWidget(openFolder_);
  reportColumn->addLayout(buttons);
  tabs_->addTab(report, QStringLiteral("Report"));
  // Without a file manager to open it, the folder is said, to be opened by hand.
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    // folder_ is read at the click, so the button follows whichever run is shown by then.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder_))) return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Open folder"),
                    QStringLiteral("No file manager could open the folder of the run's files:\n%1").arg(folder_),
                    QMessageBox::Ok, this);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
  });
}

// Stores two names joined by a tab under the one heading, so the key K gives "K low" and "K high"
// as separate fields. They match the low and high ends that ShowSummary stores in the cells below.
// A column without a header item is skipped.
void ResultsPane::IntervalHeaderFields() {
  for (const std::string& key : parameters_)
    if (QTableWidgetItem* header = table_->horizontalHeaderItem(IntervalColumn(key)))
      header->setData(kFullText, Text(key + " low\t" + key + " high"));
}

// The parameter at position i has its estimate in column 1 + 2 * i and its interval one further.
// With n and K, n takes columns 1 and 2, and K takes 3 and 4.
int ResultsPane::EstimateColumn(const std::string& key) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i] == key) return 1 + 2 * static_cast<int>(i);
  return -1;
}
int ResultsPane::IntervalColumn(const std::string& key) const {
  const int column = EstimateColumn(key);
  // The missing case is tested first, because -1 + 1 would be 0, the analysis column.
  return column < 0 ? -1 : column + 1;
}
// Follows the last interval: with two parameters the error is column 5 and the points column 6.
int ResultsPane::ErrorColumn() const { return 1 + 2 * static_cast<int>(parameters_.size()); }
int ResultsPane::PointsColumn() const { return ErrorColumn() + 1; }

void ResultsPane::ShowSummary(const PaneSummary& summary, const std::string& reportPath) {
  table_->setRowCount(0);
  // A summary that names no parameters keeps the present headings, and parameters_ with them, so
  // the two still agree.
  if (!summary.parameters.empty()) {
    parameters_.clear();
    QStringList headers = {QStringLiteral("Analysis")};
    for (const PaneParameter& p : summary.parameters) {
      parameters_.push_back(p.key);
      headers << Text(p.text) << Text(p.text + " interval");
    }
    headers << QStringLiteral("Error") << QStringLiteral("Points");
    // The count goes first, since labels beyond the table's column count are ignored.
    table_->setColumnCount(static_cast<int>(headers.size()));
    table_->setHorizontalHeaderLabels(headers);
    IntervalHeaderFields();
  }
  const int columns = table_->columnCount();
  for (const AnalysisSummary* s : summary.rows) {
    // The table was emptied above and gains one row per summary row, so r is also the index into
    // summary.labels.
    const int r = table_->rowCount();
    const size_t row = static_cast<size_t>(r);
    table_->insertRow(r);
    const auto put = [&](int column, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      if (column != kAnalysis) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(r, column, item);
    };
    // Each number also at full precision, for the table taken away (window/TableCopy.h).
    const auto full = [&](int column, const QString& fields) {
      // Writes to an item that put has already made; for a cell without one it does nothing, so
      // put has to come first.
      if (QTableWidgetItem* item = table_->item(r, column)) item->setData(kFullText, fields);
    };
    // The labels may be fewer than the rows; a row beyond them falls back to the analysis's own
    // label.
    put(kAnalysis, Text(row < summary.labels.size() ? summary.labels[row] : s->info->label));
    table_->item(r, kAnalysis)->setToolTip(Text(s->info->name));
    if (!s->Succeeded() || s->estimates.empty()) {
      // A failed analysis says so across the number columns.
      auto* item = new QTableWidgetItem(Text(FailureText(*s)));
      item->setForeground(QColor(170, 20, 20));
      table_->setItem(r, 1, item);
      // The message spans the columns after the first, 6 of them in a table of 7, and the rest of
      // the row is skipped.
      table_->setSpan(r, 1, 1, columns - 1);
      continue;
    }
    // Cells are found by key, not by position, so an analysis that estimates fewer parameters
    // leaves the others' cells empty. Each key has to be among the summary's parameters, or there
    // is no column for it.
    for (const SummaryEstimate& e : s->estimates) {
      put(EstimateColumn(e.key), Text(EstimateText(e)));
      put(IntervalColumn(e.key), Text(IntervalText(e)));
      full(EstimateColumn(e.key), Text(CsvNumber(e.value)));
      const SummaryInterval* interval = e.Reported();
      const auto end = [](const SummaryEnd& x) { return x.open ? std::string() : CsvNumber(x.value); };
      // The tab is kept even when an end is missing, so the interval still fills two fields: low
      // 1.2 with an open high end gives "1.2" and an empty field, and no reported interval gives
      // two empty ones.
      full(IntervalColumn(e.key), interval == nullptr ? QStringLiteral("\t")
                                                      : Text(end(interval->low) + "\t" + end(interval->high)));
    }
    put(ErrorColumn(), Text(ErrorText(*s)));
    if (s->error) full(ErrorColumn(), Text(CsvNumber(*s->error)));
    put(PointsColumn(), s->points ? Points(*s->points) : QString());
    // A note on the analysis (the bootstrap's replicates, the fit's iterations) shows over its row.
    if (!s->note.empty())
      for (int column = 1; column < columns; ++column)
        if (QTableWidgetItem* item = table_->item(r, column)) item->setToolTip(Text(s->note));
  }
  QStringList lines;
  // For an unfinished run the outcome comes first and its warnings follow.
  if (!summary.finished)
    lines << QStringLiteral("The run did not finish:\n%1").arg(QString::fromStdString(summary.outcome));
  FitColumnsToWidth(*table_);
  // A run without results shows its messages alone, without an empty table.
  table_->setVisible(!summary.rows.empty());
  // The verdict says which fit stands; a run without the cooperative fit has none.
  if (!summary.agreement.empty())
    verdict_->setText(Text(summary.agreement));
  else
    verdict_->setText(summary.cooperativity
                          ? QStringLiteral("Test of cooperativity: %1.").arg(Text(summary.cooperativity->text))
                          : QString());
  verdict_->setVisible(summary.cooperativity.has_value() || !summary.agreement.empty());
  // The style is set for both outcomes, or the red of an unfinished run would stay on the next
  // finished one.
  warnings_->setStyleSheet(summary.finished ? QString() : QStringLiteral("QLabel { color: #a01010; }"));
  for (const std::string& warning : summary.warnings)
    lines << QStringLiteral("• %1").arg(QString::fromStdString(warning));
  if (summary.finished && summary.warnings.empty()) lines << QStringLiteral("No warnings.");
  warnings_->setText(lines.join(QLatin1Char('\n')));

  // The path is taken as bytes in the file system's encoding, hence decodeName and not the UTF-8
  // conversion used for the other texts.
  const QString path = QFile::decodeName(QByteArray::fromStdString(reportPath));
  reportPath_ = path;
  folder_ = QFileInfo(path).absolutePath();
  QFile file(path);
  // The outcome is tested before the file is opened, so an unfinished run never reaches the
  // reading branch.
  if (!summary.finished) {
    // What lies at the report's name is an earlier run's, kept whole: never shown as this run's.
    QString text = QStringLiteral("No report of this run: it did not finish, and nothing of it was saved.");
    if (QFileInfo::exists(path)) text += QStringLiteral("\nThe earlier report, %1, was kept.").arg(path);
    report_->setPlainText(text);
    openFolder_->setEnabled(QFileInfo(folder_).isDir());
  } else if (file.open(QIODevice::ReadOnly)) {
    // The report's lines end in CR LF and its text is single-byte; a global fit's file is UTF-8 (its σ).
    const QByteArray bytes = file.readAll();
    // UTF-8 is tried first because it can fail: a lone byte B1, the ± of Latin-1, is not valid
    // UTF-8. Latin-1 accepts any byte, so trying it first would never reveal a UTF-8 file. The
    // error flag means something only after the conversion to QString has run.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    text.remove(QLatin1Char('\r'));
    report_->setPlainText(text);
    openFolder_->setEnabled(true);
  } else {
    report_->setPlainText(QStringLiteral("No report: %1 cannot be read.").arg(path));
    // The folder can still be opened when the report cannot be read, provided it exists.
    openFolder_->setEnabled(QFileInfo(folder_).isDir());
  }
  // What is shown now belongs to the latest run, so the banner goes before listeners are told.
  MarkPrevious(false);
  emit summaryShown(summary.finished);
}

// The layout gives the button a parent in the results tab, so the pane owns it from here on.
void ResultsPane::AddResultsButton(QWidget* button) { resultsButtons_->addWidget(button); }

void ResultsPane::MarkPrevious(bool previous) { banner_->setVisible(previous); }

}  // namespace orvalen
