#pragma once
// The figures of a run, drawn with Qt Charts: the Scatchard plot with each method's best isotherm, the
// error profiles over n, the histogram of the bootstrap's n, and the residuals of ν/L and of [E]_b.
#include <QString>
#include <QWidget>
#include <array>

#include "app/RunSequence.h"
#include "export/PlotData.h"

class QChart;
class QChartView;
class QLabel;

namespace orvalen {

class ResultPlots : public QWidget {
  Q_OBJECT

 public:
  explicit ResultPlots(QWidget* parent = nullptr);

  // Reads the files of a finished run and shows its figures. After a run that did not finish, or when its
  // files cannot be read back, the figures are cleared and a line says why.
  void ShowRun(const RunFiles& files, const RunSettings& settings, const RunReport& report);
  void ShowPlotData(const RunPlotData& data);
  void ShowNothing(const QString& why);

  // The five charts: Scatchard, error profile, histogram, ν/L residuals, [E]_b residuals.
  enum Figure { kScatchard, kProfile, kHistogram, kNuOverLResiduals, kBoundResiduals, kFigures };
  QChart* Chart(Figure figure) const;
  // The line that says why nothing is shown; hidden while figures are shown.
  QLabel* Note() const { return note_; }

 private:
  void Replace(Figure figure, QChart* chart);

  QLabel* note_;
  std::array<QChartView*, kFigures> views_{};
};

// Draws the figures of a run side by side into an .svg or .png file (by the extension of the path, in
// any letter case). Needs a QApplication on the calling thread. Throws FileError when the file cannot be
// written.
void WritePlotFile(const std::string& path, const RunPlotData& data);

}  // namespace orvalen
