// The figures as a user works them: ticks, legends that cover nothing and keep their texts, zoom, pan
// and reset, a legend entry that hides its analysis, the focus frame, and the export of all figures.
#include <QApplication>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSvgRenderer>
#include <QTabBar>
#include <QMouseEvent>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <set>
#include <functional>

#include "figures/FigureExport.h"
#include "figures/FigureView.h"
#include "figures/ResultPlots.h"
#include "figures/Ticks.h"
#include "platform/FileError.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

using Figure = ResultPlots::Figure;

// Every text a chart draws: its title, axis titles and labels, legend labels, the line of an empty chart.
QStringList TextsOf(QChart* chart) {
  QStringList texts;
  for (QGraphicsItem* item : chart->scene()->items()) {
    if (!item->isVisible() || !chart->isAncestorOf(item)) continue;
    if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) texts << text->toPlainText();
    if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << simple->text();
  }
  return texts;
}

// The example titration with every analysis, the fits too.
RunPlotData EveryAnalysis(const TempDir& dir) {
  WriteFile(dir / "t.dat", ExampleText());
  BatchJob job = ExampleJob(dir, "t");
  job.request.fits = "67";
  return MakePlotData("t", RunJob(job, DefaultSettings(), nullptr, true), DefaultSettings());
}

// Tick labels with the decimals their step needs; a tick at zero is exactly 0, whatever the range.
TEST(Ticks, StepAndFormat) {
  const struct {
    double width, count, step;
    const char* format;
  } kCases[] = {{0.4, 8, 0.05, "%.2f"}, {1.0, 4, 0.25, "%.2f"}, {3e5, 4, 1e5, "%.0f"},
                {2e-7, 4, 5e-8, "%.8f"}, {25.0, 10, 2.5, "%.1f"}, {100.0, 4, 25.0, "%.0f"}};
  for (const auto& c : kCases) {
    EXPECT_DOUBLE_EQ(chart::NiceStep(c.width, c.count), c.step) << c.width;
    EXPECT_EQ(chart::TickFormat(c.step).toStdString(), c.format) << c.step;
  }
}

// At the figures' sizes in an 800×600 window (one figure at a time), in 1366×768 and 2560×1600 at scale
// 2, and at the size of a saved picture: no text of a figure shown is cut short, no legend covers a point,
// and every tick at 0 reads "0".
TEST(FigureLayout, NothingCutOrCoveredAtAnySize) {
  TempDir dir;
  const RunPlotData data = EveryAnalysis(dir);
  RunPlotData rising = data;
  // Data rising to the top right, as a cooperative titration's first points do.
  rising.measured.clear();
  for (int i = 0; i < 20; ++i) rising.measured.push_back({0.02L * i, 2E4L * i});
  for (const QSize size : {QSize(470, 360), QSize(640, 560), QSize(760, 640), QSize(1800, 960)}) {
    for (const RunPlotData* shown : std::initializer_list<const RunPlotData*>{&data, &rising}) {
      SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
      ResultPlots plots;
      plots.resize(size);
      plots.show();
      plots.ShowPlotData(*shown);
      QApplication::processEvents();
      for (int f = 0; f < ResultPlots::kFigures; ++f) {
        if (!plots.View(static_cast<Figure>(f))->isVisible()) {
          plots.FigureTabs()->setCurrentIndex(f);
          QApplication::processEvents();
        }
        ASSERT_TRUE(plots.View(static_cast<Figure>(f))->isVisible()) << f;
        QChart* chart = plots.Chart(static_cast<Figure>(f));
        for (const QString& text : TextsOf(chart)) {
          EXPECT_FALSE(text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026)))
              << "figure " << f << ": " << text.toStdString();
          bool number = false;
          const double value = text.toDouble(&number);
          if (number) EXPECT_TRUE(value == 0.0 ? text == QStringLiteral("0") || text.startsWith(QStringLiteral("0.")) : std::fabs(value) > 1e-12)
              << "figure " << f << ": a tick labelled " << text.toStdString();
          if (number && value == 0.0) EXPECT_FALSE(text.startsWith(QLatin1Char('-'))) << text.toStdString();
        }
        const QRectF legend = chart->legend()->isVisible() ? chart->legend()->geometry() : QRectF();
        if (legend.isEmpty()) continue;
        EXPECT_GE(legend.top(), chart->plotArea().bottom()) << "figure " << f;
        for (QAbstractSeries* series : chart->series()) {
          auto* points = qobject_cast<QXYSeries*>(series);
          const qreal half = qobject_cast<QScatterSeries*>(series) ? qobject_cast<QScatterSeries*>(series)->markerSize() / 2 : 1.0;
          for (const QPointF& p : points->points()) {
            const QPointF at = chart->mapToPosition(p, series);
            if (!chart->plotArea().contains(at)) continue;
            EXPECT_FALSE(legend.intersects(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half)))
                << "figure " << f << " covers " << series->name().toStdString() << " at " << p.x() << ", " << p.y();
          }
        }
      }
    }
  }
}

