#include "window/ResultsPane.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "figures/ResultPlots.h"

namespace orvalen {
namespace {

QString Interval(const std::optional<std::pair<Extended, Extended>>& interval, QString (*text)(Extended)) {
  if (!interval) return {};
  return QStringLiteral("%1–%2").arg(text(interval->first), text(interval->second));
}

QString Points(Extended x) { return QString::number(static_cast<long long>(x)); }

}  // namespace

ResultsPane::ResultsPane(QWidget* parent)
    : QWidget(parent),
      banner_(new QLabel(this)),
      tabs_(new QTabWidget(this)),
      table_(new QTableWidget(0, kColumns)),
      warnings_(new QLabel),
      report_(new QPlainTextEdit),
      openFolder_(new QPushButton(QStringLiteral("Open folder"))) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 0, 4, 4);
  banner_->setObjectName(QStringLiteral("PreviousRunBanner"));
  banner_->setWordWrap(true);
  banner_->setStyleSheet(
      QStringLiteral("QLabel { background: #fff3c4; border: "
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
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(false);
  resultsColumn->addWidget(table_, 1);
  warnings_->setObjectName(QStringLiteral("ResultsWarnings"));
  warnings_->setWordWrap(true);
  warnings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  warnings_->setText(QStringLiteral("The results of a run appear here after \"Execute\"."));
  resultsColumn->addWidget(warnings_);
  tabs_->addTab(results, QStringLiteral("Results"));

  auto* report = new QWidget;
  auto* reportColumn = new QVBoxLayout(report);
  report_->setObjectName(QStringLiteral("ReportText"));
  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  reportColumn->addWidget(report_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  openFolder_->setObjectName(QStringLiteral("OpenFolderButton"));
  openFolder_->setEnabled(false);
  buttons->addWidget(openFolder_);
  reportColumn->addLayout(buttons);
  tabs_->addTab(report, QStringLiteral("Report"));
  connect(openFolder_, &QPushButton::clicked, this,
          [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder_)); });
}

void ResultsPane::ShowSummary(const RunSummary& summary, const std::string& reportPath) {
  table_->setRowCount(0);
  for (const AnalysisRow& row : summary.rows) {
    const int r = table_->rowCount();
    table_->insertRow(r);
    const auto put = [&](int column, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      if (column != kAnalysis) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(r, column, item);
    };
    put(kAnalysis, QString::fromStdString(row.label));
    table_->item(r, kAnalysis)->setToolTip(QString::fromStdString(row.name));
    if (!row.succeeded) {
      // A failed analysis says so across the number columns.
      auto* item = new QTableWidgetItem(QString::fromStdString(row.status));
      item->setForeground(QColor(170, 20, 20));
      table_->setItem(r, kN, item);
      table_->setSpan(r, kN, 1, kColumns - kN);
      continue;
    }
    put(kN, NumberOfN(row.n));
    put(kNInterval, Interval(row.nInterval, NumberOfN));
    put(kK, NumberOfK(row.K));
    put(kKInterval, Interval(row.KInterval, NumberOfK));
    put(kError,
        row.error ? QStringLiteral("%1 %2").arg(QString::fromStdString(row.errorName), NumberOfN(*row.error))
                  : QString());
    put(kPoints, row.pointsUsed ? Points(*row.pointsUsed) : QString());
    // A note on the analysis (the bootstrap's replicates) shows over its row.
    if (!row.status.empty())
      for (int column = kN; column < kColumns; ++column)
        if (QTableWidgetItem* item = table_->item(r, column))
          item->setToolTip(QString::fromStdString(row.status));
  }
  QStringList lines;
  if (!summary.finished)
    lines << QStringLiteral("The run did not finish:\n%1").arg(QString::fromStdString(summary.outcome));
  // A run without results shows its messages alone, without an empty table.
  table_->setVisible(!summary.rows.empty());
  warnings_->setStyleSheet(summary.finished ? QString() : QStringLiteral("QLabel { color: #a01010; }"));
  for (const std::string& warning : summary.warnings)
    lines << QStringLiteral("• %1").arg(QString::fromStdString(warning));
  if (summary.finished && summary.warnings.empty()) lines << QStringLiteral("No warnings.");
  warnings_->setText(lines.join(QLatin1Char('\n')));

  const QString path = QFile::decodeName(QByteArray::fromStdString(reportPath));
  folder_ = QFileInfo(path).absolutePath();
  QFile file(path);
  if (!summary.finished) {
    // What lies at the report's name is an earlier run's, kept whole: never shown as this run's.
    QString text = QStringLiteral("No report of this run: it did not finish, and nothing of it was saved.");
    if (QFileInfo::exists(path)) text += QStringLiteral("\nThe earlier report, %1, was kept.").arg(path);
    report_->setPlainText(text);
    openFolder_->setEnabled(QFileInfo(folder_).isDir());
  } else if (file.open(QIODevice::ReadOnly)) {
    // The report's lines end in CR LF and its text is single-byte.
    QString text = QString::fromLatin1(file.readAll());
    text.remove(QLatin1Char('\r'));
    report_->setPlainText(text);
    openFolder_->setEnabled(true);
  } else {
    report_->setPlainText(QStringLiteral("No report: %1 cannot be read.").arg(path));
    openFolder_->setEnabled(QFileInfo(folder_).isDir());
  }
  MarkPrevious(false);
}

void ResultsPane::MarkPrevious(bool previous) { banner_->setVisible(previous); }

}  // namespace orvalen
