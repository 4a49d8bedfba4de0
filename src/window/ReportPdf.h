#pragma once
// "Save report as PDF…": the run shown in the results pane, for a lab notebook, as one PDF of A4 pages:
// the data file, the results table and the verdict, the warnings, the report text, then the figures.
// Named after the data file and saved in its folder unless the user chooses otherwise.
#include <QString>
#include <functional>

class QPushButton;
class TForm1;

namespace orvalen {

class ResultPlots;
class ResultsPane;

// The PDF's name for the report at `reportPath`: its folder and base name, with .pdf.
QString ReportPdfPath(const QString& reportPath);

// Puts a run's figures on a set of figures made for the PDF (as the window shows them after the run).
using FigurePainter = std::function<void(ResultPlots&)>;

// Writes the PDF of what `pane` shows, titled `title`, with the figures `figures` puts on a set of figures
// of a size of their own (none when it is empty). The file is made whole first, so a failure keeps an
// earlier one. Throws FileError.
void WriteReportPdf(const QString& path, const QString& title, const ResultsPane& pane, const FigurePainter& figures);

// The pane's button that asks where to save the PDF (the report's folder and name offered) and saves the
// last run of `form` (or its last global fit), enabled while the pane shows a finished run.
QPushButton* AddReportPdfButton(TForm1& form, ResultsPane& pane);

}  // namespace orvalen