// Five figures side by side where there is room, else one at a time with tabs to choose it, each
// then as large as all five would be.
TEST(FigureLayout, OneAtATimeWhenTheRoomIsSmall) {
  TempDir dir;
  ResultPlots plots;
  plots.show();
  plots.ShowPlotData(EveryAnalysis(dir));
  const auto shown = [&plots] {
    std::vector<int> visible;
    for (int f = 0; f < ResultPlots::kFigures; ++f)
      if (plots.View(static_cast<Figure>(f))->isVisible()) visible.push_back(f);
    return visible;
  };
  for (const QSize size : {QSize(1200, 700), QSize(480, 360), QSize(900, 380), QSize(1200, 700)}) {
    SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
    plots.resize(size);
    QApplication::processEvents();
    const bool oneAtATime = size.width() < 640 || size.height() < 420;
    EXPECT_EQ(plots.FigureTabs()->isVisible(), oneAtATime);
    if (!oneAtATime) {
      EXPECT_EQ(shown().size(), 5u);
      continue;
    }
    for (int f = 0; f < ResultPlots::kFigures; ++f) {
      plots.FigureTabs()->setCurrentIndex(f);
      QApplication::processEvents();
      EXPECT_EQ(shown(), std::vector<int>{f});
      EXPECT_GT(plots.View(static_cast<Figure>(f))->width(), size.width() * 9 / 10);
    }
  }
}

// A figure with nothing to draw says why on a plot area that no grid line crosses; a figure with data
// keeps its grid.
TEST(FigureLayout, EmptyFigureTextIsCrossedByNoGridLine) {
  TempDir dir;
  RunPlotData data = EveryAnalysis(dir);
  data.profiles.clear();
  data.histogram.clear();
  for (FigureFit& f : data.fits) {
    f.residuals.outsideIsotherm += f.residuals.nuOverL.size();
    f.residuals.nuOverL.clear();
  }
  ResultPlots plots;
  plots.resize(1200, 700);
  plots.show();
  plots.ShowPlotData(data);
  QApplication::processEvents();
  const struct {
    Figure figure;
    bool empty;
  } kCases[] = {{ResultPlots::kScatchard, false},
                {ResultPlots::kProfile, true},
                {ResultPlots::kHistogram, true},
                {ResultPlots::kNuOverLResiduals, true},
                {ResultPlots::kBoundResiduals, false}};
  for (const auto& c : kCases)
    for (QAbstractAxis* axis : plots.Chart(c.figure)->axes()) EXPECT_EQ(axis->isGridLineVisible(), !c.empty) << c.figure;
}

// A residual axis whose range crosses zero, as the [E]_b residuals in M do: its zero tick reads "0".
TEST(FigureLayout, ZeroTickOfTinyResidualsReadsZero) {
  TempDir dir;
  RunPlotData data = EveryAnalysis(dir);
  for (FigureFit& f : data.fits)
    for (PlotPoint& p : f.residuals.bound) p.y = p.y * 3.0L + 1E-9L;
  ResultPlots plots;
  plots.resize(900, 600);
  plots.show();
  plots.ShowPlotData(data);
  QApplication::processEvents();
  const QStringList texts = TextsOf(plots.Chart(ResultPlots::kBoundResiduals));
  EXPECT_TRUE(texts.contains(QStringLiteral("0"))) << texts.join(" | ").toStdString();
  for (const QString& text : texts) EXPECT_FALSE(text.contains(QStringLiteral("e-2"))) << text.toStdString();
}

