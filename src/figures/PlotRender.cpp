#include "figures/PlotRender.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "figures/ResultPlots.h"

namespace orvalen {

QByteArray RenderPlot(const RunPlotData& data, bool svg) {
  const QSize size(1800, 960);
  ResultPlots plots;
  plots.resize(size);
  plots.ShowPlotData(data);
  // render() lays the hidden widget out at its size first.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QString::fromStdString(data.title));
    QPainter painter(&generator);
    plots.render(&painter);
  } else {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      plots.render(&painter);
    }
    if (!image.save(&buffer, "PNG")) return {};
  }
  return bytes;
}

}  // namespace orvalen
