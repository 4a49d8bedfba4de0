/*
 * Holds the widget that shows either a run's five figures, a global fit's overlay, or a note
 * saying why there is nothing to draw, and writes a run's figures to a file without a window. Each
 * Show method switches the visible parts, keeps a copy of the data and puts freshly built charts
 * into views that last as long as the widget. The set of hidden analyses is the one source for
 * what is hidden: a legend click changes it, and the state is then applied again to the charts in
 * all views. The layout follows the widget's size, either side by side or one figure per tab.
 */
#include "figures/ResultPlots.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/FileError.h"
#include "platform/OutputFile.h"
#include "figures/ChartParts.h"
#include "figures/Charts.h"
#include "figures/FigureExport.h"
#include "figures/FigureView.h"
#include "figures/GlobalChart.h"
#include "figures/Legends.h"
#include "figures/PlotRender.h"

namespace orvalen {
namespace {

using chart::AnalysisOf;

const QString kHowTo = QStringLiteral(
    "Drag: zoom. Shift+drag, arrow keys: pan. Double-click, Home: whole figure. Click a legend entry: hide "
    "or show it.");

// The range an axis shows, of either kind of axis the figures have.
std::pair<double, double> RangeOf(const QAbstractAxis* axis) {
  if (const auto* value = qobject_cast<const QValueAxis*>(axis)) return {value->min(), value->max()};
  if (const auto* log = qobject_cast<const QLogValueAxis*>(axis)) return {log->min(), log->max()};
  return {0.0, 0.0};
}

}  // namespace

// The note, the grid and the overlay each have stretch 1 in the column, and the Show methods leave
// one of them visible at a time, so that one takes all the spare room.
ResultPlots::ResultPlots(QWidget* parent)
    : QWidget(parent),
      note_(new QLabel(this)),
      previous_(new QLabel(this)),
      grid_(new QWidget(this)),
      pointer_(new QLabel(this)),
      tabs_(new QTabBar(this)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  previous_->setObjectName(QStringLiteral("PreviousFiguresNote"));
  previous_->setText(QStringLiteral("Figures of the previous run: the data file or a setting has changed since."));
  previous_->setStyleSheet(
      QStringLiteral("QLabel { background: #fff3c4; color: #302600; border: 1px solid #d9b84a; padding: 3px; }"));
  previous_->hide();
  outer->addWidget(previous_);
  note_->setAlignment(Qt::AlignCenter);
  note_->setWordWrap(true);
  outer->addWidget(note_, 1);
  tabs_->setObjectName(QStringLiteral("FigureTabs"));
  tabs_->setAccessibleName(QStringLiteral("Figure shown"));
  tabs_->setExpanding(false);
  tabs_->setElideMode(Qt::ElideNone);
  tabs_->setUsesScrollButtons(true);
  // The tabs stand in the order of the Figure values, because ArrangeFigures compares a figure's
  // number with the current tab index. They are added before currentChanged is connected: the
  // first tab added becomes current, and the handler would then run before layout_ and views_ are
  // set.
  for (const char* name : {"Scatchard", "Profiles", "Bootstrap", "Δ(ν/L)", "Δ[E]_b"})
    tabs_->addTab(QString::fromUtf8(name));
  tabs_->hide();
  outer->addWidget(tabs_);
  connect(tabs_, &QTabBar::currentChanged, this, [this] { ArrangeFigures(); });
  auto* grid = new QGridLayout(grid_);
  layout_ = grid;
  grid->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(grid_, 1);
  // kGlobal equals kFigures, so the loop makes six views: 0 to 4 for the run's figures and 5 for
  // the overlay.
  for (int f = 0; f <= kGlobal; ++f) {
    auto* view = new FigureView(grid_);
    view->setObjectName(QStringLiteral("Figure%1").arg(f));
    view->setMinimumSize(160, 120);
    connect(view, &FigureView::pointerValue, this, [this, view](const QString& text) {
      pointer_->setText(text.isEmpty() ? kHowTo : view->chart()->title() + QStringLiteral(": ") + text);
    });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, f](const QPoint& at) {
      // popup returns at once; the menu deletes itself when it closes, so nothing is kept here.
      FigureMenu(static_cast<Figure>(f))->popup(view->mapToGlobal(at));
    });
    views_[static_cast<size_t>(f)] = view;
  }
  for (int f = 0; f < kFigures; ++f) grid->addWidget(views_[static_cast<size_t>(f)], 0, 0);
  // Agrees with the cells just filled, all at 0, 0: ArrangeFigures moves the figures only when the
  // mode it finds differs from this flag.
  oneAtATime_ = true;
  ArrangeFigures();
  // The overlay must not stay a child of grid_, which is hidden whenever the overlay is shown and
  // would hide it too.
  views_[kGlobal]->setParent(this);
  views_[kGlobal]->hide();
  outer->addWidget(views_[kGlobal], 1);
  pointer_->setObjectName(QStringLiteral("FigurePointerLine"));
  pointer_->setAccessibleName(QStringLiteral("Value under the pointer"));
  pointer_->setText(kHowTo);
  pointer_->setWordWrap(true);
  pointer_->setForegroundRole(QPalette::PlaceholderText);
  outer->addWidget(pointer_);
  ShowNothing(QStringLiteral("No run yet."));
}

