/*
 * Lets the user gather data files, pick a model and its shared parameters, and start a global fit.
 * The widgets themselves hold the state: Choice reads them into a GlobalChoice, and the share
 * boxes are rebuilt when the model changes. Run checks that choice, applies the main window's run
 * options, hands the work to the main window's runner and then publishes the result through the
 * repeat command, the globalRecorded signal and the message sink. The Close button only hides the
 * window, so its list and choices are still there when it is shown again.
 */
#include "window/GlobalFitWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/FileError.h"
#include "window/MainWindow.h"
#include "window/RepeatCommand.h"
#include "window/RunOptions.h"
#include "window/WindowRun.h"

namespace orvalen {
namespace {

// The data file's path as the file system spells it, kept with its list entry.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

// Qt::Window makes this a top-level window although `form` is its parent, so it is destroyed with
// the form. Most widgets below are made without a parent; Qt gives them one when their layout
// becomes part of `column`, and that parent then owns them.
GlobalFitWindow::GlobalFitWindow(TForm1& form) : QWidget(&form, Qt::Window), form_(form) {
  setObjectName(QStringLiteral("GlobalFitWindow"));
  setWindowTitle(QStringLiteral("Global fit"));
  auto* column = new QVBoxLayout(this);

  auto* filesLabel = new QLabel(QStringLiteral("Titrations: their data files, each run as \"Execute\" runs it, "
                                               "all in one concentration unit"));
  filesLabel->setWordWrap(true);
  column->addWidget(filesLabel);
  auto* filesRow = new QHBoxLayout;
  FileList = new QListWidget;
  FileList->setObjectName(QStringLiteral("GlobalFiles"));
  FileList->setSelectionMode(QAbstractItemView::SingleSelection);
  filesRow->addWidget(FileList, 1);
  auto* fileButtons = new QVBoxLayout;
  AddButton = new QPushButton(QStringLiteral("Add…"));
  AddButton->setObjectName(QStringLiteral("GlobalAdd"));
  RemoveButton = new QPushButton(QStringLiteral("Remove"));
  RemoveButton->setObjectName(QStringLiteral("GlobalRemove"));
  // Nothing is selected yet; the currentRowChanged connection below switches the button on and off
  // from here.
  RemoveButton->setEnabled(false);
  fileButtons->addWidget(AddButton);
  fileButtons->addWidget(RemoveButton);
  fileButtons->addStretch(1);
  filesRow->addLayout(fileButtons);
  column->addLayout(filesRow, 1);

  auto* form2 = new QFormLayout;
  ModelBox = new QComboBox;
  ModelBox->setObjectName(QStringLiteral("ModelChoice"));
  for (const ModelChoice& m : ModelChoices()) ModelBox->addItem(QString::fromLatin1(m.text));
  form2->addRow(QStringLiteral("Model:"), ModelBox);
  ShareGroup = new QGroupBox;
  ShareGroup->setObjectName(QStringLiteral("GlobalShared"));
  ShareGroup->setFlat(true);
  shareRow_ = new QHBoxLayout(ShareGroup);
  shareRow_->setContentsMargins(0, 0, 0, 0);
  shareRow_->setSpacing(16);
  // ShowShareBoxes relies on this stretch being the last item of the row.
  shareRow_->addStretch(1);  // the boxes stand together on the left
  form2->addRow(QStringLiteral("Shared by all:"), ShareGroup);
  NameEdit = new QLineEdit(QStringLiteral("GLOBAL"));
  NameEdit->setObjectName(QStringLiteral("GlobalName"));
  NameEdit->setToolTip(QStringLiteral("The fit is written to NAME.FIT beside the first data file"));
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(NameEdit, 1);
  nameRow->addWidget(new QLabel(QStringLiteral(".FIT")));
  form2->addRow(QStringLiteral("Name:"), nameRow);
  column->addLayout(form2);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  RunButton = new QPushButton(QStringLiteral("Run"));
  RunButton->setObjectName(QStringLiteral("GlobalRun"));
  RunButton->setDefault(true);
  auto* close = new QPushButton(QStringLiteral("Close"));
  buttons->addWidget(RunButton);
  buttons->addWidget(close);
  column->addLayout(buttons);

  FilesDialog = new QFileDialog(this, QStringLiteral("Add data files"));
  FilesDialog->setObjectName(QStringLiteral("GlobalFilesDialog"));
  FilesDialog->setAcceptMode(QFileDialog::AcceptOpen);
  FilesDialog->setFileMode(QFileDialog::ExistingFiles);
  FilesDialog->setNameFilter(TForm1::DataFileFilter());
  FilesDialog->setOption(QFileDialog::HideNameFilterDetails);

  connect(AddButton, &QPushButton::clicked, this, &GlobalFitWindow::AddButtonClick);
  connect(RemoveButton, &QPushButton::clicked, this, &GlobalFitWindow::RemoveButtonClick);
  connect(RunButton, &QPushButton::clicked, this, &GlobalFitWindow::RunButtonClick);
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  connect(ModelBox, &QComboBox::currentIndexChanged, this, &GlobalFitWindow::ShowShareBoxes);
  // The row is -1 when the list has no current entry, for example after the last file was removed.
  connect(FileList, &QListWidget::currentRowChanged, this, [this](int row) { RemoveButton->setEnabled(row >= 0); });
  // ModelBox was filled before its signal was connected, so the first model's boxes have to be
  // made by this direct call.
  ShowShareBoxes();
  resize(480, 360);
}

void GlobalFitWindow::ShowShareBoxes() {
  // Deleting a box also takes it out of the layout, which leaves just the stretch in shareRow_.
  // The list is cleared at once so that no dangling pointer stays in it.
  for (auto& [key, box] : shareBoxes_) delete box;
  shareBoxes_.clear();
  // An index of -1, meaning no entry, falls back to the first model. The index can be used
  // directly because ModelBox was filled in the order of ModelChoices().
  const models::BindingModel& model = *ModelChoices()[static_cast<size_t>(std::max(0, ModelBox->currentIndex()))].model;
  const auto parameters = model.Parameters();
  // Laid out in the order outputs read them (n before K), kept in the model's.
  std::vector<QCheckBox*> boxes(parameters.size(), nullptr);
  // With a reading order of 1, 0 the box of parameter 1 stands first on screen, while shareBoxes_
  // still begins with parameter 0. The order must name every parameter: one left out would keep a
  // null box, which Choice would dereference.
  for (std::size_t j : model.ReadingOrder()) {
    boxes[j] = new QCheckBox(QString::fromUtf8(parameters[j].text));
    boxes[j]->setObjectName(QStringLiteral("Share_%1").arg(QString::fromLatin1(parameters[j].key)));
    boxes[j]->setChecked(true);
    // The place before the stretch: with the stretch alone count() is 1, so the first box goes to
    // 0 and the next to 1.
    shareRow_->insertWidget(shareRow_->count() - 1, boxes[j]);
  }
  for (std::size_t j = 0; j < parameters.size(); ++j) shareBoxes_.emplace_back(parameters[j].key, boxes[j]);
}

QCheckBox* GlobalFitWindow::ShareBox(const std::string& key) const {
  for (const auto& [k, box] : shareBoxes_)
    if (k == key) return box;
  return nullptr;
}

void GlobalFitWindow::AddFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Paths are compared in absolute form, so a relative and a full spelling of one path can
    // match.
    if (!FileList->findItems(absolute, Qt::MatchExactly).isEmpty()) continue;
    // Passing FileList to the constructor appends the item and gives the list its ownership.
    auto* item = new QListWidgetItem(absolute, FileList);
    item->setToolTip(absolute);
    item->setData(kPathRole, QFile::encodeName(absolute));
  }
}

