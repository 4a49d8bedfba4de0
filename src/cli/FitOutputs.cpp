#include "cli/FitOutputs.h"

#include <algorithm>
#include <iostream>
#include <optional>

#include "outputs/JsonDocument.h"
#include "platform/ShownText.h"
#include "cli/GlobalOptions.h"
#include "results/GlobalPlotData.h"
#include "results/GlobalSummary.h"
#include "service/RunAnalysis.h"
#include "results/PlotData.h"
#include "outputs/RunTables.h"
#include "platform/FileError.h"
#include "platform/LineStream.h"
#include "platform/Interrupt.h"
#include "platform/OutputFile.h"

namespace orvalen {

// One streamed output: a table or the JSON Lines, into its file (or standard output) as the runs end.
struct FitOutputs::Stream {
  std::string option;
  std::string path;
  std::unique_ptr<OutputFileWriter> file;  // a table's file, written whole at the end
  std::unique_ptr<LineStream> growing;     // the JSON Lines' file, a line added as each run ends
  std::optional<RunTableWriter> table;
  std::optional<JsonLinesWriter> lines;
  bool failed = false;

  void Emit(const std::string& text) {
    if (file) {
      file->Write(text);
    } else if (growing) {
      growing->Append(text);
    } else {
      // A failure is said once, with every other write to standard output, at the end.
      std::cout << text << std::flush;
    }
  }
};

FitOutputs::FitOutputs(const FitCommand& command) : command_(command), reports_(command, plotter_) {
  const std::pair<const char*, RunTableKind> tables[] = {{"--summary", RunTableKind::Summary},
                                                         {"--results", RunTableKind::Results},
                                                         {"--candidates", RunTableKind::Candidates},
                                                         {"--replicates", RunTableKind::Replicates},
                                                         {"--curves", RunTableKind::Curves}};
  const std::string* paths[] = {&command.summary, &command.results, &command.candidates, &command.replicates,
                                &command.curves};
  auto open = [&](const char* option, const std::string& path, bool growing = false) -> Stream* {
    auto stream = std::make_unique<Stream>();
    stream->option = option;
    stream->path = path;
    try {
      if (path != "-" && growing) stream->growing = std::make_unique<LineStream>(path);
      if (path != "-" && !growing) stream->file = std::make_unique<OutputFileWriter>(path);
    } catch (const FileError& error) {
      Fail(option, path, error.what());
      return nullptr;
    }
    streams_.push_back(std::move(stream));
    return streams_.back().get();
  };
  for (size_t t = 0; t < std::size(tables); ++t) {
    if (paths[t]->empty()) continue;
    Stream* stream = open(tables[t].first, *paths[t]);
    if (stream == nullptr) continue;
    try {
      stream->table.emplace(tables[t].second, [stream](const std::string& text) { stream->Emit(text); });
    } catch (const FileError& error) {
      stream->failed = true;
      Fail(stream->option, stream->path, error.what());
    }
  }
  if (!command.jsonLines.empty()) {
    Stream* stream = open("--json-lines", command.jsonLines, true);
    if (stream != nullptr)
      stream->lines.emplace([stream](const std::string& text) { stream->Emit(text); }, command.settings,
                            ORVALEN_VERSION);
  }
}

FitOutputs::~FitOutputs() = default;

void FitOutputs::Fail(const std::string& option, const std::string& path, const std::string& why) {
  std::cerr << "orvalen-fit: " << option << ": " << path << ": " << why << '\n';
  status_ = 1;
}

void FitOutputs::RunEnded(size_t index, const RunRecord& record) {
  for (const auto& stream : streams_) {
    if (stream->failed) continue;
    try {
      if (stream->table) stream->table->Add(index, record);
      if (stream->lines) stream->lines->Add(index, record);
    } catch (const FileError& error) {
      // The file stays as it was: its writer is never finished.
      stream->failed = true;
      Fail(stream->option, stream->path, error.what());
    }
  }
  reports_.RunEnded(index, record);
  // Once interrupted, only what the finished runs already hold is written: no figure is drawn.
  if (command_.plot.empty() || InterruptSignal() != 0) return;
  const std::string path = PlotPathFor(command_.plot, record.dataFile, command_.dataFiles.size());
  if (!record.results || !record.asRead) {
    std::cerr << "orvalen-fit: --plot: " << ShownText(record.dataFile) << ": no figures, the run has no results\n";
    status_ = 1;
    return;
  }
  // The figures are drawn by the plug-in that alone brings Qt, on this thread.
  std::string picture, why;
  if (!plotter_.Render(MakePlotData(record.dataFile, record, command_.settings), EndsWithInAnyCase(path, ".svg"),
                       picture, why)) {
    Fail("--plot", ShownText(record.dataFile), why);
    return;
  }
  try {
    WriteOutputFile(path, picture);
  } catch (const FileError& error) {
    // The file that could not be written, which in a batch is the data file's own figure file.
    Fail("--plot", path, error.what());
  }
}

void FitOutputs::RunSkipped(size_t index) {
  for (const auto& stream : streams_) {
    if (stream->failed) continue;
    try {
      if (stream->table) stream->table->Skip(index);
      if (stream->lines) stream->lines->Skip(index);
    } catch (const FileError& error) {
      stream->failed = true;
      Fail(stream->option, stream->path, error.what());
    }
  }
}

FitOutputs::Stream* FitOutputs::StreamOf(const std::string& option) const {
  for (const auto& stream : streams_)
    if (stream->option == option && !stream->failed && stream->table) return stream.get();
  return nullptr;
}

void FitOutputs::GlobalEnded(const GlobalRecord& global, const std::vector<RunRecord>& records) {
  // The rows come after every run's: the tables take them as the runs' that follow the last.
  const size_t next = records.size();
  reports_.GlobalEnded(global, next);
  auto add = [this](Stream* stream, size_t index, const RunRecord& row) {
    try {
      stream->table->Add(index, row);
    } catch (const FileError& error) {
      Fail(stream->option, stream->path, error.what());
    }
  };
  Stream* results = StreamOf("--results");
  if (results != nullptr || reports_.TakesTableRows()) {
    RunRecord row;
    row.dataFile = global.request.name;
    row.request.concentrationUnit = command_.request.concentrationUnit;
    row.summaries.push_back(SharedSummary(global));
    if (results != nullptr) add(results, next, row);
    reports_.TableRow(RunTableKind::Results, next, row);
  }
  if (!command_.plot.empty() && global.fit) GlobalFigure(*global.fit, records);
  Stream* curves = StreamOf("--curves");
  if ((curves == nullptr && !reports_.TakesTableRows()) || !global.fit || !global.fit->fitted) return;
  for (size_t t = 0; t < records.size() && t < global.fit->titrations.size(); ++t) {
    // Each titration's points and curve from the shared fit, as its own run's fits have theirs.
    RunRecord row;
    row.dataFile = records[t].dataFile;
    row.request.concentrationUnit = records[t].request.concentrationUnit;
    row.asRead = records[t].asRead ? records[t].asRead : records[t].report.asRead;
    if (records[t].results) {
      row.results.emplace();
      row.results->converted = records[t].results->converted;
    }
    if (row.results) row.summaries.push_back(TitrationSummary(*global.fit, t));
    if (curves != nullptr) add(curves, next + t, row);
    reports_.TableRow(RunTableKind::Curves, next + t, row);
  }
}

void FitOutputs::GlobalFigure(const fit::GlobalFit& fit, const std::vector<RunRecord>& records) {
  // Every titration's points as the global fit had them, from each run's data as read.
  std::vector<fit::FitInput> points;
  std::vector<std::string> names;
  for (const RunRecord& record : records) {
    const std::optional<DataSet>& data = record.asRead ? record.asRead : record.report.asRead;
    if (!data) return;
    points.push_back(FitInputOf(*data));
    names.push_back(record.dataFile);
  }
  const std::string path = GlobalPlotPath(command_);
  std::string picture, why;
  if (!plotter_.RenderGlobal(MakeGlobalPlotData("Global fit " + command_.global->name, fit, names, points),
                             EndsWithInAnyCase(path, ".svg"), picture, why)) {
    Fail("--plot", command_.global->name, why);
    return;
  }
  try {
    WriteOutputFile(path, picture);
  } catch (const FileError& error) {
    Fail("--plot", path, error.what());
  }
}

int FitOutputs::Finish(const std::vector<RunRecord>& records, const GlobalRecord* global) {
  for (const auto& stream : streams_) {
    if (stream->failed || (!stream->file && !stream->growing)) continue;
    try {
      if (stream->file) stream->file->Finish();
      if (stream->growing) stream->growing->Close();
    } catch (const FileError& error) {
      Fail(stream->option, stream->path, error.what());
    }
  }
  status_ = std::max(status_, reports_.Finish());
  if (!command_.json.empty()) {
    const std::string document = RunsJson(records, command_.settings, ORVALEN_VERSION, global);
    if (command_.json == "-") {
      // A failure to write it is said with the other writes to standard output, at the end.
      std::cout << document << std::flush;
    } else {
      try {
        WriteOutputFile(command_.json, document);
      } catch (const FileError& error) {
        Fail("--json", command_.json, error.what());
      }
    }
  }
  return status_;
}

}  // namespace orvalen