namespace {
// Below this room, in pixels, five figures side by side cut their texts.
constexpr int kSideBySideWidth = 640;
constexpr int kSideBySideHeight = 420;
}  // namespace

void ResultPlots::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeFigures();
}

// Either side being too small is enough for one figure at a time: 800 by 400 uses the tabs because
// 400 is below 420, while 640 by 420 is just large enough for all five. The cells are rebuilt only
// when the mode changes, so an ordinary resize costs little.
void ResultPlots::ArrangeFigures() {
  const bool oneAtATime = width() < kSideBySideWidth || height() < kSideBySideHeight;
  // isVisibleTo answers as if this widget were on screen, so the choice is also right before the
  // window is first shown. With the overlay or the note up, the grid is hidden and so are the
  // tabs.
  tabs_->setVisible(oneAtATime && grid_->isVisibleTo(this));
  if (oneAtATime != oneAtATime_) {
    oneAtATime_ = oneAtATime;
    for (int f = 0; f < kFigures; ++f) layout_->removeWidget(views_[static_cast<size_t>(f)]);
    if (oneAtATime) {
      for (int f = 0; f < kFigures; ++f) layout_->addWidget(views_[static_cast<size_t>(f)], 0, 0);
      // Stretches stay with the columns after the figures leave them; without this reset, columns
      // 1 and 2 would still take their share of the width beside the single figure.
      for (int c = 0; c < 3; ++c) layout_->setColumnStretch(c, c == 0 ? 1 : 0);
    } else {
      // The Scatchard plot fills both rows of the left column. With stretches 4, 3 and 3, a width
      // of 1000 gives it about 400 and the other columns about 300 each, before spacing.
      layout_->addWidget(views_[kScatchard], 0, 0, 2, 1);
      layout_->addWidget(views_[kProfile], 0, 1);
      layout_->addWidget(views_[kHistogram], 0, 2);
      layout_->addWidget(views_[kNuOverLResiduals], 1, 1);
      layout_->addWidget(views_[kBoundResiduals], 1, 2);
      layout_->setColumnStretch(0, 4);
      layout_->setColumnStretch(1, 3);
      layout_->setColumnStretch(2, 3);
    }
  }
  for (int f = 0; f < kFigures; ++f) views_[static_cast<size_t>(f)]->setVisible(!oneAtATime || f == tabs_->currentIndex());
}

QChart* ResultPlots::Chart(Figure figure) const { return views_[static_cast<size_t>(figure)]->chart(); }

// Takes ownership of the new chart by way of the view. The old chart is deleted only after the
// view has let go of it, and its legend markers and their connections go with it, so the new
// legend has to be connected each time.
void ResultPlots::Replace(Figure figure, QChart* chart) {
  FigureView* view = views_[static_cast<size_t>(figure)];
  // The view gives up its old chart without deleting it.
  QChart* old = view->chart();
  view->setChart(chart);
  delete old;
  view->setAccessibleName(chart->title().isEmpty() ? QStringLiteral("Figure") : chart->title());
  ConnectLegend(chart);
}

