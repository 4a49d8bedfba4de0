#include "window/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "grid/settings/SettingsText.h"
#include "service/Registry.h"
#include "window/AboutWindow.h"
#include "window/GlobalFitWindow.h"
#include "window/ImportDialog.h"
#include "window/MethodWindow.h"
#include "window/RepeatCommand.h"
#include "window/RunOptions.h"
#include "window/RunOutcome.h"
#include "window/SettingsWindow.h"
#include "window/WindowRun.h"

namespace {

// A field whose text is not selected when it takes the focus from the keyboard.
class UnselectedLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    deselect();
  }
};

void ShowInFront(QWidget* window) {
  if (window == nullptr) return;
  window->show();
  window->raise();
  window->activateWindow();
}

constexpr int kFieldsHeight = 144;  // the fixed part of the window, below the menu: the two fields

// A window that opens from the menu stands beside the main window, on its right where the screen has
// room and otherwise on its left, so that it never covers the menu.
void PlaceBeside(QWidget* window, const QWidget* main) {
  if (window == nullptr || window->isVisible()) return;
  const QRect frame = main->frameGeometry();
  const QScreen* screen = main->screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
  const int width = window->frameGeometry().width();
  int x = frame.right() + 8;
  int y = frame.top();
  if (room.isValid() && x + width > room.right()) {
    if (frame.left() - 8 - width >= room.left()) {
      x = frame.left() - 8 - width;
    } else {
      // No room on either side: over the main window's right part, below its menu and fields.
      x = std::max(room.left(), room.right() - width);
      y = main->mapToGlobal(QPoint(0, 0)).y() + kFieldsHeight / 2;
    }
  }
  window->move(x, y);
}

constexpr int kRecentFolders = 8;  // folders the file dialog offers in its history

}  // namespace

TForm1::TForm1(orvalen::RunSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), boxSink_(this), sink_(&boxSink_) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Orvalen"));

  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  const auto command = [this](const char* name, const char* caption, void (TForm1::*handler)()) {
    QAction* action = MainMenu1->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  Datos1 = command("Datos1", "&Data", &TForm1::Datos1Click);
  Estimacion1 = command("Estimacion1", "&Estimation", &TForm1::Estimacion1Click);
  Ejecutar1 = command("Ejecutar1", "E&xecute", &TForm1::Ejecutar1Click);
  Settings1 = command("Settings1", "&Settings", &TForm1::Settings1Click);
  Help1 = command("Help1", "&Help", &TForm1::Help1Click);
  Salir1 = command("Salir1", "Ex&it", &TForm1::Salir1Click);
  Ejecutar1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)});
  Ejecutar1->setShortcutContext(Qt::WindowShortcut);
  addAction(Ejecutar1);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(central);

  // The fields keep their places whatever the window's size; the window grows into the results area.
  auto* fields = new QWidget(central);
  fields_ = fields;
  fields->setObjectName(QStringLiteral("Fields"));
  fields->setFixedHeight(kFieldsHeight);
  fields->setMinimumWidth(435);
  column->addWidget(fields);

  Label1 = new QLabel(QStringLiteral("Data file:"), fields);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 72, 58, 16);
  Edit1 = new UnselectedLineEdit(fields);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(72, 72, 345, 16);
  Edit1->setReadOnly(true);
  Edit1->setFrame(false);
  // Drawn without a frame, the fields show one while they have the focus.
  Edit1->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid transparent; background: palette(base); }"
                                      "QLineEdit:focus { border: 1px solid palette(highlight); }"));
  Label2 = new QLabel(QStringLiteral("Upper extreme for the parameter n = "), fields);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(8, 120, 239, 16);
  Edit2 = new NumberField(QStringLiteral("9"), fields);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setGeometry(248, 120, 25, 16);
  Edit2->setFrame(false);
  Edit2->ShowFrameOnFocusOnly();
  connect(Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);
  connect(Edit2, &NumberField::left, this, &TForm1::SettleUpperExtreme);
  setTabOrder(Edit1, Edit2);
  // The global fit has a window of its own, opened from the right end of the upper extreme's row.
  GlobalButton = new QPushButton(QStringLiteral("Global fit…"), fields);
  GlobalButton->setObjectName(QStringLiteral("GlobalButton"));
  GlobalButton->setToolTip(QStringLiteral("Fit several titrations together, sharing parameters"));
  GlobalButton->setGeometry(435 - 8 - 110, 114, 110, 28);
  connect(GlobalButton, &QPushButton::clicked, this, &TForm1::GlobalButtonClick);
  GlobalWindow = new orvalen::GlobalFitWindow(*this);
  ImportButton = orvalen::AddImportButton(*this, fields);  // above the global fit's, in the band

  RepeatRow = new QWidget(central);
  RepeatRow->setObjectName(QStringLiteral("RepeatRow"));
  auto* row = new QHBoxLayout(RepeatRow);
  row->setContentsMargins(8, 4, 8, 4);
  RepeatLabel = new QLabel(QStringLiteral("Repeat in a shell:"), RepeatRow);
  RepeatLabel->setObjectName(QStringLiteral("RepeatLabel"));
  auto* repeatLabel = RepeatLabel;
  CommandLine = new QLineEdit(RepeatRow);
  CommandLine->setObjectName(QStringLiteral("CommandLine"));
  CommandLine->setReadOnly(true);
  CopyButton = new QPushButton(QStringLiteral("Copy"), RepeatRow);
  CopyButton->setObjectName(QStringLiteral("CopyButton"));
  connect(CopyButton, &QPushButton::clicked, this, &TForm1::CopyButtonClick);
  row->addWidget(repeatLabel);
  row->addWidget(CommandLine, 1);
  row->addWidget(CopyButton);
  RepeatRow->hide();
  column->addWidget(RepeatRow);

  resultsArea_ = new QWidget(central);
  resultsArea_->setObjectName(QStringLiteral("ResultsArea"));
  auto* results = new QVBoxLayout(resultsArea_);
  results->setContentsMargins(0, 0, 0, 0);
  column->addWidget(resultsArea_, 1);
  Options = new orvalen::RunOptionsStrip(resultsArea_);
  Runner = new orvalen::WindowRun(this);
  RunBusy = new orvalen::RunStrip(*Runner, resultsArea_);
  results->addWidget(Options);
  orvalen::FollowRuns(*this);

  OpenDialog1 = new QFileDialog(this, QStringLiteral("Open data file"));
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  ConfigureDataFileDialog(*OpenDialog1);

  setAcceptDrops(true);
  setMinimumSize(435, 299);
  setGeometry(207, 98, 435, 420);
}

