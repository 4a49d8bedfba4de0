#include "figures/ResultPlots.h"

#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSvgRenderer>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <csignal>
#include <filesystem>
#include <set>

#include "figures/FigureView.h"
#include "support/ExampleRun.h"
#include "platform/RecordFile.h"
#include "platform/FileError.h"
#include "results/ValueText.h"

namespace orvalen::testing {
namespace {

QXYSeries* SeriesNamed(QChart* chart, const QString& start) {
  for (QAbstractSeries* s : chart->series())
    if (s->name().startsWith(start)) return qobject_cast<QXYSeries*>(s);
  return nullptr;
}

// The summary of the analysis a legend names.
const AnalysisSummary* SummaryDrawnAs(const RunRecord& run, const std::string& legend) {
  for (const AnalysisSummary& s : run.summaries)
    if (legend == s.info->legend) return &s;
  return nullptr;
}

TEST(ResultPlots, ShowsTheFiguresOfARun) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  ASSERT_TRUE(run.results);
  const RunPlotData data = MakePlotData("t", run, DefaultSettings());
  ResultPlots plots;
  plots.ShowPlotData(data);
  EXPECT_TRUE(plots.Note()->isHidden());

  QChart* scatchard = plots.Chart(ResultPlots::kScatchard);
  EXPECT_EQ(scatchard->series().size(), 6);  // five isotherms and the data
  QXYSeries* measured = SeriesNamed(scatchard, "data");
  ASSERT_NE(measured, nullptr);
  ASSERT_EQ(static_cast<size_t>(measured->count()), data.measured.size());
  for (int i = 0; i < measured->count(); ++i)
    EXPECT_EQ(measured->at(i), QPointF(static_cast<double>(data.measured[i].x), static_cast<double>(data.measured[i].y)));
  for (const FigureFit& f : data.fits) {
    // The legend names the analysis with its n and K.
    const AnalysisSummary* summary = SummaryDrawnAs(run, f.style.legend);
    ASSERT_NE(summary, nullptr) << f.label;
    const Extended K = summary->Estimate("K")->value;
    QXYSeries* isotherm = SeriesNamed(scatchard, QString::fromStdString(f.style.legend + ": n = "));
    ASSERT_NE(isotherm, nullptr) << f.label;
    EXPECT_TRUE(isotherm->name().endsWith(QString::fromStdString(", K = " + WindowNumberOfK(K))))
        << isotherm->name().toStdString();
    EXPECT_EQ(isotherm->count(), 201);
    EXPECT_EQ(isotherm->at(0).y(), static_cast<double>(K));
  }
  QChart* profile = plots.Chart(ResultPlots::kProfile);
  ASSERT_EQ(profile->series().size(), 4);
  for (const ErrorProfile& p : data.profiles) {
    QXYSeries* series = SeriesNamed(profile, QString::fromStdString(p.style.legend));
    ASSERT_NE(series, nullptr) << p.style.legend;
    EXPECT_EQ(static_cast<size_t>(series->count()), p.points.size());
  }
  EXPECT_EQ(plots.Chart(ResultPlots::kHistogram)->series().size(), 1);
  // One series per method plus the zero line, in each residual chart.
  EXPECT_EQ(plots.Chart(ResultPlots::kNuOverLResiduals)->series().size(), 6);
  EXPECT_EQ(plots.Chart(ResultPlots::kBoundResiduals)->series().size(), 6);
}

TEST(WritePlotFile, DrawsPngAndSvgAndReportsWhatCannotBeWritten) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  const RunPlotData data = MakePlotData("t", run, DefaultSettings());

  WritePlotFile(dir / "f.PNG", data);
  const QImage image(QString::fromStdString(dir / "f.PNG"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1800, 960));
  // The isotherms start at (0, K) near the top left of the Scatchard plot: some of its pixels are coloured.
  int coloured = 0;
  for (int y = 0; y < 960; y += 2)
    for (int x = 0; x < 700; x += 2) {
      const QColor c = image.pixelColor(x, y);
      coloured += c.saturation() > 100;
    }
  EXPECT_GT(coloured, 100);