// Nothing is judged here; RunButtonClick passes the result to GlobalChoiceProblem. The files keep
// the list's order, which matters because the fit is written beside the first one.
GlobalChoice GlobalFitWindow::Choice() const {
  GlobalChoice choice;
  choice.name = QFile::encodeName(NameEdit->text().trimmed()).toStdString();
  for (int i = 0; i < FileList->count(); ++i)
    choice.dataFiles.push_back(FileList->item(i)->data(kPathRole).toByteArray().toStdString());
  choice.model = ModelChoices()[static_cast<size_t>(std::max(0, ModelBox->currentIndex()))].model;
  // shareBoxes_ is in the model's order, so flag j belongs to parameter j as GlobalChoice
  // requires.
  for (const auto& [key, box] : shareBoxes_) choice.shared.push_back(box->isChecked());
  return choice;
}

void GlobalFitWindow::AddButtonClick() {
  RunGuarded(form_.Sink(), [this] {
    // The folder the main window's file dialog chose last.
    const QString last = TForm1::DialogSettings().value(QStringLiteral("lastFolder")).toString();
    // The folder is preset only for an empty list; once files are listed, the dialog stays in the
    // folder it was in. The isDir test skips a remembered folder that no longer exists.
    if (!last.isEmpty() && QFileInfo(last).isDir() && FileList->count() == 0) FilesDialog->setDirectory(last);
    if (FilesDialog->exec() != QDialog::Accepted) return;
    AddFiles(FilesDialog->selectedFiles());
  });
}