void TForm1::SetWindows(TForm2* methods, TAboutBox* about, TForm3* settingsWindow) {
  form2_ = methods;
  aboutBox_ = about;
  form3_ = settingsWindow;
  orvalen::AdoptWindows(*this, {methods, about, settingsWindow});
  if (form2_ != nullptr)
    for (QCheckBox* box : form2_->findChildren<QCheckBox*>()) connect(box, &QCheckBox::toggled, this, &TForm1::CheckInputs);
  if (form3_ != nullptr) connect(form3_, &TForm3::settingsChanged, this, &TForm1::CheckInputs);
}

void TForm1::setMessageSink(orvalen::MessageSink* sink) { sink_ = sink != nullptr ? sink : &boxSink_; }

QWidget* TForm1::ResultsArea() { return resultsArea_; }

QString TForm1::DataFileFilter() {
  // A name filter matches by letter case on this system, so every spelling of .dat is listed.
  QStringList patterns;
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
  // A path longer than the field shows its end, with the file name; the tooltip shows it whole.
  Edit1->setCursorPosition(static_cast<int>(path.size()));
  Edit1->setToolTip(path);
  dataFile_ = QFile::encodeName(Edit1->text()).toStdString();
  files_ = orvalen::SplitDataFileName(dataFile_);
  CheckInputs();
}

void TForm1::ChooseDataFileFromArgument(const QString& argument) {
  ChooseDataFile(QFileInfo(argument).absoluteFilePath());
  RememberFolder(Edit1->text());
}

QString TForm1::DroppedDataFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().first();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  if (!path.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive) || !QFileInfo(path).isFile()) return {};
  return path;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!DroppedDataFile(mime).isEmpty() || !orvalen::DroppedTable(mime).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = DroppedDataFile(event->mimeData());
  if (path.isEmpty() && orvalen::TakeDroppedTable(*this, event)) return;  // a table, for the import dialog
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  ChooseDataFile(path);
  RememberFolder(path);
}

