#pragma once
// The window of the global fit: the titrations' data files (added from a file dialog of its own that
// takes several at once, removed one at a time), the model, which of its parameters every titration
// shares, the name of the fit's file, and Run. Run makes each file's own run as "Execute" would, with the
// main window's settings and message boxes, then the fit of all of them together; the main window shows
// its results and the line that repeats it.
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "window/GlobalFitRun.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class TForm1;

namespace orvalen {

class GlobalFitWindow : public QWidget {
  Q_OBJECT

 public:
  // A window of its own, beside `form`, whose fields, settings and message sink its runs take.
  explicit GlobalFitWindow(TForm1& form);

  // Adds the files to the list, as the file dialog does once confirmed; a file already listed is not
  // added again.
  void AddFiles(const QStringList& paths);
  // What the window holds now.
  GlobalChoice Choice() const;
  // The check box of a parameter of the chosen model, by its key; null for another.
  QCheckBox* ShareBox(const std::string& key) const;

  QListWidget* FileList;
  QPushButton* AddButton;
  QPushButton* RemoveButton;
  QComboBox* ModelBox;  // one entry per model of ModelChoices(), in its order
  QGroupBox* ShareGroup;
  QLineEdit* NameEdit;
  QPushButton* RunButton;
  QFileDialog* FilesDialog;

 signals:
  // After a global fit was made, whether or not it fitted: the runs, the fit and what the pane shows.
  void globalRecorded(const orvalen::GlobalOutcome& outcome);

 public slots:
  void AddButtonClick();
  void RemoveButtonClick();
  void RunButtonClick();

 private:
  // One box per parameter of the chosen model, each checked: all shared until the user says otherwise.
  void ShowShareBoxes();

  TForm1& form_;
  QHBoxLayout* shareRow_;
  std::vector<std::pair<std::string, QCheckBox*>> shareBoxes_;  // by parameter key, in the model's order
};

}  // namespace orvalen
