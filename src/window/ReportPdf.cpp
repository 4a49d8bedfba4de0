/*
 * Lays the results pane out as a PDF, and makes the button that saves it. WriteReportPdf sets up
 * the page, then sends the table, verdict, warnings, report text and figures through PageFlow,
 * which keeps the vertical position and starts new pages. The document is built in memory and
 * reaches the disk only once complete. The button's handlers share one stored callback that draws
 * the figures of the latest run or global fit, and a click passes it on to WriteReportPdf.
 */
#include "window/ReportPdf.h"

#include <QBuffer>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "figures/ResultPlots.h"
#include "platform/FileError.h"
#include "platform/OutputFile.h"
#include "window/GlobalFitRun.h"
#include "window/GlobalFitWindow.h"
#include "window/MainWindow.h"
#include "window/ResultsPane.h"
#include "window/ResultsPanel.h"

namespace orvalen {
namespace {

// On a landscape page, the figures' text comes out at about 7 points.
constexpr QSize kFiguresSize(1200, 800);

// Lines of text and pictures laid down page after page.
class PageFlow {
 public:
  PageFlow(QPdfWriter& writer, QPainter& painter)
      : writer_(writer), painter_(painter), width_(writer.width()), height_(writer.height()) {}
  int Width() const { return width_; }

  // Paragraph and Cells measure with the painter's current font, so the font has to be set before
  // they are called.
  void Font(const QFont& font) { painter_.setFont(font); }
  // One paragraph, wrapped to the page's width.
  void Paragraph(const QString& text, int spaceAfter = 0) {
    const QRect bounds = painter_.boundingRect(QRect(0, 0, width_, height_), Qt::TextWordWrap, text);
    // Room may start a new page and reset y_ to 0, so it must come before y_ is used for drawing.
    Room(bounds.height());
    painter_.drawText(QRect(0, y_, width_, bounds.height()), Qt::TextWordWrap, text);
    y_ += bounds.height() + spaceAfter;
  }
  // One line of cells at their x positions, unwrapped.
  void Cells(const std::vector<std::pair<int, QString>>& cells) {
    const int height = painter_.fontMetrics().height();
    Room(height);
    // drawText at a point takes the baseline, so the ascent is added to bring the top of the line
    // to y_.
    for (const auto& [x, text] : cells) painter_.drawText(QPoint(x, y_ + painter_.fontMetrics().ascent()), text);
    y_ += height;
  }
  // A widget drawn at the page's width, its height in proportion, on a page of its own when it must.
  void Picture(QWidget& widget) {
    const QSize size = widget.size();
    // An empty size would make the divisions below divide by zero.
    if (size.isEmpty()) return;
    // The smaller ratio wins, so the picture fits both the page's width and the height left below
    // y_. With a width of 3000 and 1600 left, a widget of 1200 by 800 gets min(2.5, 2) = 2 and is
    // drawn 2400 by 1600.
    const double scale = std::min(static_cast<double>(width_) / size.width(),
                                  static_cast<double>(height_ - y_) / size.height());
    const int height = static_cast<int>(size.height() * scale);
    Room(height);
    // Without the save and restore, the shift and the scale would also apply to whatever is drawn
    // next.
    painter_.save();
    painter_.translate(0, y_);
    painter_.scale(scale, scale);
    widget.render(&painter_, QPoint(), QRegion(), QWidget::DrawChildren);
    painter_.restore();
    y_ += height + painter_.fontMetrics().height();
  }
  void NewPage(std::optional<QPageLayout::Orientation> orientation = std::nullopt) {
    // The writer applies an orientation from the next page on, so it is set before newPage. The
    // width and height are read again afterwards, as turning the page swaps its sides.
    if (orientation) writer_.setPageOrientation(*orientation);
    writer_.newPage();
    width_ = writer_.width();
    height_ = writer_.height();
    y_ = 0;
  }

 private:
  void Room(int height) {
    // With a page height of 3000 and y_ at 2900, a block of 150 moves to a new page. The test for
    // y_ > 0 keeps a block taller than the page from leaving an empty page before it.
    if (y_ > 0 && y_ + height > height_) NewPage();
  }

  QPdfWriter& writer_;
  QPainter& painter_;
  int width_ = 0, height_ = 0, y_ = 0;
};

// Measures the columns first and then writes the header and the rows at fixed x positions. The
// metrics must be those of the font set on the flow, on the PDF's own device, or the columns would
// not match the drawn text.
void WriteTable(PageFlow& flow, const QTableWidget& table, const QFontMetrics& metrics) {
  const int columns = table.columnCount();
  std::vector<int> widths(static_cast<size_t>(columns), 0);
  const auto cell = [&](int r, int c) {
    const QTableWidgetItem* item = table.item(r, c);
    return item != nullptr ? item->text() : QString();
  };
  for (int c = 0; c < columns; ++c) {
    const QTableWidgetItem* header = table.horizontalHeaderItem(c);
    int width = metrics.horizontalAdvance(header != nullptr ? header->text() : QString());
    // A text that spans several columns is left out of the measuring, as it would stretch its
    // first column to its full length; it is drawn unwrapped across the columns that follow.
    for (int r = 0; r < table.rowCount(); ++r)
      if (table.columnSpan(r, c) == 1) width = std::max(width, metrics.horizontalAdvance(cell(r, c)));
    widths[static_cast<size_t>(c)] = width + metrics.horizontalAdvance(QStringLiteral("   "));
  }
  const auto row = [&](const std::function<QString(int)>& text) {
    std::vector<std::pair<int, QString>> cells;
    int x = 0;
    for (int c = 0; c < columns; ++c) {
      // An empty cell draws nothing, but x still moves on, so the later cells stay under their
      // headers.
      if (!text(c).isEmpty()) cells.emplace_back(x, text(c));
      x += widths[static_cast<size_t>(c)];
    }
    flow.Cells(cells);
  };
  row([&](int c) {
    const QTableWidgetItem* header = table.horizontalHeaderItem(c);
    return header != nullptr ? header->text() : QString();
  });
  for (int r = 0; r < table.rowCount(); ++r) row([&](int c) { return cell(r, c); });
}

}  // namespace

QString ReportPdfPath(const QString& reportPath) {
  // Only the last suffix is replaced: "run.a.txt" gives "run.a.pdf".
  const QFileInfo report(reportPath);
  return report.dir().filePath(report.completeBaseName() + QStringLiteral(".pdf"));
}

void WriteReportPdf(const QString& path, const QString& title, const ResultsPane& pane, const FigurePainter& figures) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    // This makes one layout unit 1/300 inch, so a space of 40 after a paragraph is about 3.4 mm.
    // PageFlow reads the page's size when it is constructed, so the page settings come before it.
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Orvalen"));
    QPainter painter;
    // A failure here leaves the target file untouched, as nothing is written to it before the end.
    if (!painter.begin(&writer)) throw FileError(path.toStdString() + ": the PDF cannot be made");
    PageFlow flow(writer, painter);
    QFont heading = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    heading.setPointSizeF(14);
    heading.setBold(true);
    QFont body = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    body.setPointSizeF(9.5);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(8);