QSettings TForm1::DialogSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("orvalen"),
                   QStringLiteral("orvalen"));
}

void TForm1::RememberFolder(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  QSettings store = DialogSettings();
  QStringList recent = store.value(QStringLiteral("recentFolders")).toStringList();
  recent.removeAll(folder);
  recent.prepend(folder);
  while (recent.size() > kRecentFolders) recent.removeLast();
  store.setValue(QStringLiteral("lastFolder"), folder);
  store.setValue(QStringLiteral("recentFolders"), recent);
}

void TForm1::Datos1Click() {
  orvalen::RunGuarded(*sink_, [this] {
    const QSettings store = DialogSettings();
    const QString last = store.value(QStringLiteral("lastFolder")).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) OpenDialog1->setDirectory(last);
    QStringList recent;
    for (const QString& folder : store.value(QStringLiteral("recentFolders")).toStringList())
      if (QFileInfo(folder).isDir()) recent << folder;
    OpenDialog1->setHistory(recent);
    const int answer = OpenDialog1->exec();
    // The name field's completion list can outlive the dialog when Return confirms a typed name; left
    // open, it would swallow the next click on the window (the next Execute would do nothing).
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (answer != QDialog::Accepted) return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty()) return;
    ChooseDataFile(chosen.first());
    RememberFolder(chosen.first());
  });
}

void TForm1::Estimacion1Click() {
  PlaceBeside(form2_, this);
  ShowInFront(form2_);
}

void TForm1::Settings1Click() {
  PlaceBeside(form3_, this);
  ShowInFront(form3_);
}

void TForm1::Help1Click() { ShowInFront(aboutBox_); }

void TForm1::GlobalButtonClick() {
  PlaceBeside(GlobalWindow, this);
  ShowInFront(GlobalWindow);
}

void TForm1::Salir1Click() { close(); }

void TForm1::Edit2Change() {
  orvalen::RunGuarded(*sink_, [this] {
    // A whole number is taken at once; any other text waits, marked, until the field is left.
    const std::string text = Edit2->text().toStdString();
    const std::string problem = orvalen::UpperExtremeProblem(text);
    Edit2->Mark(QString::fromStdString(problem));
    if (problem.empty()) {
      orvalen::ReadUpperExtreme(text, upperExtreme_);
      CheckInputs();
    }
  });
}

void TForm1::SettleUpperExtreme() {
  orvalen::RunGuarded(*sink_, [this] {
    if (!orvalen::ReadUpperExtreme(Edit2->text().toStdString(), upperExtreme_)) return;
    sink_->Show("Error:You have to enter a numeric value", "");
    // A change of the text itself, so the change handler runs again and takes the 9.
    Edit2->setText(QStringLiteral("9"));
  });
}

std::array<bool, 5> TForm1::SelectedMethods() const {
  return form2_ != nullptr ? form2_->SelectedMethods() : std::array<bool, 5>{true, true, true, true, true};
}

std::string TForm1::SelectedFits() const {
  if (form2_ != nullptr) return form2_->SelectedFits();
  // Without the method window every fit is selected, as every box starts checked.
  std::string digits;
  for (const orvalen::Analysis& a : orvalen::Analyses())
    if (a.info.kind == orvalen::AnalysisKind::Fit) digits += a.info.digit;
  return digits;
}

void TForm1::CheckInputs() {
  if (!lastRun_) return;
  const RunInputs& run = *lastRun_;
  const orvalen::RunSettings& s = settings_;
  const orvalen::RunSettings& r = run.settings;
  const bool sameSettings =
      s.Digits == r.Digits && s.TabularLength == r.TabularLength && s.Tolerance == r.Tolerance &&
      s.TPearsonR2.ToExtended() == r.TPearsonR2.ToExtended() &&
      s.TIntercept.ToExtended() == r.TIntercept.ToExtended() && s.TSlope.ToExtended() == r.TSlope.ToExtended() &&
      s.TBootstrap.ToExtended() == r.TBootstrap.ToExtended() && s.UnitPartitions == r.UnitPartitions &&
      s.PartitionStep == r.PartitionStep && s.BootstrapReplications == r.BootstrapReplications;
  const bool previous = !(sameSettings && run.dataFile == dataFile_ && run.upperExtreme == upperExtreme_ &&
                          run.methods == SelectedMethods() && run.fits == SelectedFits() && Options->AsLastTaken());
  if (previous == previousRun_) return;
  previousRun_ = previous;
  RepeatLabel->setText(previous ? QStringLiteral("Previous run, repeat in a shell:")
                                : QStringLiteral("Repeat in a shell:"));
  emit previousRunShown(previous);
}

