#pragma once
// "Save report as PDF…": the run shown in the results pane, for a lab notebook, as one PDF of A4 pages:
// the data file, the results table and the verdict, the warnings, the report text, then the figures.
// Named after the data file and saved in its folder unless the user chooses otherwise.
#include <QString>

class QPushButton;

namespace orvalen {

class ResultPlots;
class ResultsPane;

// The PDF's name for the report at `reportPath`: its folder and base name, with .pdf.
QString ReportPdfPath(const QString& reportPath);

// Writes the PDF of what `pane` and `plots` show, titled `title`; the file is made whole beside `path`
// and renamed over it, so a failure keeps an earlier one. Throws FileError.
void WriteReportPdf(const QString& path, const QString& title, const ResultsPane& pane, ResultPlots& plots);

// The pane's button that asks where to save the PDF (the report's folder and name offered) and saves it,
// enabled while the pane shows a finished run.
QPushButton* AddReportPdfButton(ResultsPane& pane, ResultPlots& plots);

}  // namespace orvalen
