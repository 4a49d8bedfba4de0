#include "figures/FigureView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <charconv>
#include <cmath>

namespace orvalen {
namespace {

// A value under the pointer to four significant digits, in the window's style for large and small
// numbers ("1.234E5").
QString Readout(double value) {
  if (value == 0.0 || !std::isfinite(value)) return QString::number(value);
  char buffer[48];
  const double size = std::fabs(value);
  const bool scientific = size >= 1e5 || size < 1e-3;
  const auto end = scientific ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 3).ptr
                              : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 4).ptr;
  QString text = QString::fromLatin1(buffer, static_cast<int>(end - buffer));
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  if (e < 0) return text;
  return text.left(e) + QLatin1Char('E') + QString::number(text.mid(e + 1).toInt());
}

QString AxisName(const QChart* chart, Qt::Orientation orientation) {
  const QList<QAbstractAxis*> axes = chart->axes(orientation);
  return axes.isEmpty() ? QString() : axes.first()->titleText();
}

// The share of the plot area an arrow key moves it by.
constexpr qreal kKeyStep = 0.1;
// A box smaller than this, in pixels, is a click.
constexpr int kSmallestBox = 4;

}  // namespace

FigureView::FigureView(QWidget* parent) : QChartView(parent), band_(new QRubberBand(QRubberBand::Rectangle, viewport())) {
  setRenderHint(QPainter::Antialiasing);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // A file dropped on a figure is for the window to take, as anywhere else in it.
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
  // Room for the focus frame, drawn only while the view has the focus.
  setStyleSheet(QStringLiteral("orvalen--FigureView { border: 2px solid transparent; }"
                               "orvalen--FigureView:focus { border: 2px solid palette(highlight); }"));
}

void FigureView::ZoomTo(const QRectF& box) {
  const QRectF inside = box.normalized() & chart()->plotArea();
  if (inside.width() < kSmallestBox || inside.height() < kSmallestBox) return;
  chart()->zoomIn(inside);
}

void FigureView::Pan(qreal dx, qreal dy) { chart()->scroll(dx, dy); }

void FigureView::ResetZoom() { chart()->zoomReset(); }

bool FigureView::Zoomed() const { return chart()->isZoomed(); }

QString FigureView::ValueAt(const QPoint& position) const {
  const QPointF at = chart()->mapFromScene(mapToScene(position));
  if (!chart()->plotArea().contains(at) || chart()->series().isEmpty()) return {};
  const QPointF value = chart()->mapToValue(at, chart()->series().first());
  return QStringLiteral("%1 = %2, %3 = %4")
      .arg(AxisName(chart(), Qt::Horizontal), Readout(value.x()), AxisName(chart(), Qt::Vertical), Readout(value.y()));
}

void FigureView::mousePressEvent(QMouseEvent* event) {
  const bool pan = event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
  if ((pan || event->button() == Qt::LeftButton) && chart()->plotArea().contains(at)) {
    drag_ = pan ? Drag::Pan : Drag::Box;
    from_ = event->position().toPoint();
    if (drag_ == Drag::Box) {
      band_->setGeometry(QRect(from_, QSize()));
      band_->show();
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  // The legend's entries take their clicks from the scene.
  QChartView::mousePressEvent(event);
}

void FigureView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (drag_ == Drag::Box) band_->setGeometry(QRect(from_, at).normalized());
  if (drag_ == Drag::Pan) {
    // The figure follows the pointer: a drag to the right shows what lies to the left.
    Pan(from_.x() - at.x(), at.y() - from_.y());
    from_ = at;
  }
  emit pointerValue(ValueAt(at));
  QChartView::mouseMoveEvent(event);
}

void FigureView::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) return QChartView::mouseReleaseEvent(event);
  if (drag_ == Drag::Box) {
    band_->hide();
    const QRect box = QRect(from_, event->position().toPoint()).normalized();
    ZoomTo(QRectF(chart()->mapFromScene(mapToScene(box.topLeft())), chart()->mapFromScene(mapToScene(box.bottomRight()))));
  }
  drag_ = Drag::None;
  event->accept();
}

void FigureView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QChartView::mouseDoubleClickEvent(event);
  ResetZoom();
  event->accept();
}

void FigureView::keyPressEvent(QKeyEvent* event) {
  const QRectF area = chart()->plotArea();
  switch (event->key()) {
    case Qt::Key_Left: Pan(-area.width() * kKeyStep, 0.0); break;
    case Qt::Key_Right: Pan(area.width() * kKeyStep, 0.0); break;
    case Qt::Key_Up: Pan(0.0, area.height() * kKeyStep); break;
    case Qt::Key_Down: Pan(0.0, -area.height() * kKeyStep); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: chart()->zoom(1.25); break;
    case Qt::Key_Minus: chart()->zoom(0.8); break;
    case Qt::Key_Home:
    case Qt::Key_0: ResetZoom(); break;
    default: return QChartView::keyPressEvent(event);
  }
  event->accept();
}

void FigureView::leaveEvent(QEvent* event) {
  emit pointerValue(QString());
  QChartView::leaveEvent(event);
}

}  // namespace orvalen