orvalen::BatchJob TForm1::JobFor(const std::string& dataFile) {
  // A field still holding a text that is not a number is dealt with first, as leaving it would.
  SettleUpperExtreme();
  if (form3_ != nullptr) form3_->SettleFields();
  orvalen::ReadUpperExtreme(Edit2->text().toStdString(), upperExtreme_);
  orvalen::BatchJob job;
  job.dataFile = dataFile;
  job.request.files = orvalen::SplitDataFileName(dataFile);
  job.request.upperExtreme = upperExtreme_;
  job.request.methods = SelectedMethods();
  job.request.fits = SelectedFits();
  return job;
}

void TForm1::Ejecutar1Click() {
  if (Runner->Running()) return;
  orvalen::RunGuarded(*sink_, [this] {
    orvalen::BatchJob job = JobFor(dataFile_);
    job.request.files = files_;
    job.request.dataFileChosen = !dataFile_.empty();
    std::string refusal;
    if (!Options->Apply(job.request, refusal)) return sink_->Show(refusal, "");
    const orvalen::RunRecord record = Runner->Run(job, settings_, *sink_);
    lastRun_ = RunInputs{dataFile_, upperExtreme_, job.request.methods, job.request.fits, settings_};
    previousRun_ = true;  // so that the check below shows the line as this run's
    ShowRepeatCommand(job.request, record.report);
    CheckInputs();
    emit runFinished(files_, settings_, record.report);
    emit runRecorded(record, settings_);
  });
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The path field reaches the window's right edge, and so does the global fit's button.
  Edit1->setFixedWidth(std::max(345, event->size().width() - Edit1->x() - 8));
  GlobalButton->move(Edit1->x() + Edit1->width() - GlobalButton->width(), GlobalButton->y());
  ImportButton->move(GlobalButton->x(), ImportButton->y());
}

QString TForm1::FitProgram() {
  // Installed, the two programs share a folder; in a build, they are made side by side.
  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvalen-fit"));
  const QFileInfo info(beside);
  return info.isFile() && info.isExecutable() ? beside : QStringLiteral("orvalen-fit");
}

orvalen::SettingTexts TForm1::FieldTexts() const {
  return form3_ != nullptr ? form3_->FieldTexts() : orvalen::SettingTexts{};
}

void TForm1::ShowOtherCommand(const std::string& command) {
  CommandLine->setText(QFile::decodeName(QByteArray::fromStdString(command)));
  CommandLine->setCursorPosition(0);
  RepeatRow->show();
  lastRun_.reset();
  RepeatLabel->setText(QStringLiteral("Repeat in a shell:"));
  if (previousRun_) {
    previousRun_ = false;
    emit previousRunShown(false);
  }
}

void TForm1::ShowRepeatCommand(const orvalen::RunRequest& request, const orvalen::RunReport& report) {
  const orvalen::SettingTexts texts = FieldTexts();
  // orvalen-fit takes only a .dat path; for any other (none chosen, or a name typed into the dialog
  // without that extension) the file the run read is named instead: the same folder and base name.
  const QString chosen = Edit1->text();
  const bool datPath = !dataFile_.empty() && chosen.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive);
  const std::string dataFile = datPath ? dataFile_ : request.files.Path(".dat");
  const std::string program = QFile::encodeName(FitProgram()).toStdString();
  const std::string command =
      orvalen::RepeatCommand(dataFile, request, settings_, texts, report.seedUsed, program);
  CommandLine->setText(QFile::decodeName(QByteArray::fromStdString(command)));
  CommandLine->setCursorPosition(0);
  RepeatRow->show();
}

void TForm1::CopyButtonClick() { QGuiApplication::clipboard()->setText(CommandLine->text()); }
