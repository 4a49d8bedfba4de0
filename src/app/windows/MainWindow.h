#pragma once
// The main window: the data file, the upper extreme for n, the six menu commands, and after each run
// the orvalen-fit command line that repeats it, above an area kept for the run's results.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <cstdint>
#include <string>

#include "app/RunSequence.h"
#include "app/windows/MessageBoxSink.h"
#include "platform/RunSettings.h"

Q_DECLARE_METATYPE(orvalen::RunFiles)
Q_DECLARE_METATYPE(orvalen::RunSettings)
Q_DECLARE_METATYPE(orvalen::RunReport)

class TForm2;
class TForm3;
class TAboutBox;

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
  // The file dialog of "Data": one filter "Data file" for .dat in any letter case, default extension DAT.
  static void ConfigureDataFileDialog(QFileDialog& dialog);
  static QString DataFileFilter();

  const orvalen::RunFiles& Files() const { return files_; }
  int32_t UpperExtreme() const { return upperExtreme_; }

  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QMenuBar* MainMenu1;
  QAction* Datos1;
  QAction* Estimacion1;
  QAction* Ejecutar1;
  QAction* Settings1;
  QAction* Help1;
  QAction* Salir1;
  QFileDialog* OpenDialog1;
  QWidget* RepeatRow;      // shown after the first run
  QLineEdit* CommandLine;  // the orvalen-fit command line that repeats the last run
  QPushButton* CopyButton;

 signals:
  // After every run, whatever its outcome.
  void runFinished(const orvalen::RunFiles& files, const orvalen::RunSettings& settings,
                   const orvalen::RunReport& report);

 public slots:
  void Datos1Click();
  void Estimacion1Click();
  void Ejecutar1Click();
  void Settings1Click();
  void Help1Click();
  void Salir1Click();
  void Edit2Change();
  void CopyButtonClick();

 private:
  void ShowRepeatCommand(const orvalen::RunRequest& request, const orvalen::RunReport& report);

  orvalen::RunSettings& settings_;
  orvalen::RunFiles files_;
  std::string dataFile_;  // the chosen path as the file system spells it
  int32_t upperExtreme_ = 0;
  TForm2* form2_ = nullptr;
  TAboutBox* aboutBox_ = nullptr;
  TForm3* form3_ = nullptr;
  QWidget* resultsArea_;
  orvalen::MessageBoxSink boxSink_;
  orvalen::MessageSink* sink_;
};
