#include "figures/PlotRender.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSvgGenerator>

#include "figures/ResultPlots.h"

namespace orvalen {

void LayOut(QWidget& widget) {
  // A hidden widget and its children get their sizes only when shown.
  if (!widget.isVisible()) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
  }
  if (widget.layout() != nullptr) widget.layout()->activate();
  for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents();
}

QByteArray SvgOf(QWidget& widget, const QSize& size, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The picture is whole once its painter and generator are gone.
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    QPainter painter(&generator);
    widget.render(&painter);
  }
  return bytes;
}

QByteArray PngOf(QWidget& widget, const QSize& size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    widget.render(&painter);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

QByteArray RenderPlot(const RunPlotData& data, bool svg) {
  const QSize size(1800, 960);
  ResultPlots plots;
  plots.resize(size);
  plots.ShowPlotData(data);
  // The hint on working the figures is for the window.
  plots.PointerLine()->hide();
  LayOut(plots);
  return svg ? SvgOf(plots, size, QString::fromStdString(data.title)) : PngOf(plots, size);
}

}  // namespace orvalen
