#pragma once
// The results pane beside the figures: a table with one row per analysis of the
// last run (n, K, their intervals, the error measure and the points used, or
// why an analysis gave nothing), the verdict of the test of cooperativity and the run's warnings below
// it, and a second tab
// with the report text and a button that opens its folder.
#include <QWidget>
#include <string>
#include <vector>

#include "window/PaneSummary.h"

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace orvalen {

class ResultsPane : public QWidget {
  Q_OBJECT

 public:
  explicit ResultsPane(QWidget* parent = nullptr);

  // Shows a run: its summary in the table, and the report file `reportPath` in
  // the report tab.
  void ShowSummary(const PaneSummary& summary, const std::string& reportPath);
  // Marks what is shown as the previous run's, or takes the mark away.
  void MarkPrevious(bool previous);

  // The table's columns: the analysis, then each parameter the run's analyses estimate (its estimate and
  // its interval, in the order the analyses list them), the error measure and the points used. -1 for a
  // parameter the run does not estimate.
  static constexpr int kAnalysis = 0;
  int EstimateColumn(const std::string& key) const;
  int IntervalColumn(const std::string& key) const;
  int ErrorColumn() const;
  int PointsColumn() const;

  QTableWidget* Table() const { return table_; }
  QLabel* Warnings() const { return warnings_; }
  // The verdict on cooperativity; hidden when the run made no cooperative fit.
  QLabel* Verdict() const { return verdict_; }
  QLabel* Banner() const { return banner_; }
  QPlainTextEdit* Report() const { return report_; }
  QPushButton* OpenFolderButton() const { return openFolder_; }
  QTabWidget* Tabs() const { return tabs_; }
  // The report file of the run shown; empty before the first.
  QString ReportPath() const { return reportPath_; }
  // Puts a button on the row under the results' warnings.
  void AddResultsButton(QWidget* button);

 signals:
  // A run's summary is shown; `finished`: the run reached its end.
  void summaryShown(bool finished);

 private:
  // The interval columns' headers as the table taken away names their two ends ("n low", "n high").
  void IntervalHeaderFields();

  QLabel* banner_;
  QTabWidget* tabs_;
  QTableWidget* table_;
  QLabel* verdict_;
  QLabel* warnings_;
  QPlainTextEdit* report_;
  QPushButton* openFolder_;
  QString folder_;
  QString reportPath_;
  QHBoxLayout* resultsButtons_;
  std::vector<std::string> parameters_;  // the keys of the parameter columns, in their order
};

}  // namespace orvalen
