#include "figures/PlotRender.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "figures/ResultPlots.h"

namespace orvalen {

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
    // The painter writes the title as it is; a data file's name may hold <, & or quotes.
    generator.setTitle(title.toHtmlEscaped());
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
  // render() lays the hidden widget out at its size first.
  return svg ? SvgOf(plots, size, QString::fromStdString(data.title)) : PngOf(plots, size);
}

}  // namespace orvalen
