/*
 * Turns the figures on screen into one PNG, SVG or PDF picture, built in memory before anything
 * goes to disk. ExportFigures checks the request, puts a second, unseen ResultPlots into the state
 * of the one on screen, lays it out and hands it to Picture, so the window's own widget is only
 * read. ExportWithDialog asks for name and size around that call, and remembers the folder
 * together with the data file it served, which ExportFolder compares for the next suggestion.
 */
#include "figures/FigureExport.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "figures/PlotRender.h"
#include "figures/ResultPlots.h"
#include "platform/FileError.h"
#include "platform/OutputFile.h"

namespace orvalen {
namespace {

constexpr QSize kStandardLayout(1800, 960);

// The picture sizes the export offers, the standard layout first; the larger ones for print.
struct Offered {
  const char* text;
  QSize size;
};
// The size dialog preselects an entry by its index, so a change of order here changes the default.
// All four share one shape and are laid out at 1800 × 960.
constexpr Offered kOffered[] = {{"1800 × 960 pixels", {1800, 960}},
                                {"2700 × 1440 pixels", {2700, 1440}},
                                {"3600 × 1920 pixels (300 per inch at 30 cm wide)", {3600, 1920}},
                                {"5400 × 2880 pixels", {5400, 2880}}};

// Draws the figures onto a painter whose device is `scale` times the size they are laid out at.
void Draw(ResultPlots& copy, QPainter& painter, qreal scale) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.scale(scale, scale);
  // DrawChildren alone leaves out the widget's own background, so the PNG's white fill stays
  // behind the figures.
  copy.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

QByteArray Picture(ResultPlots& copy, FigureFormat format, const QSize& size, const QSize& layout, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The width alone sets the scale, as the layout keeps the picture's shape: 3600 over 1800 draws
  // everything twice as large.
  const qreal scale = static_cast<qreal>(size.width()) / layout.width();
  switch (format) {
    case FigureFormat::Png: {
      QImage image(size, QImage::Format_ARGB32);
      image.fill(Qt::white);
      {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        Draw(copy, painter, scale);
      }
      if (!image.save(&buffer, "PNG")) return {};
      break;
    }
    case FigureFormat::Svg: {
      QSvgGenerator generator;
      generator.setOutputDevice(&buffer);
      generator.setSize(size);
      generator.setViewBox(QRect(QPoint(0, 0), size));
      generator.setTitle(title);
      // Declared after the generator, the painter is destroyed first, which completes the drawing
      // in the buffer before the bytes are returned.
      QPainter painter(&generator);
      Draw(copy, painter, scale);
      break;
    }
    case FigureFormat::Pdf: {
      QPdfWriter writer(&buffer);
      writer.setTitle(title);
      writer.setCreator(QStringLiteral("Orvalen"));
      writer.setResolution(96);
      // A pixel at 96 per inch is 0.75 point: 1800 × 960 pixels make a page of 1350 × 720 points,
      // and one painter unit stays one pixel.
      writer.setPageSize(QPageSize(QSizeF(size.width() * 0.75, size.height() * 0.75), QPageSize::Point));
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      QPainter painter(&writer);
      Draw(copy, painter, scale);
      break;
    }
  }
  return bytes;
}

}  // namespace

std::optional<FigureFormat> FigureFormatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("png")) return FigureFormat::Png;
  if (suffix == QLatin1String("svg")) return FigureFormat::Svg;
  if (suffix == QLatin1String("pdf")) return FigureFormat::Pdf;
  return std::nullopt;
}

QString FigureFileName(const QString& dataFile, const QString& what) {
  QString words = what.toLower();
  words.replace(QLatin1Char(' '), QLatin1Char('-'));
  // Only the last extension goes: "run.2.csv" gives "run.2-figures".
  const QString base = QFileInfo(dataFile).completeBaseName();
  return base.isEmpty() ? words : base + QLatin1Char('-') + words;
}

