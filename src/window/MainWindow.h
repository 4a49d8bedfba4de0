#pragma once
// The main window: the data file, the upper extreme for n, the six menu commands, and after each run
// the orvalen-fit command line that repeats it, above an area kept for the run's results. A data file
// can also be named on the command line or dropped onto the window, and a table dropped or imported
// makes data files; the file dialog remembers its folders.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <array>
#include <optional>
#include <cstdint>
#include <string>

#include "service/RunSequence.h"
#include "window/MessageBoxSink.h"
#include "window/NumberField.h"
#include "window/RepeatCommand.h"
#include "service/Batch.h"
#include "platform/RunSettings.h"

Q_DECLARE_METATYPE(orvalen::RunFiles)
Q_DECLARE_METATYPE(orvalen::RunSettings)
Q_DECLARE_METATYPE(orvalen::RunReport)
Q_DECLARE_METATYPE(orvalen::RunRecord)

class QMimeData;
class TForm2;
class TForm3;
class TAboutBox;
namespace orvalen {
class GlobalFitWindow;
class RunOptionsStrip;
class RunStrip;
class WindowRun;
}

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // The window runs with `settings`, which the program owns and which outlives the window.
  explicit TForm1(orvalen::RunSettings& settings, QWidget* parent = nullptr);

  // The windows the menu commands show; the check boxes of `methods` select the methods of a run.
  void SetWindows(TForm2* methods, TAboutBox* about, TForm3* settingsWindow);
  // Where the run's messages and a handler's errors go; message boxes unless set.
  void setMessageSink(orvalen::MessageSink* sink);

  // The empty area below the fields, with a vertical layout, for what shows a run's results.
  QWidget* ResultsArea();

  // Takes `path` as the chosen data file, as "Data" does once the dialog is confirmed.
  void ChooseDataFile(const QString& path);
  // A data file named on the command line, taken as if confirmed in the dialog (made absolute).
  void ChooseDataFileFromArgument(const QString& argument);
  // The .dat file that a drop of `mime` would choose; empty when it holds anything else.
  static QString DroppedDataFile(const QMimeData* mime);
  // The file dialog of "Data": one filter "Data file" for .dat in any letter case, default extension DAT.
  static void ConfigureDataFileDialog(QFileDialog& dialog);
  static QString DataFileFilter();

  const orvalen::RunFiles& Files() const { return files_; }
  int32_t UpperExtreme() const { return upperExtreme_; }
  // True after a run once the file, the upper extreme, the methods or a setting differ from its own.
  bool ShowsPreviousRun() const { return previousRun_; }

  // Shows the upper-extreme field's message and puts 9 back when it does not hold a whole number.
  void SettleUpperExtreme();

  // The orvalen-fit the repeat line names: the one beside this program when there is one.
  static QString FitProgram();

  // What "Execute" would run on `dataFile` now, its fields settled first as Execute settles them; with
  // the settings, the texts of their fields and the message sink, for a run made elsewhere (a global fit).
  orvalen::BatchJob JobFor(const std::string& dataFile);
  orvalen::RunSettings& Settings() { return settings_; }
  orvalen::SettingTexts FieldTexts() const;
  orvalen::MessageSink& Sink() { return *sink_; }
  // Puts the line that repeats such a run on the repeat row; the inputs are then no longer compared
  // with those of the last Execute.
  void ShowOtherCommand(const std::string& command);

  // Where the file dialog keeps its last folder and its history.
  static QSettings DialogSettings();

  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  NumberField* Edit2;
  QMenuBar* MainMenu1;
  QAction* Datos1;
  QAction* Estimacion1;
  QAction* Ejecutar1;
  QAction* Settings1;
  QAction* Help1;
  QAction* Salir1;
  QFileDialog* OpenDialog1;
  QWidget* RepeatRow;      // shown after the first run
  QLabel* RepeatLabel;
  QLineEdit* CommandLine;  // the orvalen-fit command line that repeats the last run
  QPushButton* CopyButton;
  QPushButton* GlobalButton;  // opens the window of the global fit
  QPushButton* ImportButton;  // opens the import dialog on a table (window/ImportDialog.h)
  orvalen::GlobalFitWindow* GlobalWindow;
  orvalen::RunOptionsStrip* Options;  // the seed, the fit level and the error model of the next run
  orvalen::WindowRun* Runner;         // the run going on, off the window's thread
  orvalen::RunStrip* RunBusy;         // its step and Cancel, shown while it lasts

 signals:
  // After every run, whatever its outcome.
  void runFinished(const orvalen::RunFiles& files, const orvalen::RunSettings& settings,
                   const orvalen::RunReport& report);
  // After every run: the run and what it left, read back, with the settings it ran with.
  void runRecorded(const orvalen::RunRecord& record, const orvalen::RunSettings& settings);
  // The file or a setting changed after a run (true), or is back to that run's (false).
  void previousRunShown(bool previous);

 public slots:
  void Datos1Click();
  void Estimacion1Click();
  void Ejecutar1Click();
  void Settings1Click();
  void Help1Click();
  void Salir1Click();
  void Edit2Change();
  void CopyButtonClick();
  void GlobalButtonClick();
  // Compares the inputs now with those of the last run, and marks its results as the previous run's.
  void CheckInputs();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ShowRepeatCommand(const orvalen::RunRequest& request, const orvalen::RunReport& report);
  void RememberFolder(const QString& path);
  std::array<bool, 5> SelectedMethods() const;
  std::string SelectedFits() const;

  orvalen::RunSettings& settings_;
  orvalen::RunFiles files_;
  std::string dataFile_;  // the chosen path as the file system spells it
  int32_t upperExtreme_ = 0;
  // What the last run ran with, to tell when the window no longer shows its inputs.
  struct RunInputs {
    std::string dataFile;
    int32_t upperExtreme;
    std::array<bool, 5> methods;
    std::string fits;
    orvalen::RunSettings settings;
  };
  std::optional<RunInputs> lastRun_;
  bool previousRun_ = false;
  TForm2* form2_ = nullptr;
  TAboutBox* aboutBox_ = nullptr;
  TForm3* form3_ = nullptr;
  QWidget* fields_;
  QWidget* resultsArea_;
  orvalen::MessageBoxSink boxSink_;
  orvalen::MessageSink* sink_;
};
