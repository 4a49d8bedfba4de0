/*
 * Builds the main window and carries out its menu commands. Choosing a file and editing the upper
 * extreme only update members; Ejecutar1Click gathers them into a request, adds the methods
 * selected in the methods window, and runs it with the settings object the window was given. After
 * the run it fills the row with the command that repeats it, then emits runFinished for whatever
 * shows the results. Handlers that parse, choose a file or run go through RunGuarded with the
 * current message sink.
 */
#include "app/windows/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/SettingsText.h"
#include "app/windows/AboutWindow.h"
#include "app/windows/MethodWindow.h"
#include "app/windows/RepeatCommand.h"
#include "app/windows/SettingsWindow.h"

namespace {

// A field whose text is not selected when it takes the focus from the keyboard.
class UnselectedLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    // The base handler has to come first: it is the one that selects the text on keyboard focus,
    // so deselecting earlier would have no effect.
    QLineEdit::focusInEvent(event);
    deselect();
  }
};

// The wait cursor for as long as a run lasts, also when it ends by an error.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // Override cursors form a stack, so each one set needs exactly one restore. A copy would restore
  // once more than was set.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

void ShowInFront(QWidget* window) {
  // The pointers stay null until SetWindows is called, and a menu command then does nothing.
  if (window == nullptr) return;
  window->show();
  // Showing a window that is already visible does not bring it forward, so it is also raised and
  // given the focus.
  window->raise();
  window->activateWindow();
}

constexpr int kFieldsHeight = 144;  // the fixed part of the window, below the menu: the two fields

}  // namespace

TForm1::TForm1(orvalen::RunSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), boxSink_(this), sink_(&boxSink_) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Orvalen"));

  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // Each command is an action placed straight in the menu bar, without a submenu, so one click on
  // its caption triggers the handler.
  const auto command = [this](const char* name, const char* caption, void (TForm1::*handler)()) {
    QAction* action = MainMenu1->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  Datos1 = command("Datos1", "Data", &TForm1::Datos1Click);
  Estimacion1 = command("Estimacion1", "Estimation", &TForm1::Estimacion1Click);
  Ejecutar1 = command("Ejecutar1", "Execute", &TForm1::Ejecutar1Click);
  Settings1 = command("Settings1", "Settings", &TForm1::Settings1Click);
  Help1 = command("Help1", "Help", &TForm1::Help1Click);
  Salir1 = command("Salir1", "Exit", &TForm1::Salir1Click);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(central);

  // The fields keep their places whatever the window's size; the window grows into the results area.
  auto* fields = new QWidget(central);
  fields->setObjectName(QStringLiteral("Fields"));
  fields->setFixedHeight(kFieldsHeight);
  fields->setMinimumWidth(435);
  column->addWidget(fields);

  // The widgets in this part have no layout and are placed by coordinates relative to it, so a
  // longer caption needs its width, and the places of its neighbours, changed by hand.
  Label1 = new QLabel(QStringLiteral("Data file:"), fields);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 72, 58, 16);
  Edit1 = new UnselectedLineEdit(fields);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(72, 72, 345, 16);
  Edit1->setReadOnly(true);
  Edit1->setFrame(false);
  Label2 = new QLabel(QStringLiteral("Upper extreme for the parameter n = "), fields);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(8, 120, 239, 16);
  // The 9 is set before textChanged is connected, so it does not reach upperExtreme_ here;
  // Ejecutar1Click reads the field again for that reason.
  Edit2 = new QLineEdit(QStringLiteral("9"), fields);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setGeometry(248, 120, 25, 16);
  Edit2->setFrame(false);
  connect(Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);
  setTabOrder(Edit1, Edit2);

  RepeatRow = new QWidget(central);
  RepeatRow->setObjectName(QStringLiteral("RepeatRow"));
  auto* row = new QHBoxLayout(RepeatRow);
  row->setContentsMargins(8, 4, 8, 4);
  auto* repeatLabel = new QLabel(QStringLiteral("Repeat in a shell:"), RepeatRow);
  CommandLine = new QLineEdit(RepeatRow);
  CommandLine->setObjectName(QStringLiteral("CommandLine"));
  CommandLine->setReadOnly(true);
  CopyButton = new QPushButton(QStringLiteral("Copy"), RepeatRow);
  CopyButton->setObjectName(QStringLiteral("CopyButton"));
  connect(CopyButton, &QPushButton::clicked, this, &TForm1::CopyButtonClick);
  row->addWidget(repeatLabel);
  row->addWidget(CommandLine, 1);
  row->addWidget(CopyButton);
  // A hidden widget takes no room in the layout, so the results area lies directly under the
  // fields until ShowRepeatCommand shows this row.
  RepeatRow->hide();
  column->addWidget(RepeatRow);

  resultsArea_ = new QWidget(central);
  resultsArea_->setObjectName(QStringLiteral("ResultsArea"));
  auto* results = new QVBoxLayout(resultsArea_);
  results->setContentsMargins(0, 0, 0, 0);
  // The stretch of 1 gives this area all the height that the fields and the repeat row leave over.
  column->addWidget(resultsArea_, 1);

  OpenDialog1 = new QFileDialog(this, QStringLiteral("Open data file"));
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  ConfigureDataFileDialog(*OpenDialog1);

  setMinimumSize(435, 299);
  setGeometry(207, 98, 435, 420);
}