void GlobalFitWindow::RemoveButtonClick() {
  const int row = FileList->currentRow();
  // takeItem hands the item to the caller, so it must be deleted here or it would leak.
  if (row >= 0) delete FileList->takeItem(row);
}

void GlobalFitWindow::RunButtonClick() {
  MessageSink& sink = form_.Sink();
  RunGuarded(sink, [this, &sink] {
    // A copy of what the window holds, so edits made while the fit runs do not reach it.
    const GlobalChoice choice = Choice();
    const std::string problem = GlobalChoiceProblem(choice);
    if (!problem.empty()) {
      sink.Show(problem, "");
      return;
    }
    // The job has no data file yet; RunGlobalFit fills one in for each run.
    BatchJob job = form_.JobFor("");
    std::string refusal;  // the run options hold for the global fit's runs and its fit as for Execute
    // Apply comes before any run, so refused options stop the whole fit before a file has been
    // run.
    if (!form_.Options->Apply(job.request, refusal)) return sink.Show(refusal, "");
    // Off the window's thread, as Execute runs: Cancel stops the file's run under way, and the global
    // fit is not made.
    GlobalOutcome outcome;
    // Read once, so that all the files' runs use the same settings.
    const RunSettings taken = form_.Settings();
    try {
      // The runner passes back the request to use and the sink to show messages through, and both
      // replace the window's own in the work. `outcome` is filled by reference, so it may be read
      // only once RunWork has returned.
      form_.Runner->RunWork(job.request, job.request.methods[4] ? taken.BootstrapReplications : 0, sink,
                            [&](const RunRequest& request, MessageSink& runSink) {
                              BatchJob one = job;
                              one.request = request;
                              outcome = RunGlobalFit(choice, one, taken, runSink);
                            });
    } catch (const RunInterrupted&) {
      outcome.record.reset();  // Cancel during the global fit's own commit: nothing of it was saved
    }
    // Both tests are needed. A Cancel that came after the record was made still shows the fit, and
    // a missing record without a Cancel is a run that failed, whose reason is shown at the end.
    if (form_.Runner->Cancelled() && !outcome.record) {
      form_.statusBar()->showMessage(QStringLiteral("Global fit cancelled: no global fit was made; the runs "
                                                    "that had finished before keep their files."));
      return;
    }
    if (outcome.record) {
      const std::string program = QFile::encodeName(TForm1::FitProgram()).toStdString();
      // outcome.seed holds the seed the runs shared, so the line can repeat them even when the
      // user gave none.
      form_.ShowOtherCommand(GlobalRepeatCommand(choice.dataFiles, job.request, form_.Settings(), form_.FieldTexts(),
                                                 outcome.seed, outcome.record->request, program));
      emit globalRecorded(outcome);
    }
    // Reached with or without a record: a run that did not finish, a fit that failed and a fit
    // that could not be written all report here, after the signal has gone out.
    if (!outcome.failure.empty()) sink.Show(outcome.failure, "");
  });
}

}  // namespace orvalen
