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
    try {
      html_ = std::make_unique<HtmlReport>(folder, command.request.concentrationUnit, ORVALEN_VERSION);
    } catch (const FileError& error) {
      Fail("--report-html", command.report.html, error.what());
    }
  }
  if (!command.report.xlsx.empty()) {
    try {
      workbook_ = std::make_unique<Workbook>();
    } catch (const FileError& error) {
      Fail("--xlsx", command.report.xlsx, error.what());
    }
  }
}

void ReportWriters::Fail(const char* option, const std::string& path, const std::string& why) {
  std::cerr << "orvalen-fit: " << option << ": " << path << ": " << why << '\n';
  status_ = 1;
}

void ReportWriters::AddRows(const std::function<void(Workbook&)>& add) {
  if (!workbook_) return;
  try {
    add(*workbook_);
  } catch (const FileError& error) {
    // The workbook is given up: it is never written, the file stays as it was.
    workbook_.reset();
    Fail("--xlsx", command_.report.xlsx, error.what());
  }
}

void ReportWriters::RunEnded(size_t index, const RunRecord& record) {
  AddRows([&](Workbook& book) { book.Add(index, record); });
  if (!html_) return;
  std::string svg, why;
  if (!record.results || !record.asRead) {
    why = "the run has no results";
  } else {
    try {
      if (!plotter_.Render(MakePlotData(record.dataFile, record, command_.settings), true, svg, why)) {
        svg.clear();
        // The page goes without these figures, which it says; standard error says so once for the
        // batch, and the exit status that an output is not whole.
        if (why != figuresFailure_) Fail("--report-html", command_.report.html, "no figures: " + why);
        figuresFailure_ = why;
      }
    } catch (const FileError& error) {
      why = error.what();
    }
  }
  try {
    html_->Add(index, record, command_.FilesOf(record.dataFile), svg, why);
  } catch (const FileError& error) {
    // The page is given up: it is never written, the file stays as it was.
    html_.reset();
    Fail("--report-html", command_.report.html, error.what());
  }
}

void ReportWriters::GlobalEnded(const GlobalRecord& global, size_t runs) {
  if (!html_) return;
  try {
    html_->AddGlobal(runs, global);
  } catch (const FileError& error) {
    html_.reset();
    Fail("--report-html", command_.report.html, error.what());
  }
}

void ReportWriters::TableRow(RunTableKind kind, size_t index, const RunRecord& row) {
  AddRows([&](Workbook& book) { book.AddTo(kind, index, row); });
}

int ReportWriters::Finish() {
  // Each file goes through the safe writer a piece at a time: whole, or not at all.
  using Emit = std::function<void(const std::string&)>;
  const auto write = [&](const char* option, const std::string& path, const std::function<void(const Emit&)>& give) {
    try {
      OutputFileWriter file(path);
      give([&file](const std::string& piece) { file.Write(piece); });
      file.Finish();
    } catch (const FileError& error) {
      Fail(option, path, error.what());
    }
  };
  if (html_) write("--report-html", command_.report.html, [&](const Emit& emit) { html_->Write(command_.settings, emit); });
  if (workbook_) write("--xlsx", command_.report.xlsx, [&](const Emit& emit) { workbook_->Finish(emit); });
  return status_;
}

}  // namespace orvalen