  WritePlotFile(dir / "f.svg", data);
  QSvgRenderer svg(QString::fromStdString(dir / "f.svg"));
  EXPECT_TRUE(svg.isValid());

  EXPECT_THROW(WritePlotFile(dir / "f.jpg", data), FileError);
  EXPECT_THROW(WritePlotFile(dir / "missing/f.svg", data), FileError);
  EXPECT_THROW(WritePlotFile(dir / "missing/f.png", data), FileError);
}

// Every figure has one value axis on each side it uses, and a figure with nothing to draw says why.
TEST(ResultPlots, EachFigureHasOneScaleAndNoSilentEmptyFrame) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  ResultPlots plots;
  plots.resize(1200, 700);
  plots.ShowPlotData(MakePlotData("t", run, DefaultSettings()));
  for (int f = 0; f < ResultPlots::kFigures; ++f) {
    QChart* chart = plots.Chart(static_cast<ResultPlots::Figure>(f));
    EXPECT_EQ(chart->axes(Qt::Vertical).size(), 1) << f;
    EXPECT_EQ(chart->axes(Qt::Horizontal).size(), 1) << f;
  }
  // The error profiles share one scale: each from 0 at its smallest error to 1 at its largest (a single
  // candidate at 0), the smallest at the n of the method's best candidate.
  for (QAbstractSeries* s : plots.Chart(ResultPlots::kProfile)->series()) {
    const QList<QPointF> points = qobject_cast<QXYSeries*>(s)->points();
    ASSERT_FALSE(points.isEmpty());
    qreal low = 1.0, high = 0.0, bestN = 0.0;
    for (const QPointF& p : points) {
      if (p.y() < low) bestN = p.x();
      low = std::min(low, p.y());
      high = std::max(high, p.y());
    }
    EXPECT_EQ(low, 0.0) << s->name().toStdString();
    EXPECT_EQ(high, points.size() > 1 ? 1.0 : 0.0) << s->name().toStdString();
    const AnalysisSummary* summary = SummaryDrawnAs(run, s->name().toStdString());
    ASSERT_NE(summary, nullptr) << s->name().toStdString();
    EXPECT_EQ(bestN, static_cast<double>(summary->Estimate("n")->value)) << s->name().toStdString();
  }

  // Best isotherms that predict no point: the residual figures say so instead of staying empty.
  RunPlotData data = MakePlotData("t", run, DefaultSettings());
  for (FigureFit& f : data.fits) {
    f.residuals.outsideIsotherm += f.residuals.nuOverL.size();
    f.residuals.unpredicted += f.residuals.bound.size();
    f.residuals.nuOverL.clear();
    f.residuals.bound.clear();
  }
  plots.ShowPlotData(data);
  for (ResultPlots::Figure figure : {ResultPlots::kNuOverLResiduals, ResultPlots::kBoundResiduals}) {
    QStringList texts;
    for (QGraphicsItem* item : plots.Chart(figure)->childItems())
      if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << text->text();
    ASSERT_EQ(texts.size(), 1) << figure;
    EXPECT_TRUE(texts.first().contains(figure == ResultPlots::kBoundResiduals ? "predicted" : "1/n"))
        << texts.first().toStdString();
    EXPECT_EQ(plots.Chart(figure)->axes().size(), 2) << "the frame keeps its axes";
  }
}

