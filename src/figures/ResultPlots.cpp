#include "figures/ResultPlots.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/FileError.h"
#include "platform/OutputFile.h"
#include "figures/Charts.h"
#include "figures/GlobalChart.h"
#include "figures/Legends.h"
#include "figures/PlotRender.h"

namespace orvalen {

ResultPlots::ResultPlots(QWidget* parent)
    : QWidget(parent), note_(new QLabel(this)), previous_(new QLabel(this)), grid_(new QWidget(this)) {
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
  auto* grid = new QGridLayout(grid_);
  grid->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(grid_, 1);
  for (int f = 0; f <= kGlobal; ++f) {
    auto* view = new QChartView(grid_);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(160, 120);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, f](const QPoint& at) {
      FigureMenu(static_cast<Figure>(f))->popup(view->mapToGlobal(at));
    });
    views_[static_cast<size_t>(f)] = view;
  }
  grid->addWidget(views_[kScatchard], 0, 0, 2, 1);
  grid->addWidget(views_[kProfile], 0, 1);
  grid->addWidget(views_[kHistogram], 0, 2);
  grid->addWidget(views_[kNuOverLResiduals], 1, 1);
  grid->addWidget(views_[kBoundResiduals], 1, 2);
  grid->setColumnStretch(0, 4);
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(2, 3);
  views_[kGlobal]->setParent(this);
  views_[kGlobal]->hide();
  outer->addWidget(views_[kGlobal], 1);
  ShowNothing(QStringLiteral("No run yet."));
}

QChart* ResultPlots::Chart(Figure figure) const { return views_[static_cast<size_t>(figure)]->chart(); }

void ResultPlots::Replace(Figure figure, QChart* chart) {
  QChartView* view = views_[static_cast<size_t>(figure)];
  // The view gives up its old chart without deleting it.
  QChart* old = view->chart();
  view->setChart(chart);
  delete old;
}

void ResultPlots::ShowPlotData(const RunPlotData& data) {
  note_->hide();
  views_[kGlobal]->hide();
  grid_->show();
  Replace(kScatchard, ScatchardChart(data));
  Replace(kProfile, ProfileChart(data));
  Replace(kHistogram, HistogramChart(data));
  Replace(kNuOverLResiduals, ResidualChart(data, false));
  Replace(kBoundResiduals, ResidualChart(data, true));
  PlaceLegendOf(kScatchard);
  MarkPrevious(false);
}

void ResultPlots::ShowGlobalPlot(const GlobalPlotData& data) {
  note_->hide();
  grid_->hide();
  views_[kGlobal]->show();
  Replace(kGlobal, GlobalScatchardChart(data));
  PlaceLegendOf(kGlobal);
  MarkPrevious(false);
}

void ResultPlots::PlaceLegendOf(Figure figure) {
  // A view that keeps its size gives the new chart that size without a change of its plot area after
  // the legend was placed; so it is placed again now, and once more when the layout has settled.
  QChart* chart = Chart(figure);
  chart->resize(views_[static_cast<size_t>(figure)]->size());
  PlaceLegend(chart);
  QTimer::singleShot(0, chart, [chart] { PlaceLegend(chart); });
}

void ResultPlots::ShowNothing(const QString& why) {
  for (int f = 0; f <= kGlobal; ++f) Replace(static_cast<Figure>(f), NewChart(QString()));
  grid_->hide();
  views_[kGlobal]->hide();
  note_->setText(why);
  note_->show();
  MarkPrevious(false);
}

void ResultPlots::MarkPrevious(bool previous) {
  previous_->setVisible(previous && (grid_->isVisibleTo(this) || views_[kGlobal]->isVisibleTo(this)));
}

QMenu* ResultPlots::FigureMenu(Figure figure) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto save = [this, figure](const QString& kind, const QString& suffix) {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save figure as %1").arg(kind),
                                                      Chart(figure)->title() + suffix,
                                                      QStringLiteral("%1 (*%2)").arg(kind, suffix));
    if (path.isEmpty()) return;
    try {
      SaveFigure(figure, path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix);
    } catch (const FileError& error) {
      QMessageBox::warning(this, QStringLiteral("Orvalen"), QString::fromStdString(error.what()));
    }
  };
  menu->addAction(QStringLiteral("Save as PNG…"), this, [save] { save(QStringLiteral("PNG image"), QStringLiteral(".png")); });
  menu->addAction(QStringLiteral("Save as SVG…"), this, [save] { save(QStringLiteral("SVG drawing"), QStringLiteral(".svg")); });
  menu->addAction(QStringLiteral("Copy"), this, [this, figure] { CopyFigure(figure); });
  return menu;
}

void ResultPlots::SaveFigure(Figure figure, const QString& path) const {
  QChartView* view = views_[static_cast<size_t>(figure)];
  const std::string name = path.toStdString();
  const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  if (!svg && !path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
    throw FileError(name + ": a figure file ends in .svg or .png");
  QByteArray bytes;
  if (svg) {
    bytes = SvgOf(*view, view->size(), view->chart()->title());
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!view->grab().save(&buffer, "PNG")) throw FileError(name + ": the picture cannot be made");
  }
  try {
    WriteOutputFile(name, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  } catch (const FileError& error) {
    throw FileError(name + ": " + error.what());
  }
}

void ResultPlots::CopyFigure(Figure figure) const {
  QGuiApplication::clipboard()->setPixmap(views_[static_cast<size_t>(figure)]->grab());
}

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
