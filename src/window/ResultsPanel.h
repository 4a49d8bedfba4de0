#pragma once
// The results of the last run in the main window's results area below its
// fields: the figures, and beside them the results pane.
#include "window/MainWindow.h"

namespace orvalen {

class ResultPlots;
class ResultsPane;
struct GlobalOutcome;

struct ResultsViews {
  ResultPlots* plots;
  ResultsPane* pane;
};

// Puts the figures and the results pane into the results area of the main
// window; after every run they show that run, and the window grows to hold
// them. When the inputs change after a run, both say that they show the
// previous run.
ResultsViews AttachResults(TForm1& form);
// Shows the figures of a run from its record. After a run that did not finish, or without results or
// data to draw, the figures are cleared and a line says why.
void ShowRunFigures(ResultPlots& plots, const RunRecord& record, const RunSettings& settings);
// Shows the overlay of a global fit, or a line saying why there is none.
void ShowGlobalFigure(ResultPlots& plots, const GlobalOutcome& outcome);
// The same, for a caller that needs only the figures.
ResultPlots* AttachResultPlots(TForm1& form);

}  // namespace orvalen
