/*
 * Words the status line for an ended run and ties the form's status line, seed display and control
 * locking to its runs. FollowRuns makes lasting connections, so a second call would double them;
 * from then on each runRecorded signal takes the record through ShowSeedUsed and RunOutcomeLine.
 * AdoptWindows extends the naming and locking to further windows.
 */
#include "window/RunOutcome.h"

#include <QStatusBar>

#include "window/AccessibleNames.h"
#include "window/MainWindow.h"
#include "window/RunOptions.h"
#include "window/WindowRun.h"

namespace orvalen {

const char* const kCancelCameLate =
    "Cancel came while the run was putting its files in place: the run finished and its results were saved.";

std::string RunOutcomeLine(const RunRecord& record, bool cancelAsked) {
  const std::string name = record.request.files.BaseName + record.request.files.DataExtension;
  // Stays empty without a message, so that the line still reads well: "name: refused." instead of
  // a colon with nothing after it.
  const std::string first = record.messages.empty() ? std::string() : ": " + record.messages.front().text;
  // Tested before the outcome, so an interrupted run reads as cancelled whatever outcome its
  // report holds.
  if (record.report.interruptedBy != 0)
    return name + ": cancelled; nothing of this run was saved, the earlier results were kept.";
  switch (record.report.outcome) {
    case RunOutcome::Finished: {
      std::string line = name + ": finished";
      if (!record.readError.empty()) line += ", but its results could not be read back";
      const size_t warnings = record.analysis.warnings.size();
      line += warnings == 0 ? ", no warnings."
                            : ", " + std::to_string(warnings) + (warnings == 1 ? " warning." : " warnings.");
      // The note is a whole sentence, so it goes after the full stop that ends the warnings count.
      if (cancelAsked) line += std::string(" ") + kCancelCameLate;
      return line;
    }
    case RunOutcome::Refused:
      return name + ": refused" + first + ".";
    case RunOutcome::SetupFailed:
      return name + ": not run" + first + ".";
    case RunOutcome::Abandoned:
      return name + ": abandoned" + first + "; nothing of it was saved.";
  }
  return name;
}

void AdoptWindows(TForm1& form, std::initializer_list<QWidget*> windows) {
  NameControls(form);
  for (QWidget* window : windows) {
    // A null entry is skipped, so the caller may list a window that does not exist.
    if (window == nullptr) continue;
    NameControls(*window);
    form.RunBusy->LockDuringRun(window);
  }
}

void FollowRuns(TForm1& form) {
  // The run's step and Cancel stand in the status line while it lasts, over the last run's outcome.
  form.statusBar()->addPermanentWidget(form.RunBusy, 1);
  QObject::connect(form.Options, &RunOptionsStrip::changed, &form, &TForm1::CheckInputs);
  form.RunBusy->LockDuringRun(&form);
  // With the options strip as context the connection ends when the strip is destroyed; the lambda
  // holds the form by reference.
  QObject::connect(&form, &TForm1::runRecorded, form.Options, [&form](const RunRecord& record) {
    form.Options->ShowSeedUsed(record.report.seedUsed);
    form.statusBar()->showMessage(QString::fromStdString(RunOutcomeLine(record, form.Runner->Cancelled())));
  });
}

}  // namespace orvalen
