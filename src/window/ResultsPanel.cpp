#include "window/ResultsPanel.h"

#include <QLayout>
#include <QScreen>
#include <QSplitter>
#include <algorithm>

#include "figures/ResultPlots.h"
#include "grid/FileNames.h"
#include "platform/FileError.h"
#include "results/GlobalPlotData.h"
#include "results/PlotData.h"
#include "service/GlobalRun.h"
#include "window/DataTab.h"
#include "window/GlobalFitWindow.h"
#include "window/PaneSummary.h"
#include "window/ResultsPane.h"

namespace orvalen {
namespace {

// The figures need more room than the fields: after a run the window grows to hold them, never shrinks.
// Grown, it stays on its screen: it moves left and up as far as it would overhang, frame included.
void GrowToHoldResults(TForm1& form) {
  const QScreen* screen = form.screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
  const QSize frame = form.frameGeometry().size() - form.size();
  QSize wanted(std::max(form.width(), 1400), std::max(form.height(), 820));
  if (screen != nullptr) wanted = wanted.boundedTo(room.size() - frame);
  wanted = wanted.expandedTo(form.size());
  if (wanted == form.size()) return;
  form.resize(wanted);
  if (screen == nullptr) return;
  const QRect placed(form.frameGeometry().topLeft(), wanted + frame);
  const int x = std::max(room.left(), std::min(placed.left(), room.left() + room.width() - placed.width()));
  const int y = std::max(room.top(), std::min(placed.top(), room.top() + room.height() - placed.height()));
  if (x != placed.left() || y != placed.top()) form.move(x, y);
}

// Before the first run the window is small, and the pane has nothing to show.
void ShowPane(ResultsPane* pane, QSplitter* splitter) {
  if (!pane->isHidden()) return;
  pane->show();
  // The figures and the pane share the width equally; the pane's table scrolls sideways when it must.
  const int width = std::max(splitter->width(), 900);
  splitter->setSizes({width / 2, width - width / 2});
}

}  // namespace

void ShowGlobalFigure(ResultPlots& plots, const GlobalOutcome& outcome) {
  if (!outcome.Made()) {
    plots.ShowNothing(QStringLiteral("No overlay: the global fit failed."));
    return;
  }
  const GlobalRecord& record = *outcome.record;
  plots.ShowGlobalPlot(MakeGlobalPlotData("Global fit " + record.request.name, *record.fit, outcome.names,
                                          outcome.inputs));
}

void ShowRunFigures(ResultPlots& plots, const RunRecord& record, const RunSettings& settings) {
  if (record.report.outcome != RunOutcome::Finished) {
    plots.ShowNothing(QStringLiteral("No plots: the run did not finish."));
    return;
  }
  try {
    plots.SetDataFile(QString::fromStdString(record.request.files.Path(record.request.files.DataExtension)));
    plots.ShowPlotData(MakePlotData(record.request.files.BaseName, record, settings));
  } catch (const FileError& error) {
    plots.ShowNothing(QStringLiteral("No plots: %1").arg(QString::fromStdString(error.what())));
  }
}

ResultsViews AttachResults(TForm1& form) {
  QWidget* area = form.ResultsArea();
  auto* splitter = new QSplitter(Qt::Horizontal, area);
  splitter->setObjectName(QStringLiteral("ResultsSplitter"));
  splitter->setChildrenCollapsible(false);
  auto* plots = new ResultPlots(splitter);
  plots->setObjectName(QStringLiteral("ResultPlots"));
  plots->ShowNothing(
      QStringLiteral("After \"Execute\", the figures of the run appear here: the Scatchard "
                     "plot with each method's isotherm, the error profiles over n, the bootstrap's "
                     "histogram of n and the residuals. After a global fit, every titration on one "
                     "Scatchard plot."));
  auto* pane = new ResultsPane(splitter);
  pane->setObjectName(QStringLiteral("ResultsPane"));
  splitter->addWidget(plots);
  splitter->addWidget(pane);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  pane->hide();
  area->layout()->addWidget(splitter);
  QObject::connect(&form, &TForm1::runRecorded, &form, [&form] { GrowToHoldResults(form); });
  QObject::connect(&form, &TForm1::runRecorded, plots, [plots](const RunRecord& record, const RunSettings& settings) {
    ShowRunFigures(*plots, record, settings);
  });
  QObject::connect(&form, &TForm1::runRecorded, pane, [pane, splitter](const RunRecord& record) {
    pane->ShowSummary(SummariseForPane(record), record.request.files.Path(kReportExtension));
    ShowPane(pane, splitter);
  });
  // A global fit shows in the same places: its rows in the pane with its file in the report tab, and
  // its overlay in place of the figures.
  QObject::connect(form.GlobalWindow, &GlobalFitWindow::globalRecorded, pane,
                   [&form, plots, pane, splitter](const GlobalOutcome& outcome) {
                     GrowToHoldResults(form);
                     ShowGlobalFigure(*plots, outcome);
                     pane->ShowSummary(SummariseGlobalForPane(outcome), GlobalFilePath(outcome.record->request));
                     ShowPane(pane, splitter);
                   });
  AttachDataTab(form, *pane);
  QObject::connect(&form, &TForm1::previousRunShown, plots, &ResultPlots::MarkPrevious);
  QObject::connect(&form, &TForm1::previousRunShown, pane, &ResultsPane::MarkPrevious);
  return {plots, pane};
}

ResultPlots* AttachResultPlots(TForm1& form) { return AttachResults(form).plots; }

}  // namespace orvalen
