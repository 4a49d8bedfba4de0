// The overlay of a global fit, drawn and rendered: every titration's points and isotherm in its colour,
// named in the legend under the shared estimates.
#include "figures/GlobalChart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSvgRenderer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

#include "figures/PlotRender.h"
#include "models/McGheeVonHippel.h"
#include "support/FitTitrations.h"

namespace orvalen::fit::testing {
namespace {

// Two exact titrations of n = 4 at K = 1E5 and 1E6, at different [DNA]_o, sharing n.
struct TwoTitrations {
  std::vector<FitInput> inputs = {InputOf(ModelTitration(2e-5L, 1e5L, 4.0L, kSaturations)),
                                  InputOf(ModelTitration(5e-5L, 1e6L, 4.0L, kSaturations))};
  GlobalFit fit = [this] {
    GlobalOptions options;
    options.model = &models::NonCooperative();
    options.fit.errors = {ErrorKind::Both, 1.0};
    ParseShared(*options.model, "n", options.shared);
    return FitGlobal(inputs, options);
  }();
  GlobalPlotData plot = MakeGlobalPlotData("Global fit G", fit, {"A.dat", "B.dat"}, inputs);
};

QColor ColourOf(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

TEST(GlobalChart, DrawsEveryTitrationInItsColourNamedInTheLegend) {
  const TwoTitrations two;
  ASSERT_TRUE(two.fit.fitted) << two.fit.failure;
  // Shown, so that the legend's markers are visible or hidden as drawn.
  QChartView view(GlobalScatchardChart(two.plot));
  view.resize(800, 600);
  view.show();
  QChart* chart = view.chart();
  EXPECT_EQ(chart->title(), "Global fit G");
  QStringList legend;
  for (QLegendMarker* marker : chart->legend()->markers())
    if (marker->isVisible()) legend << marker->series()->name();
  EXPECT_EQ(legend, QStringList({"Global: n = 4", "A.dat: K = 1.000E5", "B.dat: K = 1.000E6"}));
  for (std::size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    const GlobalTitrationPlot& titration = two.plot.titrations[t];
    const QColor colour = ColourOf(titration.colour);
    int points = 0, curves = 0;
    for (QAbstractSeries* s : chart->series()) {
      if (auto* scatter = qobject_cast<QScatterSeries*>(s); scatter && scatter->pen().color() == colour) {
        EXPECT_EQ(static_cast<std::size_t>(scatter->count()), titration.measured.size());
        ++points;
      } else if (auto* line = qobject_cast<QLineSeries*>(s); line && line->pen().color() == colour) {
        EXPECT_EQ(static_cast<std::size_t>(line->count()), titration.isotherm.size());
        ++curves;
      }
    }
    EXPECT_EQ(points, 1);
    EXPECT_EQ(curves, 1);
  }
}

// The pictures the plug-in hands orvalen-fit: an SVG naming each titration, and a PNG in which both
// colours are drawn; the PNG is kept under the build folder to look at.
TEST(SvgOf, AnyTitleLeavesAWellFormedPicture) {
  QLabel label("x");
  for (const char* title : {"a.dat", "b <&\"x.dat", "a<b>c.dat"}) {
    const QByteArray svg = SvgOf(label, QSize(40, 20), QString::fromUtf8(title));
    EXPECT_TRUE(QSvgRenderer(svg).isValid()) << title;
    EXPECT_TRUE(svg.contains(("<title>" + QString::fromUtf8(title).toHtmlEscaped() + "</title>").toUtf8())) << title;
  }
}

TEST(GlobalChart, RendersAsSvgAndPng) {
  const TwoTitrations two;
  const QByteArray svg = RenderGlobalPlot(two.plot, true);
  ASSERT_FALSE(svg.isEmpty());
  EXPECT_TRUE(QSvgRenderer(svg).isValid());
  for (const char* text : {"Global: n = 4", "A.dat: K = 1.000E5", "B.dat: K = 1.000E6", "<title>Global fit G</title>"})
    EXPECT_TRUE(svg.contains(text)) << text;

  const QByteArray png = RenderGlobalPlot(two.plot, false);
  QImage image;
  ASSERT_TRUE(image.loadFromData(png, "PNG"));
  EXPECT_EQ(image.size(), QSize(1000, 720));
  for (const GlobalTitrationPlot& titration : two.plot.titrations) {
    const QRgb colour = ColourOf(titration.colour).rgb();
    int pixels = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) pixels += image.pixel(x, y) == colour ? 1 : 0;
    EXPECT_GT(pixels, 200) << titration.name;
  }
  ASSERT_TRUE(QDir().mkpath(ORVALEN_PICTURE_DIR));
  EXPECT_TRUE(image.save(QStringLiteral(ORVALEN_PICTURE_DIR "/global-overlay.png")));
}

}  // namespace
}  // namespace orvalen::fit::testing
