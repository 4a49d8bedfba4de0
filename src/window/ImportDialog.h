#pragma once
// The import dialog: a table saved by an instrument or a spreadsheet (.csv, .tsv, .txt) made into data
// files, one per titration, as orvalen-import makes them. It shows the table's first rows with the
// columns it takes marked, the form it found, the unit of each column and the files it will write;
// the user may choose other columns, a [DNA]_o value and the lattice unit, and each change plans the
// import again. A refusal shows in red and OK stays disabled; OK writes the files (asking before it
// replaces one with other contents) and the main window takes the first as its data file.
#include <QDialog>
#include <QString>
#include <optional>
#include <string>

#include "tables/DataImport.h"

class QComboBox;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTableWidget;
class QWidget;
class TForm1;

namespace orvalen {

class ImportDialog : public QDialog {
  Q_OBJECT

 public:
  // Reads the table at `tablePath` and plans its import with the columns guessed from their names.
  explicit ImportDialog(const QString& tablePath, QWidget* parent = nullptr);

  // The plan as the dialog's choices make it; empty while they are refused.
  const std::optional<ImportPlan>& Plan() const { return plan_; }
  // Why the choices are refused, as the dialog shows it; empty when they are not.
  QString Refusal() const { return refusal_; }
  // The data files written by OK, in the plan's order; empty before.
  const QStringList& Written() const { return written_; }

  static constexpr int kPreviewRows = 8;

  QLabel* FormatLabel;    // delimiter, decimal mark, byte-order mark, line ends
  QTableWidget* Preview;  // the first rows; the columns taken are marked in their headers
  QComboBox* BoundBox;
  QComboBox* FreeBox;
  QComboBox* DnaBox;      // a column, or the last entry: a value given below
  QLineEdit* DnaValue;
  QComboBox* DnaUnit;
  QComboBox* TitrationBox;  // first entry: none, the blocks between empty rows are the titrations
  QComboBox* UnitBox;       // the unit of columns whose names give none
  QComboBox* LatticeBox;
  QLabel* UnitsLabel;       // the unit each column is read in
  QTableWidget* Files;      // the titrations: name, pairs, lines, data file
  QLabel* ErrorLabel;
  QPushButton* OkButton;

 public slots:
  // Plans the import again with the choices now shown.
  void Replan();
  void accept() override;

 private:
  ImportRequest Request() const;
  void FillChoices();
  void ShowPlan();
  void Refuse(const QString& why);

  std::string tablePath_;
  std::string bytes_;
  bool readable_ = false;  // the file was read and is a table
  TableFormat format_;
  Table table_;
  std::optional<ImportPlan> plan_;
  QString refusal_;
  QStringList written_;
};

// The table a drop of `mime` names: one local .csv, .tsv or .txt file (any letter case); empty otherwise.
QString DroppedTable(const QMimeData* mime);

// Opens the import dialog on the table; once OK has written the files, `form` takes the first as its
// data file, as if chosen with "Data". True when files were written.
bool ImportTable(TForm1& form, const QString& tablePath);

// A drop of a table on the main window: taken, and the dialog opened once the drop is over.
bool TakeDroppedTable(TForm1& form, QDropEvent* event);

// The button "Import table…" on the fields of the main window: it asks for a table in a file dialog of
// its own (a child named "ImportFileDialog") and opens the import dialog on it.
QPushButton* AddImportButton(TForm1& form, QWidget* fields);

}  // namespace orvalen
