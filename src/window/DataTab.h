#pragma once
// The Data tab of the results pane: every pair of the last run as read, numbered from 1 as in the
// report's table, with ν and ν/L as the run converted them and a mark for each analysis that used the
// pair; a box per pair to leave it out, and a button that writes the data file without the marked pairs
// beside the original (service/LeaveOut.h) and runs it as "Execute" runs a chosen file. Space marks or
// clears the selected rows' pairs.
#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "grid/data/DataSetup.h"
#include "results/RunRecord.h"

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;
class TForm1;

namespace orvalen {

class ResultsPane;

class DataTab : public QWidget {
  Q_OBJECT

 public:
  explicit DataTab(QWidget* parent = nullptr);

  // Shows the pairs of a run, or says why there are none. `settings` are those the run was made with.
  void ShowRun(const RunRecord& record, const RunSettings& settings);
  // Shows no pairs, and why.
  void ShowNothing(const QString& why);
  // The command that runs the file made; while it is disabled (a run is under way) nothing is made.
  void FollowRunCommand(QAction* execute);

  // The columns: the pair's number with its box, [E]_b and [E]_f as read, ν and ν/L, then one per
  // analysis with a result.
  static constexpr int kPair = 0, kBound = 1, kFree = 2, kNu = 3, kNuOverL = 4, kFirstAnalysis = 5;

  // The marked pairs, numbered from 1, in order.
  std::vector<std::size_t> MarkedPairs() const;

  QTableWidget* Table() const { return table_; }
  QLabel* Note() const { return note_; }
  QLabel* Outcome() const { return outcome_; }
  QPushButton* FitButton() const { return fit_; }

 signals:
  // The data file without the marked pairs is there (written now, or found with the same contents).
  void dataFileMade(const QString& path);

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void MarkingChanged();
  void FitWithoutMarked();
  void SayOutcome(const QString& text, bool refused);

  QLabel* note_;
  QTableWidget* table_;
  QPushButton* fit_;
  QLabel* outcome_;
  QAction* execute_ = nullptr;
  std::string original_;            // the data file of the run shown
  std::optional<DataSet> asRead_;   // its pairs as the run read them
  QString made_;                    // the file last made, and what the tab says of it once it has run
  QString madeText_;
};

// Adds the Data tab to the pane: every run of `form` shows in it, a global fit clears it, and a file it
// makes becomes the chosen data file and is run as "Execute" runs it.
DataTab* AttachDataTab(TForm1& form, ResultsPane& pane);

}  // namespace orvalen