// run_ and global_ are never both set: each Show method clears the other. The copy lets ShowSameAs
// draw the figures again in another widget.
void ResultPlots::ShowPlotData(const RunPlotData& data) {
  note_->hide();
  views_[kGlobal]->hide();
  grid_->show();
  pointer_->show();
  run_ = data;
  global_.reset();
  hidden_.clear();
  Replace(kScatchard, ScatchardChart(data));
  Replace(kProfile, ProfileChart(data));
  Replace(kHistogram, HistogramChart(data));
  Replace(kNuOverLResiduals, ResidualChart(data, false));
  Replace(kBoundResiduals, ResidualChart(data, true));
  // Comes after grid_ is shown, since the tabs appear only while the grid is visible.
  ArrangeFigures();
  MarkPrevious(false);
}

void ResultPlots::ShowGlobalPlot(const GlobalPlotData& data) {
  note_->hide();
  grid_->hide();
  views_[kGlobal]->show();
  tabs_->hide();
  pointer_->show();
  run_.reset();
  global_ = data;
  hidden_.clear();
  Replace(kGlobal, GlobalScatchardChart(data));
  MarkPrevious(false);
}

void ResultPlots::ShowSameAs(const ResultPlots& other) {
  if (other.run_) ShowPlotData(*other.run_);
  if (other.global_) ShowGlobalPlot(*other.global_);
  // The Show call above emptied hidden_, so each toggle hides a name rather than bringing it back.
  for (const QString& name : other.hidden_) ToggleAnalysis(name);
  for (int f = 0; f <= kGlobal; ++f) {
    QChart* from = other.Chart(static_cast<Figure>(f));
    QChart* to = Chart(static_cast<Figure>(f));
    if (!from->isZoomed()) continue;
    // Axes are paired by position, which works because both charts were built from the same data
    // by the same function. Figures that are not zoomed keep their own ranges.
    const QList<QAbstractAxis*> fromAxes = from->axes(), toAxes = to->axes();
    for (qsizetype a = 0; a < fromAxes.size() && a < toAxes.size(); ++a) {
      const auto range = RangeOf(fromAxes[a]);
      toAxes[a]->setRange(range.first, range.second);
    }
  }
}

void ResultPlots::ConnectLegend(QChart* chart) {
  for (QLegendMarker* marker : chart->legend()->markers()) {
    const QString name = AnalysisOf(marker->series());
    if (name.isEmpty()) continue;
    // The name is captured by value, as the click comes long after this loop has ended.
    connect(marker, &QLegendMarker::clicked, this, [this, name] { ToggleAnalysis(name); });
  }
}

void ResultPlots::ToggleAnalysis(const QString& name) {
  // erase returns how many names it removed: 0 on the first click, so the name is inserted; 1 on
  // the second, so it stays out.
  if (!hidden_.erase(name)) hidden_.insert(name);
  ShowHidden();
}

void ResultPlots::ShowHidden() {
  for (int f = 0; f <= kGlobal; ++f) {
    QChart* chart = Chart(static_cast<Figure>(f));
    for (QAbstractSeries* series : chart->series()) {
      const QString name = AnalysisOf(series);
      if (name.isEmpty()) continue;
      const bool hide = Hidden(name);
      series->setVisible(!hide);
      for (QLegendMarker* marker : chart->legend()->markers(series)) {
        // Qt takes the entry away with its series; an entry hidden from the start stays away.
        if (marker->property("hiddenFromLegend").toBool()) {
          marker->setVisible(false);
          continue;
        }
        // Must follow the series' setVisible above, which hid the entry; without it a hidden
        // analysis would have no entry left to click to bring it back.
        marker->setVisible(true);
        QColor text = chart->legend()->labelColor();
        text.setAlphaF(hide ? 0.4 : 1.0);
        marker->setLabelBrush(text);
        QBrush brush = marker->brush();
        QColor colour = brush.color();
        // Alpha is set outright, not multiplied, so applying the state repeatedly does not fade an
        // entry further.
        colour.setAlphaF(hide ? 0.25 : 1.0);
        brush.setColor(colour);
        marker->setBrush(brush);
        QPen pen = marker->pen();
        QColor line = pen.color();
        line.setAlphaF(hide ? 0.25 : 1.0);
        pen.setColor(line);
        marker->setPen(pen);
      }
    }
  }
}

