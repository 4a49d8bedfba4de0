/*
 * Gives controls their accessible names from one table, matched by the object names of the window
 * and of the control. NameControls walks the given widget and its descendants, picks out those
 * that are windows, and applies the table's entries to each. The controls must exist and have
 * their object names before the call.
 */
#include "window/AccessibleNames.h"

#include <QWidget>

namespace orvalen {
namespace {

struct ControlName {
  const char* window;  // the object name of the window it belongs to
  const char* control;
  const char* name;
};

// The object names must equal those set with setObjectName, such as "AboutBox" and "Memo1" in the
// about window; an entry that matches nothing is passed over silently.
constexpr ControlName kNames[] = {
    {"Form1", "Edit1", "Data file"},
    {"Form1", "Edit2", "Upper extreme for the parameter n"},
    {"Form1", "CommandLine", "Command line that repeats the run"},
    {"Form1", "ResultsTable", "Results of the run"},
    {"Form1", "ReportText", "Report of the run"},
    {"Form3", "Edit1", "Digits for accuracy"},
    {"Form3", "Edit2", "Tabular length"},
    {"Form3", "Edit3", "Tolerance"},
    {"Form3", "Edit4", "Number of unit partitions"},
    {"Form3", "Edit5", "Student t value for Pearson R2"},
    {"Form3", "Edit6", "Student t value for the intercept"},
    {"Form3", "Edit7", "Student t value for the slope"},
    {"Form3", "Edit8", "Number of bootstrap replications"},
    {"Form3", "Edit9", "Student t value for the bootstrap interval"},
    {"AboutBox", "Memo1", "About Orvalen"},
    {"GlobalFitWindow", "GlobalFiles", "Data files of the titrations"},
    {"GlobalFitWindow", "GlobalName", "Name of the global fit"},
    {"ImportDialog", "Preview", "Preview of the table"},
    {"ImportDialog", "DnaValue", "[DNA]_o value"},
    {"ImportDialog", "Files", "Data files to be written"},
};

}  // namespace

void NameControls(QWidget& window) {
  QList<QWidget*> windows = window.findChildren<QWidget*>();
  // findChildren returns descendants only, so the starting widget is added by hand.
  windows.prepend(&window);
  for (QWidget* owner : windows) {
    if (!owner->isWindow()) continue;
    for (const ControlName& entry : kNames) {
      if (owner->objectName() != QLatin1String(entry.window)) continue;
      for (QWidget* control : owner->findChildren<QWidget*>(QString::fromLatin1(entry.control)))
        if (control->window() == owner && control->accessibleName().isEmpty())
          control->setAccessibleName(QString::fromUtf8(entry.name));
    }
  }
}

}  // namespace orvalen