std::pair<double, double> RangeOf(QChart* chart, Qt::Orientation orientation) {
  auto* axis = qobject_cast<QValueAxis*>(chart->axes(orientation).first());
  return {axis->min(), axis->max()};
}

// A box dragged over the Scatchard plot zooms into it; the arrow keys pan; a double-click, Home and
// the menu show the whole figure again.
TEST(FigureView, ZoomPanAndReset) {
  TempDir dir;
  ResultPlots plots;
  plots.resize(1200, 700);
  plots.show();
  plots.ShowPlotData(EveryAnalysis(dir));
  QApplication::processEvents();
  FigureView* view = plots.View(ResultPlots::kScatchard);
  QChart* chart = view->chart();
  const auto wholeX = RangeOf(chart, Qt::Horizontal), wholeY = RangeOf(chart, Qt::Vertical);
  const QRectF area = chart->plotArea();
  const QPoint from = view->mapFromScene(chart->mapToScene(area.topLeft() + QPointF(area.width() * 0.25, area.height() * 0.25)));
  const QPoint to = view->mapFromScene(chart->mapToScene(area.topLeft() + QPointF(area.width() * 0.5, area.height() * 0.5)));
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(view->viewport(), to);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
  const auto zoomedX = RangeOf(chart, Qt::Horizontal), zoomedY = RangeOf(chart, Qt::Vertical);
  EXPECT_TRUE(view->Zoomed());
  EXPECT_NEAR(zoomedX.second - zoomedX.first, (wholeX.second - wholeX.first) / 4, (wholeX.second - wholeX.first) * 0.02);
  EXPECT_NEAR(zoomedY.second - zoomedY.first, (wholeY.second - wholeY.first) / 4, (wholeY.second - wholeY.first) * 0.02);
  EXPECT_GT(zoomedX.first, wholeX.first);
  EXPECT_LT(zoomedY.second, wholeY.second);
  // The value under the pointer, in the axes' units.
  EXPECT_TRUE(view->ValueAt(to).startsWith(QStringLiteral("ν = "))) << view->ValueAt(to).toStdString();
  EXPECT_TRUE(view->ValueAt(to).contains(QStringLiteral(", ν/L = ")));

  view->setFocus();
  QTest::keyClick(view, Qt::Key_Right);
  const auto panned = RangeOf(chart, Qt::Horizontal);
  EXPECT_GT(panned.first, zoomedX.first);
  EXPECT_NEAR(panned.second - panned.first, zoomedX.second - zoomedX.first, 1e-12);
  // Dragged with Shift held, the figure follows the pointer: to the right shows what lies to the left.
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
    const auto before = RangeOf(chart, Qt::Horizontal), beforeY = RangeOf(chart, Qt::Vertical);
    const Qt::KeyboardModifiers held = button == Qt::LeftButton ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mousePress(view->viewport(), button, held, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to.x(), from.y()), view->viewport()->mapToGlobal(QPointF(to.x(), from.y())),
                     Qt::NoButton, button, held);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), button, held, QPoint(to.x(), from.y()));
    const auto after = RangeOf(chart, Qt::Horizontal);
    EXPECT_LT(after.first, before.first) << button;
    EXPECT_NEAR(after.second - after.first, before.second - before.first, 1e-12) << button;
    EXPECT_NEAR(RangeOf(chart, Qt::Vertical).first, beforeY.first, (beforeY.second - beforeY.first) * 1e-9) << button;
  }

  const struct {
    const char* how;
    std::function<void()> reset;
  } kResets[] = {{"double-click", [&] { QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, to); }},
                 {"Home", [&] { QTest::keyClick(view, Qt::Key_Home); }},
                 {"menu", [&] {
                    QMenu* menu = plots.FigureMenu(ResultPlots::kScatchard);
                    ASSERT_TRUE(menu->actions().first()->isEnabled());
                    menu->actions().first()->trigger();
                    delete menu;
                  }}};
  for (const auto& r : kResets) {
    view->ZoomTo(QRectF(area.center(), area.size() / 3));
    ASSERT_NE(RangeOf(chart, Qt::Horizontal), wholeX) << r.how;
    r.reset();
    EXPECT_EQ(RangeOf(chart, Qt::Horizontal), wholeX) << r.how;
    EXPECT_EQ(RangeOf(chart, Qt::Vertical), wholeY) << r.how;
  }
}