// Empty charts replace all six, which frees the old figures and their data; having no title, their
// views get the accessible name "Figure".
void ResultPlots::ShowNothing(const QString& why) {
  run_.reset();
  global_.reset();
  hidden_.clear();
  for (int f = 0; f <= kGlobal; ++f) Replace(static_cast<Figure>(f), NewChart(QString()));
  grid_->hide();
  views_[kGlobal]->hide();
  note_->setText(why);
  note_->show();
  pointer_->hide();
  tabs_->hide();
  MarkPrevious(false);
}

// The line appears only above figures: while the note is shown, asking for it has no effect.
void ResultPlots::MarkPrevious(bool previous) {
  previous_->setVisible(previous && (grid_->isVisibleTo(this) || views_[kGlobal]->isVisibleTo(this)));
}

// Built anew for each right click, so the enabled entries match the zoom and the figures of that
// moment.
QMenu* ResultPlots::FigureMenu(Figure figure) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* reset = menu->addAction(QStringLiteral("Show the whole figure"), this, [this, figure] { View(figure)->ResetZoom(); });
  reset->setEnabled(View(figure)->Zoomed());
  menu->addSeparator();
  const auto save = [this, figure](const QString& kind, const QString& suffix) {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save figure as %1").arg(kind),
        QDir(ExportFolder()).filePath(FigureFileName(dataFile_, Chart(figure)->title()) + suffix),
        QStringLiteral("%1 (*%2)").arg(kind, suffix));
    if (path.isEmpty()) return;
    try {
      // The suffix is added unless already there in any letter case: "fit" becomes "fit.png", and
      // "fit.svg" saved as PNG becomes "fit.svg.png". The folder is remembered only after the save
      // succeeds, because a FileError skips the lines below.
      SaveFigure(figure, path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix);
      exportFolder_ = QFileInfo(path).absolutePath();
      exportDataFile_ = dataFile_;
    } catch (const FileError& error) {
      QMessageBox::warning(this, QStringLiteral("Orvalen"), QString::fromStdString(error.what()));
    }
  };
  menu->addAction(QStringLiteral("Save as PNG…"), this, [save] { save(QStringLiteral("PNG image"), QStringLiteral(".png")); });
  menu->addAction(QStringLiteral("Save as SVG…"), this, [save] { save(QStringLiteral("SVG drawing"), QStringLiteral(".svg")); });
  menu->addAction(QStringLiteral("Copy"), this, [this, figure] { CopyFigure(figure); });
  menu->addSeparator();
  QAction* all = menu->addAction(QStringLiteral("Export all figures…"), this, [this] { ExportWithDialog(); });
  all->setEnabled(ShowsFigures());
  return menu;
}

void ResultPlots::SaveFigure(Figure figure, const QString& path) const {
  FigureView* view = views_[static_cast<size_t>(figure)];
  const std::string name = path.toStdString();
  const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  if (!svg && !path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
    throw FileError(name + ": a figure file ends in .svg or .png");
  QByteArray bytes;
  if (svg) {
    bytes = SvgOf(*view, view->size(), view->chart()->title());
  } else {
    // A view of 400 by 300 gives an image of 1200 by 900. The painter is scaled by the same
    // factor, so the layout and the proportions of the text stay as on screen, with more pixels.
    QImage image(view->size() * kSavedScale, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
      // The inner block ends the painter before the image is saved.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(kSavedScale, kSavedScale);
      view->render(&painter);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw FileError(name + ": the picture cannot be made");
  }
  try {
    WriteOutputFile(name, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  } catch (const FileError& error) {
    throw FileError(name + ": " + error.what());
  }
}

void ResultPlots::CopyFigure(Figure figure) const {
  // Copies at screen size, without the enlargement a saved PNG gets.
  QGuiApplication::clipboard()->setPixmap(views_[static_cast<size_t>(figure)]->grab());
}

// The extension is checked before anything is drawn: "run.PNG" is accepted, "run" is refused at
// once.
void WritePlotFile(const std::string& path, const RunPlotData& data) {
  const QString name = QString::fromStdString(path);
  const bool svg = name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  if (!svg && !name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
    throw FileError(path + ": a plot file ends in .svg or .png");
  const QByteArray picture = RenderPlot(data, svg);
  if (picture.isEmpty()) throw FileError(path + ": the picture cannot be made");
  // Written whole or not at all, as every output file.
  WriteOutputFile(path, std::string(picture.constData(), static_cast<size_t>(picture.size())));
}

}  // namespace orvalen