// A method the run was not asked for leaves its figure empty with that said, not as a failure.
TEST(ResultPlots, AnEmptyFigureSaysWhetherItsMethodsWereSelected) {
  TempDir dir;
  RunRecord run = RunExample(dir, "t");
  ResultPlots plots;
  const auto said = [&plots](ResultPlots::Figure figure) {
    QStringList texts;
    for (QGraphicsItem* item : plots.Chart(figure)->childItems())
      if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << text->text();
    return texts.join(QLatin1Char('|')).toStdString();
  };
  struct Case {
    bool selected;
    const char* title;
    const char* candidates;
    const char* bootstrap;
  };
  for (const Case& c : {Case{true, "Bootstrap: 0 replicates", "No results of Methods 1 to 4", "No results of Method 5"},
                        Case{false, "Bootstrap", "Methods 1 to 4 were not selected", "Method 5 was not selected"}}) {
    run.request.methods.fill(c.selected);
    RunPlotData data = MakePlotData("t", run, DefaultSettings());
    data.profiles.clear();
    data.histogram.clear();
    plots.ShowPlotData(data);
    EXPECT_EQ(plots.Chart(ResultPlots::kHistogram)->title().toStdString(), c.title);
    EXPECT_EQ(said(ResultPlots::kProfile), c.candidates);
    EXPECT_EQ(said(ResultPlots::kHistogram), c.bootstrap);
  }
}

// With many points (up to 201 pairs) the markers shrink so that neighbours stay apart.
TEST(ResultPlots, MarkersShrinkForManyPoints) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  RunPlotData data = MakePlotData("t", run, DefaultSettings());
  ResultPlots plots;
  const auto markerOf = [&](ResultPlots::Figure figure, const QString& name) {
    auto* series = qobject_cast<QScatterSeries*>(SeriesNamed(plots.Chart(figure), name));
    return series != nullptr ? series->markerSize() : 0.0;
  };
  plots.ShowPlotData(data);
  const qreal fewData = markerOf(ResultPlots::kScatchard, "data");
  const qreal fewResiduals = markerOf(ResultPlots::kNuOverLResiduals, "1");
  const std::vector<PlotPoint> measured = data.measured;
  while (data.measured.size() < 201) data.measured.push_back(measured[data.measured.size() % measured.size()]);
  for (FigureFit& f : data.fits)
    while (f.residuals.nuOverL.size() < 201) f.residuals.nuOverL.push_back(f.residuals.nuOverL.front());
  plots.ShowPlotData(data);
  EXPECT_LT(markerOf(ResultPlots::kScatchard, "data"), fewData);
  EXPECT_LT(markerOf(ResultPlots::kNuOverLResiduals, "1"), fewResiduals);
  EXPECT_GT(markerOf(ResultPlots::kScatchard, "data"), 0.0);
}

// The texts a legend draws (Qt shortens a label that does not fit, down to nothing), each entry's
// with the row it stands in.
struct Drawn {
  QStringList texts;
  std::set<qreal> rows;
  QRectF box;  // of every entry, in the scene
};
void CollectDrawn(const QGraphicsItem* item, Drawn& drawn) {
  for (const QGraphicsItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(child)) {
      drawn.texts << text->toPlainText();
      drawn.rows.insert(item->pos().y());
      drawn.box |= item->sceneBoundingRect();
    } else {
      CollectDrawn(child, drawn);
    }
  }
}
Drawn DrawnIn(const QLegend* legend) {
  Drawn drawn;
  CollectDrawn(legend, drawn);
  return drawn;
}

// The example titration with every analysis, the fits too.
RunRecord RunEveryAnalysis(const TempDir& dir) {
  WriteFile(dir / "t.dat", ExampleText());
  BatchJob job = ExampleJob(dir, "t");
  job.request.fits = "67";
  return RunJob(job, DefaultSettings(), nullptr, true);
}