    flow.Font(heading);
    flow.Paragraph(title, 40);
    flow.Font(body);
    // This asks whether the table would show if the pane did, so the table is kept even when the
    // pane itself is out of sight.
    if (pane.Table()->isVisibleTo(&pane)) {
      WriteTable(flow, *pane.Table(), painter.fontMetrics());
      // An empty paragraph draws no text and just adds the gap.
      flow.Paragraph(QString(), 20);
    }
    if (!pane.Verdict()->isHidden()) flow.Paragraph(pane.Verdict()->text(), 30);
    flow.Paragraph(pane.Warnings()->text(), 30);

    flow.NewPage();
    flow.Font(heading);
    flow.Paragraph(QStringLiteral("Report"), 30);
    flow.Font(fixed);
    // Going through Cells, a blank line still takes up a line's height, and long lines are not
    // wrapped, which keeps the report's columns aligned.
    for (const QString& line : pane.Report()->toPlainText().split(QLatin1Char('\n')))
      flow.Cells({{0, line}});

    // The callback is empty until a run or a global fit has been recorded; the PDF then has no
    // figures page.
    if (figures) {
      // The figures at a size of their own, so that their text keeps its size beside the drawing.
      ResultPlots drawn;
      drawn.resize(kFiguresSize);
      figures(drawn);
      flow.NewPage(QPageLayout::Landscape);
      flow.Font(heading);
      flow.Paragraph(QStringLiteral("Figures"), 30);
      flow.Picture(drawn);
    }
    // Ending the painter completes the document, so it must happen before the bytes are used.
    painter.end();
  }
  try {
    // The size is passed along because PDF data can contain zero bytes, at which a plain C string
    // would stop.
    WriteOutputFile(path.toStdString(), std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  } catch (const FileError& error) {
    throw FileError(path.toStdString() + ": " + error.what());
  }
}

QPushButton* AddReportPdfButton(TForm1& form, ResultsPane& pane) {
  // The button has no parent yet; the caller has to place it in a layout or otherwise take
  // ownership.
  auto* button = new QPushButton(QStringLiteral("Save report as &PDF…"));
  button->setObjectName(QStringLiteral("SavePdfButton"));
  button->setAccessibleName(QStringLiteral("Save report as PDF"));
  button->setToolTip(QStringLiteral("The results, the warnings, the report and the figures in one PDF"));
  button->setEnabled(false);
  QObject::connect(&pane, &ResultsPane::summaryShown, button, &QPushButton::setEnabled);
  // The figures of what the pane shows: the last run's, or the last global fit's.
  auto figures = std::make_shared<FigurePainter>();
  QObject::connect(&form, &TForm1::runRecorded, button,
                   [figures](const RunRecord& record, const RunSettings& settings) {
                     *figures = [record, settings](ResultPlots& plots) { ShowRunFigures(plots, record, settings); };
                   });
  QObject::connect(form.GlobalWindow, &GlobalFitWindow::globalRecorded, button,
                   [figures](const GlobalOutcome& outcome) {
                     *figures = [outcome](ResultPlots& plots) { ShowGlobalFigure(plots, outcome); };
                   });
  // With the pane as context, the connection ends when the pane is destroyed, so the captured
  // reference is not used after that.
  QObject::connect(button, &QPushButton::clicked, &pane, [&pane, figures] {
    const QString offered = ReportPdfPath(pane.ReportPath());
    const QString path = QFileDialog::getSaveFileName(&pane, QStringLiteral("Save report as PDF"), offered,
                                                      QStringLiteral("PDF (*.pdf)"));
    // The path is empty when the user cancels the dialog.
    if (path.isEmpty()) return;
    try {
      WriteReportPdf(path, QStringLiteral("Results of %1").arg(QFileInfo(pane.ReportPath()).completeBaseName()),
                     pane, *figures);
      if (auto* window = qobject_cast<QMainWindow*>(pane.window()))
        window->statusBar()->showMessage(QStringLiteral("The report was saved as %1.").arg(path));
    } catch (const FileError& error) {
      QMessageBox::warning(&pane, QStringLiteral("Save report as PDF"), QString::fromStdString(error.what()));
    }
  });
  return button;
}

}  // namespace orvalen
