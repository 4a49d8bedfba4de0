#pragma once
// One figure on screen that the user can work with: a box dragged with the left button zooms into it,
// a drag with the middle button (or with Shift held) and the arrow keys pan, + and − zoom about the
// middle, a double-click or Home goes back to the whole figure; the value under the pointer is told in
// the axes' own units. The view frames itself while it has the keyboard focus, and leaves a dropped
// file to the window it stands in.
#include <QPoint>
#include <QString>
#include <QtCharts/QChartView>

class QRubberBand;

namespace orvalen {

class FigureView : public QChartView {
  Q_OBJECT

 public:
  explicit FigureView(QWidget* parent = nullptr);

  // Zooms into a rectangle of the plot area, in the chart's coordinates (a box smaller than a few
  // pixels is taken for a click and does nothing).
  void ZoomTo(const QRectF& box);
  // Moves what the figure shows by pixels of the plot area: right and up for positive dx and dy.
  void Pan(qreal dx, qreal dy);
  // Back to the whole figure as it was drawn.
  void ResetZoom();
  bool Zoomed() const;
  // "ν = 0.1234, ν/L = 1.234E5" for a point of the view inside the plot area; empty outside it.
  QString ValueAt(const QPoint& position) const;

 signals:
  // The value under the pointer, or empty when the pointer left the plot area.
  void pointerValue(const QString& text);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class Drag { None, Box, Pan };
  Drag drag_ = Drag::None;
  QPoint from_;
  QRubberBand* band_;
};

}  // namespace orvalen