// Under a narrow panel the residual legends name each of the seven analyses by one character and show
// each marker in the shape of its points; what Qt cannot fit in one row goes on in a second, below the
// plot, never shortened. The Scatchard legend keeps the cooperative fit's line with ω whole.
TEST(ResultPlots, LegendsKeepTheirLabelsWhenNarrow) {
  TempDir dir;
  const RunRecord run = RunEveryAnalysis(dir);
  const RunPlotData data = MakePlotData("t", run, DefaultSettings());
  const QStringList marks = {"1", "2", "3", "4", "5", "D", "C"};
  const struct {
    int width;
    size_t rows;  // of the residual legends
  } cases[] = {{1400, 1}, {800, 2}, {660, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ResultPlots plots;
    plots.resize(c.width, 600);
    plots.show();
    plots.ShowPlotData(data);
    QApplication::processEvents();
    for (ResultPlots::Figure figure : {ResultPlots::kNuOverLResiduals, ResultPlots::kBoundResiduals}) {
      QChart* chart = plots.Chart(figure);
      QLegend* legend = chart->legend();
      QStringList labels;
      for (QLegendMarker* marker : legend->markers())
        if (marker->isVisible()) labels << marker->label();
      EXPECT_EQ(labels, marks) << figure;
      EXPECT_EQ(legend->markerShape(), QLegend::MarkerShapeFromSeries) << figure;
      const Drawn drawn = DrawnIn(legend);
      EXPECT_EQ(drawn.texts, marks) << figure;
      EXPECT_EQ(drawn.rows.size(), c.rows) << figure << " at " << chart->size().width();
      const QRectF box = chart->mapRectFromScene(drawn.box);
      EXPECT_GE(box.top(), chart->plotArea().bottom()) << figure << ": the legend is below the plot";
      EXPECT_LE(box.bottom(), chart->size().height()) << figure << ": and within the chart";
    }
    // A line too long for the plot area goes on in the next, after a comma.
    const QString coop = QString::fromStdString(data.fits.back().label);
    ASSERT_TRUE(coop.contains(QStringLiteral("ω = "))) << coop.toStdString();
    QStringList lines = DrawnIn(plots.Chart(ResultPlots::kScatchard)->legend()).texts;
    lines.replaceInStrings(QStringLiteral("\n"), QStringLiteral(" "));
    EXPECT_TRUE(lines.contains(coop)) << lines.join(" | ").toStdString();
  }
}

// Qt Charts draws no axis for a range narrower than 1E-12: residuals that small (data made from the model)
// are drawn in a unit scaled by a power of ten that the axis title names.
TEST(ResultPlots, TinyResidualsKeepTheirAxis) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  RunPlotData data = MakePlotData("t", run, DefaultSettings());
  for (FigureFit& f : data.fits)
    for (PlotPoint& p : f.residuals.bound) p.y *= 1E-6L;  // about 1E-14
  ResultPlots plots;
  plots.ShowPlotData(data);
  QValueAxis* y = nullptr;
  for (QAbstractAxis* axis : plots.Chart(ResultPlots::kBoundResiduals)->axes(Qt::Vertical))
    y = qobject_cast<QValueAxis*>(axis);
  ASSERT_NE(y, nullptr);
  EXPECT_TRUE(y->titleText().contains(QStringLiteral("(×1E-1"))) << y->titleText().toStdString();
  EXPECT_GT(y->max() - y->min(), 1.0);
}

