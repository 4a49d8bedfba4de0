#include "cli/ReportWriters.h"

#include <iostream>

#include "platform/FileError.h"
#include "platform/OutputFile.h"
#include "results/PlotData.h"

namespace orvalen {

ReportWriters::ReportWriters(const FitCommand& command, PlotLoader& plotter) : command_(command), plotter_(plotter) {
  if (!command.report.html.empty()) {
    const size_t slash = command.report.html.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : command.report.html.substr(0, slash + 1);
    html_ = std::make_unique<HtmlReport>(folder, command.request.concentrationUnit, ORVALEN_VERSION);
  }
  if (!command.report.xlsx.empty()) workbook_ = std::make_unique<Workbook>();
}

void ReportWriters::RunEnded(size_t index, const RunRecord& record) {
  if (workbook_) workbook_->Add(index, record);
  if (!html_) return;
  std::string svg, why;
  if (!record.results || !record.asRead) {
    why = "the run has no results";
  } else {
    try {
      if (!plotter_.Render(MakePlotData(record.dataFile, record, command_.settings), true, svg, why)) svg.clear();
    } catch (const FileError& error) {
      why = error.what();
    }
  }
  html_->Add(index, record, command_.FilesOf(record.dataFile), svg, why);
}

void ReportWriters::TableRow(RunTableKind kind, size_t index, const RunRecord& row) {
  if (workbook_) workbook_->AddTo(kind, index, row);
}

int ReportWriters::Finish() {
  int status = 0;
  const auto write = [&](const char* option, const std::string& path, auto bytes) {
    try {
      WriteOutputFile(path, bytes());
    } catch (const FileError& error) {
      std::cerr << "orvalen-fit: " << option << ": " << path << ": " << error.what() << '\n';
      status = 1;
    }
  };
  if (html_) write("--report-html", command_.report.html, [&] { return html_->Page(command_.settings); });
  if (workbook_) write("--xlsx", command_.report.xlsx, [&] { return workbook_->Bytes(); });
  return status;
}

}  // namespace orvalen
