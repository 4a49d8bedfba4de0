#pragma once
// The figures of a run, drawn with Qt Charts from its plot data alone: the Scatchard plot with each
// analysis's best isotherm, the error profiles over n, the histogram of the bootstrap's n, and the
// residuals of ν/L and of [E]_b.
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <set>

#include "results/GlobalPlotData.h"
#include "results/PlotData.h"

class QChart;
class QGridLayout;
class QLabel;
class QMenu;
class QTabBar;

namespace orvalen {

class FigureView;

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

  // The data file the figures were drawn from: an export is named after it and offered in its folder.
  void SetDataFile(const QString& path);
  const QString& DataFile() const { return dataFile_; }

  // The menu a right click on a figure opens: back to the whole figure, save as PNG or SVG, copy to the
  // clipboard, export every figure.
  QMenu* FigureMenu(Figure figure);
  // Asks where, in what format and at what size to export all figures, then does it.
  void ExportWithDialog();
  // The folder an export is offered in: the last one used for this data file, otherwise the data file's.
  QString ExportFolder() const;
  // Draws one figure into an .svg or .png file, as the menu's save commands do, a PNG at three times the
  // figure's size on screen, for print: the picture is made
  // whole, then written beside the target and renamed over it, so a failure keeps the earlier file.
  // Throws FileError.
  void SaveFigure(Figure figure, const QString& path) const;
  void CopyFigure(Figure figure) const;

  // How many times its size on screen a figure saved as PNG is drawn.
  static constexpr int kSavedScale = 3;

  QChart* Chart(Figure figure) const;
  FigureView* View(Figure figure) const { return views_[static_cast<size_t>(figure)]; }
  // Whether the figures of a run or a global overlay are shown, and which.
  bool ShowsFigures() const { return run_.has_value() || global_.has_value(); }
  // The same figures as `other`, zoomed alike, with the same analyses hidden.
  void ShowSameAs(const ResultPlots& other);
  // Hides every series of the analysis (or titration) in every figure, or shows them again; as a click
  // on its legend entry does.
  void ToggleAnalysis(const QString& name);
  bool Hidden(const QString& name) const { return hidden_.count(name) > 0; }
  // The line under the figures that tells the value under the pointer, or how to work the figures.
  QLabel* PointerLine() const { return pointer_; }
  // Too small for five figures side by side (a small screen, a narrow window), the run's figures are
  // shown one at a time, chosen with these tabs; otherwise the tabs are hidden.
  QTabBar* FigureTabs() const { return tabs_; }

  // The line that says why nothing is shown; hidden while figures are shown.
  QLabel* Note() const { return note_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Replace(Figure figure, QChart* chart);
  // A click on a legend entry hides or shows its analysis; a hidden one keeps its entry, greyed.
  void ConnectLegend(QChart* chart);
  void ShowHidden();
  // Side by side, or one at a time when the room is too small.
  void ArrangeFigures();

  QLabel* note_;
  QLabel* previous_;
  QWidget* grid_;
  QLabel* pointer_;
  QTabBar* tabs_;
  QGridLayout* layout_;
  bool oneAtATime_ = false;
  std::array<FigureView*, kFigures + 1> views_{};  // the run's five, then the overlay
  std::optional<RunPlotData> run_;
  std::optional<GlobalPlotData> global_;
  std::set<QString> hidden_;
  QString dataFile_;
  QString exportFolder_;    // the folder of the last export
  QString exportDataFile_;  // the data file of that export
};

// Draws the figures of a run side by side into an .svg or .png file (by the extension of the path, in
// any letter case). Needs a QApplication on the calling thread. Throws FileError when the file cannot be
// written.
void WritePlotFile(const std::string& path, const RunPlotData& data);

}  // namespace orvalen