// A right click offers saving a figure as PNG or SVG and copying it; saving writes the one figure.
TEST(ResultPlots, FigureCanBeSavedAndCopied) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  ResultPlots plots;
  plots.resize(1200, 700);
  plots.show();
  plots.ShowPlotData(MakePlotData("t", run, DefaultSettings()));
  QMenu* menu = plots.FigureMenu(ResultPlots::kScatchard);
  QStringList commands;
  for (QAction* action : menu->actions()) commands << action->text();
  EXPECT_EQ(commands, QStringList({"Show the whole figure", "", "Save as PNG…", "Save as SVG…", "Copy", "",
                                    "Export all figures…"}));
  delete menu;

  plots.SaveFigure(ResultPlots::kScatchard, QString::fromStdString(dir / "scatchard.png"));
  const QImage image(QString::fromStdString(dir / "scatchard.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), plots.View(ResultPlots::kScatchard)->size() * ResultPlots::kSavedScale)
      << "one figure, not all five, drawn larger than on screen";
  plots.SaveFigure(ResultPlots::kProfile, QString::fromStdString(dir / "profile.SVG"));
  EXPECT_TRUE(QSvgRenderer(QString::fromStdString(dir / "profile.SVG")).isValid());
  EXPECT_THROW(plots.SaveFigure(ResultPlots::kProfile, QString::fromStdString(dir / "profile.gif")), FileError);
  EXPECT_THROW(plots.SaveFigure(ResultPlots::kProfile, QString::fromStdString(dir / "missing/p.svg")), FileError);

  plots.CopyFigure(ResultPlots::kHistogram);
  EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
}

// Lowers the largest file this process may write for as long as it lives, with SIGXFSZ ignored so that a
// write beyond the limit fails (EFBIG) instead of ending the process; both are restored after.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
    saved_ = ::getrlimit(RLIMIT_FSIZE, &limit_) == 0;
    rlimit lowered = limit_;
    lowered.rlim_cur = bytes;
    lowered_ = saved_ && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    if (saved_) ::setrlimit(RLIMIT_FSIZE, &limit_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Lowered() const { return lowered_; }

 private:
  void (*previous_)(int);
  rlimit limit_{};
  bool saved_ = false, lowered_ = false;
};

size_t EntriesIn(const TempDir& dir) {
  size_t entries = 0;
  for (auto it = std::filesystem::directory_iterator(dir.path()); it != std::filesystem::directory_iterator(); ++it)
    ++entries;
  return entries;
}

// A figure saved from the menu reaches its file whole or not at all: when the file cannot grow to the
// picture's size the save fails and the earlier file at the target is kept to the byte, with nothing left
// beside it; without a limit the file is a whole picture.
TEST(ResultPlots, SavedFigureIsWholeOrKeepsTheEarlierFile) {
  TempDir dir;
  const RunRecord run = RunExample(dir, "t");
  ResultPlots plots;
  plots.resize(1200, 700);
  plots.show();
  plots.ShowPlotData(MakePlotData("t", run, DefaultSettings()));
  std::string earlier(200000, '\0');
  for (size_t i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<char>('a' + i % 23);

  struct Format {
    const char* name;
    bool svg;
    std::string magic;  // the first bytes of a file of the format
  };
  const Format kFormats[] = {{"scatchard.svg", true, "<?xml"},
                             {"scatchard.png", false, std::string("\x89PNG\r\n\x1a\n", 8)}};
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string target = dir / format.name;
    const QString path = QString::fromStdString(target);
    // The picture's size, from a save without a limit.
    plots.SaveFigure(ResultPlots::kScatchard, path);
    const size_t size = ReadFile(target).size();
    ASSERT_GT(size, 1000u);
    ASSERT_LT(size, earlier.size()) << "the earlier file is the larger, so a write in place would show";

    for (const rlim_t limit : {static_cast<rlim_t>(size / 2), static_cast<rlim_t>(size - 1)}) {
      SCOPED_TRACE(limit);
      WriteFile(target, earlier);
      const size_t entries = EntriesIn(dir);
      {
        const FileSizeLimit lowered(limit);
        ASSERT_TRUE(lowered.Lowered());
        EXPECT_THROW(plots.SaveFigure(ResultPlots::kScatchard, path), FileError);
      }
      EXPECT_TRUE(ReadFile(target) == earlier) << "the earlier file changed";
      EXPECT_EQ(EntriesIn(dir), entries) << "a temporary file was left beside the target";
    }

    plots.SaveFigure(ResultPlots::kScatchard, path);
    const std::string saved = ReadFile(target);
    EXPECT_EQ(saved.size(), size);
    EXPECT_EQ(saved.compare(0, format.magic.size(), format.magic), 0);
    if (format.svg) {
      EXPECT_TRUE(saved.ends_with("</svg>\n")) << saved.substr(saved.size() - 20);
      EXPECT_TRUE(QSvgRenderer(path).isValid());
    } else {
      const QImage image(path);
      ASSERT_FALSE(image.isNull());
      EXPECT_EQ(image.size(), plots.Chart(ResultPlots::kScatchard)->scene()->views().at(0)->size() * ResultPlots::kSavedScale);
    }
  }
}

}  // namespace
}  // namespace orvalen::testing