// A click on an analysis's legend entry hides it in every figure and greys its entry; a second shows it.
TEST(FigureView, LegendEntryHidesAndShowsItsAnalysis) {
  TempDir dir;
  const RunPlotData data = EveryAnalysis(dir);
  ResultPlots plots;
  plots.resize(1400, 800);
  plots.show();
  plots.ShowPlotData(data);
  QApplication::processEvents();
  const QString direct = QString::fromStdString(data.fits[5].style.legend);
  FigureView* view = plots.View(ResultPlots::kScatchard);
  QChart* chart = view->chart();
  // Where Qt drew the entry's label.
  QPoint entry;
  for (QGraphicsItem* item : chart->scene()->items())
    if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && chart->legend()->isAncestorOf(item) &&
                                                              text->toPlainText().startsWith(direct + ": "))
      entry = view->mapFromScene(text->sceneBoundingRect().center());
  ASSERT_FALSE(entry.isNull());
  const auto shown = [&](Figure figure) {
    QStringList visible;
    for (QAbstractSeries* s : plots.Chart(figure)->series())
      if (s->isVisible()) visible << s->name();
    return visible;
  };
  const QString mark = QString::fromStdString(data.fits[5].style.mark);
  for (const bool hidden : {true, false}) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, entry);
    EXPECT_EQ(plots.Hidden(direct), hidden);
    EXPECT_EQ(shown(ResultPlots::kScatchard).filter(direct + ": ").isEmpty(), hidden);
    for (Figure figure : {ResultPlots::kNuOverLResiduals, ResultPlots::kBoundResiduals})
      EXPECT_EQ(!shown(figure).contains(mark), hidden) << figure;
    for (QLegendMarker* marker : chart->legend()->markers())
      if (marker->series()->name().startsWith(direct + ": ")) {
        EXPECT_TRUE(marker->isVisible()) << "the entry stays, to be clicked again";
        EXPECT_EQ(marker->labelBrush().color().alphaF() < 1.0, hidden);
      }
  }
}

// The Scatchard legend draws each entry in the shape of its series, so that no two entries look alike:
// the direct fit's black line and the data's black dots once shared one black square.
TEST(FigureLayout, NoTwoScatchardEntriesLookAlike) {
  TempDir dir;
  ResultPlots plots;
  plots.ShowPlotData(EveryAnalysis(dir));
  QChart* chart = plots.Chart(ResultPlots::kScatchard);
  EXPECT_EQ(chart->legend()->markerShape(), QLegend::MarkerShapeFromSeries);
  std::set<std::pair<QString, QString>> looks;  // the colour and the shape of each entry
  for (QLegendMarker* marker : chart->legend()->markers()) {
    QAbstractSeries* series = marker->series();
    const auto* points = qobject_cast<QScatterSeries*>(series);
    const QString shape = points != nullptr ? QStringLiteral("dot %1").arg(points->markerShape()) : QStringLiteral("line");
    const QColor colour = points != nullptr ? points->color() : qobject_cast<QXYSeries*>(series)->pen().color();
    EXPECT_TRUE(looks.insert({colour.name(), shape}).second) << series->name().toStdString();
  }
  EXPECT_EQ(looks.size(), 8u);  // seven analyses and the data
}

// A figure with the keyboard focus draws a frame in the highlight colour round itself; without it, none.
TEST(FigureView, FocusIsFramed) {
  TempDir dir;
  ResultPlots plots;
  plots.resize(900, 600);
  plots.show();
  plots.activateWindow();
  plots.ShowPlotData(EveryAnalysis(dir));
  QApplication::processEvents();
  FigureView* view = plots.View(ResultPlots::kProfile);
  const QColor highlight = view->palette().color(QPalette::Highlight);
  for (const bool focus : {true, false}) {
    if (focus)
      view->setFocus();
    else
      plots.View(ResultPlots::kHistogram)->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(view->hasFocus(), focus);
    const QImage image = view->grab().toImage();
    const QColor corner = image.pixelColor(image.width() / 2, 0);
    EXPECT_EQ(corner == highlight, focus) << corner.name().toStdString();
  }
}

