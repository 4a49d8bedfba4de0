#pragma once
// Every figure the window shows, exported as one picture: a PNG of the pixels asked for, whatever the
// screen's size, or an SVG or PDF drawing, named after the data file ("titration-figures.png").
#include <QSize>
#include <QString>
#include <optional>

namespace orvalen {

class ResultPlots;

enum class FigureFormat { Png, Svg, Pdf };

// The format a file name asks for by its extension, in any letter case; none for another extension.
std::optional<FigureFormat> FigureFormatOf(const QString& path);
// The name, without extension, of a picture of `what` ("figures", "Scatchard plot") drawn from the data
// file: "titration-figures", "titration-scatchard-plot"; without a data file only `what` in that form.
QString FigureFileName(const QString& dataFile, const QString& what);

// The size a drawing of every figure is laid out at: the standard 1800 by 960, or the size asked for
// when it is smaller, keeping its shape, so that a large picture has the texts of a standard one, larger.
QSize FigureLayoutSize(const QSize& pixels);

// Draws the figures `plots` show (zoomed as they are, with the same analyses hidden) into `path`, in the
// format of its extension: a PNG of `size` pixels, an SVG or a one-page PDF of that size in pixels at
// 96 per inch. Written whole or not at all. Throws FileError when there are no figures, the extension is
// none of the three, or the file cannot be written.
void ExportFigures(const ResultPlots& plots, const QString& path, const QSize& size);

}  // namespace orvalen
