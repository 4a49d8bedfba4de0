#pragma once
// The figures of a run, drawn with Qt Charts from its plot data alone: the Scatchard plot with each
// analysis's best isotherm, the error profiles over n, the histogram of the bootstrap's n, and the
// residuals of ν/L and of [E]_b.
#include <QString>
#include <QWidget>
#include <array>

#include "results/GlobalPlotData.h"
#include "results/PlotData.h"

class QChart;
class QChartView;
class QLabel;
class QMenu;

namespace orvalen {

class ResultPlots : public QWidget {
  Q_OBJECT

 public:
  explicit ResultPlots(QWidget* parent = nullptr);

  // The five charts of a run: Scatchard, error profile, histogram, ν/L residuals, [E]_b residuals; and
  // the overlay of a global fit, shown alone in their place.
  enum Figure { kScatchard, kProfile, kHistogram, kNuOverLResiduals, kBoundResiduals, kFigures, kGlobal = kFigures };

  void ShowPlotData(const RunPlotData& data);
  void ShowGlobalPlot(const GlobalPlotData& data);
  // Shows only a line saying why there are no figures (or what will appear), no empty frames.
  void ShowNothing(const QString& why);
  // A line above the figures says they are the previous run's, or is taken away.
  void MarkPrevious(bool previous);
  QLabel* PreviousNote() const { return previous_; }

  // The menu a right click on a figure opens: save as PNG or SVG, copy to the clipboard.
  QMenu* FigureMenu(Figure figure);
  // Draws one figure into an .svg or .png file, as the menu's save commands do: the picture is made
  // whole, then written beside the target and renamed over it, so a failure keeps the earlier file.
  // Throws FileError.
  void SaveFigure(Figure figure, const QString& path) const;
  void CopyFigure(Figure figure) const;

  QChart* Chart(Figure figure) const;
  // The line that says why nothing is shown; hidden while figures are shown.
  QLabel* Note() const { return note_; }

 private:
  void Replace(Figure figure, QChart* chart);
  // The Scatchard legends take their corner at the view's size, and again once the layout has settled.
  void PlaceLegendOf(Figure figure);

  QLabel* note_;
  QLabel* previous_;
  QWidget* grid_;
  std::array<QChartView*, kFigures + 1> views_{};  // the run's five, then the overlay
};

// Draws the figures of a run side by side into an .svg or .png file (by the extension of the path, in
// any letter case). Needs a QApplication on the calling thread. Throws FileError when the file cannot be
// written.
void WritePlotFile(const std::string& path, const RunPlotData& data);

}  // namespace orvalen