std::string Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return "(" + program.toStdString() + " failed)";
  return process.readAllStandardOutput().toStdString();
}

// All figures exported as one file named after the data file: a PNG of the pixels asked for, whatever
// the size on screen; an SVG; a one-page PDF whose text is the figures'. The folder offered is the data
// file's until an export goes elsewhere.
TEST(FigureExport, OneFileOfAllFiguresNamedAfterTheDataFile) {
  TempDir dir;
  ResultPlots plots;
  plots.resize(700, 500);
  plots.show();
  EXPECT_THROW(ExportFigures(plots, QString::fromStdString(dir / "none.png"), QSize(1800, 960)), FileError);
  plots.ShowPlotData(EveryAnalysis(dir));
  const QString dataFile = QString::fromStdString(dir / "titration.dat");
  plots.SetDataFile(dataFile);
  EXPECT_EQ(FigureFileName(dataFile, QStringLiteral("figures")), QStringLiteral("titration-figures"));
  EXPECT_EQ(FigureFileName(QString(), QStringLiteral("Scatchard plot")), QStringLiteral("scatchard-plot"));
  EXPECT_EQ(plots.ExportFolder(), QString::fromStdString(dir.path()));

  const QString base = QString::fromStdString(dir / "titration-figures");
  ExportFigures(plots, base + ".png", QSize(3600, 1920));
  const QImage image(base + ".png");
  EXPECT_EQ(image.size(), QSize(3600, 1920));
  ExportFigures(plots, base + ".SVG", QSize(1800, 960));
  EXPECT_TRUE(QSvgRenderer(base + ".SVG").isValid());
  ExportFigures(plots, base + ".pdf", QSize(1800, 960));
  const std::string info = Output(QStringLiteral("pdfinfo"), {base + ".pdf"});
  EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
  EXPECT_EQ(info.substr(info.find("Pages:") + 6, info.find('\n', info.find("Pages:")) - info.find("Pages:") - 6)
                .find_first_not_of(' '),
            info.substr(info.find("Pages:") + 6).find('1'))
      << info;
  EXPECT_NE(info.find("1350 x 720 pts"), std::string::npos) << info;
  const std::string text = Output(QStringLiteral("pdftotext"), {base + ".pdf", QStringLiteral("-")});
  for (const char* expected : {"Scatchard plot", "Residuals of ν/L", "Residuals of [E]_b", "Direct: n = "})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;

  // What is exported is what the screen shows: zoomed alike, with the same analyses hidden.
  plots.View(ResultPlots::kProfile)->ZoomTo(QRectF(plots.Chart(ResultPlots::kProfile)->plotArea().center(), QSizeF(60, 40)));
  plots.ToggleAnalysis(QStringLiteral("data"));
  ResultPlots copy;
  copy.resize(1800, 960);
  copy.ShowSameAs(plots);
  EXPECT_TRUE(copy.Hidden(QStringLiteral("data")));
  for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical})
    EXPECT_EQ(RangeOf(copy.Chart(ResultPlots::kProfile), o), RangeOf(plots.Chart(ResultPlots::kProfile), o)) << o;
  EXPECT_TRUE(plots.View(ResultPlots::kProfile)->Zoomed());

  EXPECT_THROW(ExportFigures(plots, base + ".gif", QSize(1800, 960)), FileError);
  EXPECT_THROW(ExportFigures(plots, QString::fromStdString(dir / "missing/f.pdf"), QSize(1800, 960)), FileError);
  EXPECT_EQ(FigureLayoutSize(QSize(3600, 1920)), QSize(1800, 960));
  EXPECT_EQ(FigureLayoutSize(QSize(1200, 800)), QSize(1200, 800));
}

}  // namespace
}  // namespace orvalen::testing