QSize FigureLayoutSize(const QSize& pixels) {
  if (pixels.width() <= kStandardLayout.width()) return pixels;
  const qreal scale = static_cast<qreal>(pixels.width()) / kStandardLayout.width();
  // 2700 × 1441 has a scale of 1.5 and is laid out at 1800 × 961, the height rounded.
  return QSize(kStandardLayout.width(), static_cast<int>(std::lround(pixels.height() / scale)));
}

void ExportFigures(const ResultPlots& plots, const QString& path, const QSize& size) {
  const std::string name = path.toStdString();
  const std::optional<FigureFormat> format = FigureFormatOf(path);
  if (!format) throw FileError(name + ": the figures are exported as .png, .svg or .pdf");
  if (!plots.ShowsFigures()) throw FileError(name + ": there are no figures to export");
  if (size.width() < 100 || size.height() < 100 || size.width() > 20000 || size.height() > 20000)
    throw FileError(name + ": a picture of 100 to 20000 pixels a side");
  const QSize layout = FigureLayoutSize(size);
  ResultPlots copy;
  // Lets show() below take the copy through its normal showing without a window appearing.
  copy.setAttribute(Qt::WA_DontShowOnScreen);
  copy.resize(layout);
  copy.ShowSameAs(plots);
  // The hint under the figures is for the screen.
  copy.PointerLine()->hide();
  copy.show();
  copy.MarkPrevious(plots.PreviousNote()->isVisible());
  LayOut(copy);
  const QString title = QStringLiteral("Orvalen: figures of %1").arg(QFileInfo(plots.DataFile()).fileName());
  const QByteArray bytes = Picture(copy, *format, size, layout, title);
  if (bytes.isEmpty()) throw FileError(name + ": the picture cannot be made");
  try {
    // The length is passed along because picture bytes can contain zeros.
    WriteOutputFile(name, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  } catch (const FileError& error) {
    throw FileError(name + ": " + error.what());
  }
}

void ResultPlots::SetDataFile(const QString& path) { dataFile_ = path; }

QString ResultPlots::ExportFolder() const {
  // The last export folder counts only while the same data file is loaded; after another is set,
  // that file's own folder is suggested.
  if (!exportFolder_.isEmpty() && exportDataFile_ == dataFile_) return exportFolder_;
  if (!dataFile_.isEmpty()) return QFileInfo(dataFile_).absolutePath();
  return exportFolder_;
}

void ResultPlots::ExportWithDialog() {
  if (!ShowsFigures()) return;
  QString filter = QStringLiteral("PNG image (*.png)");
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export all figures"), QDir(ExportFolder()).filePath(FigureFileName(dataFile_, QStringLiteral("figures")) + ".png"),
      QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"), &filter);
  if (path.isEmpty()) return;
  QString target = path;
  // A name without a known extension gets the chosen filter's: "run.v2" under the PDF filter
  // becomes "run.v2.pdf".
  if (!FigureFormatOf(target)) target += filter.contains(QLatin1String("svg")) ? ".svg" : filter.contains(QLatin1String("pdf")) ? ".pdf" : ".png";
  QSize size = kStandardLayout;
  if (FigureFormatOf(target) == FigureFormat::Png) {
    QStringList choices;
    for (const Offered& o : kOffered) choices << QString::fromUtf8(o.text);
    bool chosen = false;
    // Index 2, counted from 0, preselects 3600 × 1920.
    const QString choice = QInputDialog::getItem(this, QStringLiteral("Export all figures"), QStringLiteral("Picture size:"),
                                                 choices, 2, false, &chosen);
    if (!chosen) return;
    size = kOffered[std::max<qsizetype>(0, choices.indexOf(choice))].size;
  }
  try {
    ExportFigures(*this, target, size);
    // Reached only when the export succeeded, so a failed one leaves the remembered folder as it
    // was.
    exportFolder_ = QFileInfo(target).absolutePath();
    exportDataFile_ = dataFile_;
  } catch (const FileError& error) {
    QMessageBox::warning(this, QStringLiteral("Orvalen"), QString::fromStdString(error.what()));
  }
}

}  // namespace orvalen