// The pointers are only kept, not owned, and each may be null: the menu commands, the run and the
// repeat command all check before using them.
void TForm1::SetWindows(TForm2* methods, TAboutBox* about, TForm3* settingsWindow) {
  form2_ = methods;
  aboutBox_ = about;
  form3_ = settingsWindow;
}

// A null sink brings back the window's own message boxes, so sink_ is never null and the handlers
// use it without a check.
void TForm1::setMessageSink(orvalen::MessageSink* sink) { sink_ = sink != nullptr ? sink : &boxSink_; }

QWidget* TForm1::ResultsArea() { return resultsArea_; }

QString TForm1::DataFileFilter() {
  // A name filter matches by letter case on this system, so every spelling of .dat is listed.
  QStringList patterns;
  // The three bits of the mask choose the case of the three letters: 0 gives *.dat, 5 gives *.DaT
  // and 7 gives *.DAT.
  for (int mask = 0; mask < 8; ++mask) {
    QString pattern = QStringLiteral("*.");
    pattern += (mask & 4) ? QLatin1Char('D') : QLatin1Char('d');
    pattern += (mask & 2) ? QLatin1Char('A') : QLatin1Char('a');
    pattern += (mask & 1) ? QLatin1Char('T') : QLatin1Char('t');
    patterns << pattern;
  }
  return QStringLiteral("Data file (%1)").arg(patterns.join(QLatin1Char(' ')));
}

void TForm1::ConfigureDataFileDialog(QFileDialog& dialog) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(DataFileFilter());
  // The filter shows as "Data file", not as its eight patterns.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setDefaultSuffix(QStringLiteral("DAT"));
}

void TForm1::ChooseDataFile(const QString& path) {
  Edit1->setText(path);
  // With the cursor at the start, a path too long for the field shows its beginning, not its end.
  Edit1->setCursorPosition(0);
  // The path is read back from the field, so a run uses the text that is shown. files_ is derived
  // from dataFile_, and the two must change together: the run takes the first, the repeat command
  // both.
  dataFile_ = QFile::encodeName(Edit1->text()).toStdString();
  files_ = orvalen::SplitDataFileName(dataFile_);
}

void TForm1::Datos1Click() {
  orvalen::RunGuarded(*sink_, [this] {
    // Cancelling leaves the earlier choice in force.
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (!chosen.isEmpty()) ChooseDataFile(chosen.first());
  });
}

void TForm1::Estimacion1Click() { ShowInFront(form2_); }

void TForm1::Settings1Click() { ShowInFront(form3_); }

void TForm1::Help1Click() { ShowInFront(aboutBox_); }

void TForm1::Salir1Click() { close(); }

void TForm1::Edit2Change() {
  orvalen::RunGuarded(*sink_, [this] {
    // A refused text has already set upperExtreme_ to 0 at this point; the nested change below
    // stores the 9 before this call returns. A number outside 32 bits is clamped and brings no
    // message.
    if (orvalen::ReadUpperExtreme(Edit2->text().toStdString(), upperExtreme_)) {
      sink_->Show("Error:You have to enter a numeric value", "");
      // A change of the text itself, so this handler runs again and takes the 9.
      Edit2->setText(QStringLiteral("9"));
    }
  });
}

void TForm1::Ejecutar1Click() {
  orvalen::RunGuarded(*sink_, [this] {
    // Brings upperExtreme_ up to date even if the field was never edited and still shows its first
    // 9.
    orvalen::ReadUpperExtreme(Edit2->text().toStdString(), upperExtreme_);
    orvalen::RunRequest request;
    request.files = files_;
    request.upperExtreme = upperExtreme_;
    // Without a methods window the request keeps the methods it was constructed with.
    if (form2_ != nullptr) request.methods = form2_->SelectedMethods();
    orvalen::RunReport report;
    {
      // The inner block ends the wait cursor before the repeat row is shown and the receivers of
      // runFinished do their work.
      const WaitCursor wait;
      report = orvalen::RunSequence(request, settings_, *sink_);
    }
    ShowRepeatCommand(request, report);
    emit runFinished(files_, settings_, report);
  });
}

void TForm1::ShowRepeatCommand(const orvalen::RunRequest& request, const orvalen::RunReport& report) {
  const orvalen::SettingTexts texts = form3_ != nullptr ? form3_->FieldTexts() : orvalen::SettingTexts{};
  // orvalen-fit takes only a .dat path; for any other (none chosen, or a name typed into the dialog
  // without that extension) the file the run read is named instead: the same folder and base name.
  const QString chosen = Edit1->text();
  const bool datPath = !dataFile_.empty() && chosen.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive);
  const std::string dataFile = datPath ? dataFile_ : request.files.Path(".dat");
  // The command gets the field texts as well as the settings, and the seed the run reports having
  // used.
  const std::string command = orvalen::RepeatCommand(dataFile, request, settings_, texts, report.seedUsed);
  // The command is a string of bytes holding a path in the file system's encoding, so it is
  // decoded with the counterpart of the encodeName used in ChooseDataFile.
  CommandLine->setText(QFile::decodeName(QByteArray::fromStdString(command)));
  CommandLine->setCursorPosition(0);
  RepeatRow->show();
}

void TForm1::CopyButtonClick() { QGuiApplication::clipboard()->setText(CommandLine->text()); }
