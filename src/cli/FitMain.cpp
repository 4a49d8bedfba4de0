// orvalen-fit: runs "Execute" on one or more data files from the command line, and writes what the runs
// found as JSON, as a summary table and as figures.
#include <CLI/CLI.hpp>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/RunSequence.h"
#include "app/SettingsText.h"
#include "export/Batch.h"
#include "export/CsvTables.h"
#include "export/JsonDocument.h"
#include "export/PlotData.h"
#include "platform/FileError.h"
#include "platform/NumberText.h"
#include "cli/PlotLoader.h"
#include "platform/OutputFile.h"
#include "platform/RunStaging.h"

namespace {

using namespace orvalen;

// Messages go one line each to standard output (standard error while the JSON document takes standard
// output); a set-up failure's detail goes to standard error.
class ConsoleSink : public MessageSink {
 public:
  explicit ConsoleSink(std::ostream& messages) : messages_(messages) {}
  void Show(const std::string& text, const std::string& detail) override {
    messages_ << text << '\n' << std::flush;
    if (!detail.empty()) std::cerr << "orvalen-fit: " << detail << '\n';
  }

 private:
  std::ostream& messages_;
};

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& lowerSuffix) {
  return text.size() >= lowerSuffix.size() && Lowered(text.substr(text.size() - lowerSuffix.size())) == lowerSuffix;
}

bool EndsWithDat(const std::string& path) { return EndsWith(path, ".dat"); }

struct SettingOption {
  explicit SettingOption(const char* optionName) : name(optionName) {}
  const char* name;
  std::string text;
  bool given = false;
};

// Where the figures of one data file go: the --plot file itself for a single data file; with several,
// the --plot file's stem, "-", the data file's base name and the --plot file's extension.
std::string PlotPathFor(const std::string& plotPath, const std::string& dataFile, size_t fileCount) {
  if (fileCount == 1) return plotPath;
  const size_t slash = plotPath.rfind('/');
  const size_t dot = plotPath.rfind('.');
  const size_t stemEnd = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? plotPath.size() : dot;
  return plotPath.substr(0, stemEnd) + "-" + SplitDataFileName(dataFile).BaseName + plotPath.substr(stemEnd);
}

// Writes a whole output file (see WriteOutputFile); false with the reason when it cannot.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& why) {
  try {
    WriteOutputFile(path, text);
  } catch (const FileError& error) {
    why = error.what();
    return false;
  }
  return true;
}

// Ctrl-C and a request to terminate stop the runs at their next file operation: each abandons with
// nothing committed. A flag rather than work in the handler, so that the run unwinds on its own thread
// and a commit under way is never cut.
extern "C" void NoteSignal(int signalNumber) { NoteInterrupt(signalNumber); }

void CatchInterrupts() {
  struct sigaction action{};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a wait for the lock ends at once
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

// The one line of an interrupted command, and its exit status: 128 + the signal.
int ExitInterrupted() {
  std::cerr << "orvalen-fit: interrupted; nothing of an unfinished run was saved, the earlier results were kept\n";
  return 128 + InterruptSignal();
}

// The files each run reads or writes, which no output may be written over.
std::vector<NamedPath> RunFilesOf(const std::vector<std::string>& dataFiles) {
  static const char* const kResultExtensions[] = {".OUT", ".DXY", ".M1", ".M1I", ".M2", ".M2I",
                                                  ".M3",  ".M3I", ".M4", ".M4I", ".M5", ".M5b"};
  std::vector<NamedPath> files;
  for (const std::string& dataFile : dataFiles) {
    const RunFiles run = SplitDataFileName(dataFile);
    files.emplace_back("the data file", dataFile);
    std::string clash;
    const std::string found = FindDataFile(run, clash);
    if (!found.empty() && found != dataFile) files.emplace_back("the data file", found);
    for (const char* extension : kResultExtensions) files.emplace_back("the result file", run.Path(extension));
    files.emplace_back("the lock file", LockFileOf(run));
  }
  return files;
}

const char* OutcomeWord(const RunRecord& record) {
  switch (record.report.outcome) {
    case RunOutcome::Finished:
      return record.readError.empty() ? "finished" : "finished, results unreadable";
    case RunOutcome::Refused:
      return "refused";
    case RunOutcome::SetupFailed:
      return "error in data file";
    case RunOutcome::Abandoned:
      return "abandoned";
  }
  return "abandoned";
}

}  // namespace

static int Main(int argc, char** argv) {
  CatchInterrupts();
  CLI::App app{"Fits the McGhee-von Hippel model to titrations, as \"Execute\" does, writing the report "
               "and result files beside each data file."};
  app.set_version_flag("--version", std::string("orvalen-fit ") + ORVALEN_VERSION);
  std::vector<std::string> dataFiles;
  std::string upperText = "9";
  std::string methodsText = "12345";
  std::string seedText;
  std::string jobsText = "1";
  std::string jsonPath, summaryPath, plotPath;
  app.add_option("DATAFILE", dataFiles,
                 "the data files (.dat in any letter case), each run in turn with the same settings")
      ->required();
  app.add_option("-u,--upper-extreme", upperText, "the upper extreme for n (default 9)");
  app.add_option("-m,--methods", methodsText, "the methods to run, digits 1 to 5, or none (default 12345)");
  app.add_option("--seed", seedText, "the starting state of the bootstrap generator (default: the clock)");

  SettingOption digits{"--digits"}, tabular{"--tabular-length"}, tolerance{"--tolerance"},
      partitions{"--unit-partitions"}, tPearson{"--t-pearson"}, tIntercept{"--t-intercept"},
      tSlope{"--t-slope"}, tBootstrap{"--t-bootstrap"}, replications{"--replications"};
  SettingOption* const settingOptions[] = {&digits,   &tabular,    &tolerance, &partitions,  &tPearson,
                                           &tIntercept, &tSlope, &tBootstrap, &replications};
  const char* const help[] = {"digits for accuracy (default 4)",
                              "tabular length (default 10)",
                              "tolerance (default 1E-15)",
                              "number of unit partitions (default 10)",
                              "Student t value for Pearson R2 (default 1.5)",
                              "Student t value for the intercept (default 3)",
                              "Student t value for the slope (default 2)",
                              "Student t value for the bootstrap C.I. (default 2)",
                              "number of bootstrap replications (default 300)"};
  for (size_t i = 0; i < std::size(settingOptions); ++i)
    app.add_option(settingOptions[i]->name, settingOptions[i]->text, help[i]);

  app.add_option("-j,--jobs", jobsText, "run up to N data files at once (default 1)");
  app.add_option("--json", jsonPath,
                 "write the settings, the data and every method's results as JSON to FILE, or to standard "
                 "output with - (the messages then go to standard error)");
  app.add_option("--summary", summaryPath,
                 "write a CSV table to FILE with one row per data file: each method's best n and K or its "
                 "failure");
  app.add_option("--plot", plotPath,
                 "draw the figures to FILE (.svg or .png); with several data files, one file each, named "
                 "FILE's stem + \"-\" + the data file's base name + FILE's extension");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  for (SettingOption* option : settingOptions) option->given = !app.get_option(option->name)->empty();
  const bool wantJson = !app.get_option("--json")->empty();
  const bool wantSummary = !app.get_option("--summary")->empty();
  const bool wantPlot = !app.get_option("--plot")->empty();

  auto usage = [](const std::string& message) {
    std::cerr << "orvalen-fit: " << message << "\nRun with --help for more information.\n";
    return 2;
  };

  for (const std::string& dataFile : dataFiles)
    if (!EndsWithDat(dataFile)) return usage("the data file must be a .dat file: " + dataFile);

  RunSettings settings = DefaultSettings();
  auto refuse = [&](const SettingOption& option, const std::string& what) {
    return usage(option.name + std::string(": '") + option.text + "' is not " + what);
  };
  std::string text;
  if (digits.given && ParseByteSetting(text = FieldText(digits.text), settings.Digits))
    return refuse(digits, "a whole number from 0 to 255");
  if (tabular.given && ParseByteSetting(text = FieldText(tabular.text), settings.TabularLength))
    return refuse(tabular, "a whole number from 0 to 255");
  if (tolerance.given && ParseExtendedSetting(text = FieldText(tolerance.text), settings.Tolerance))
    return refuse(tolerance, "a real number");
  if (partitions.given && ParseUnitPartitions(partitions.text, settings))
    return refuse(partitions, "a whole number from 1 to 65535");
  if (tPearson.given && ParseRealSetting(text = FieldText(tPearson.text), settings.TPearsonR2))
    return refuse(tPearson, "a real number within the 6-byte range");
  if (tIntercept.given && ParseRealSetting(text = FieldText(tIntercept.text), settings.TIntercept))
    return refuse(tIntercept, "a real number within the 6-byte range");
  if (tSlope.given && ParseRealSetting(text = FieldText(tSlope.text), settings.TSlope))
    return refuse(tSlope, "a real number within the 6-byte range");
  if (tBootstrap.given && ParseRealSetting(text = FieldText(tBootstrap.text), settings.TBootstrap))
    return refuse(tBootstrap, "a real number within the 6-byte range");
  if (replications.given && ParseWordSetting(text = FieldText(replications.text), settings.BootstrapReplications))
    return refuse(replications, "a whole number from 0 to 65535");

  RunRequest request;
  if (ReadUpperExtreme(upperText, request.upperExtreme))
    return usage("--upper-extreme: '" + upperText + "' is not a whole number");

  if (methodsText == "none") {
    request.methods.fill(false);
  } else {
    request.methods.fill(false);
    if (methodsText.empty()) return usage("--methods: give digits 1 to 5, or none");
    for (char c : methodsText) {
      if (c < '1' || c > '5') return usage("--methods: '" + methodsText + "' is not made of digits 1 to 5");
      request.methods[static_cast<size_t>(c - '1')] = true;
    }
  }

  if (!app.get_option("--seed")->empty()) {
    if (seedText.empty()) return usage("--seed: give a whole number from 0 to 4294967295");
    int64_t seed = 0;
    if (!ParseWholeNumber(seedText, seed) || seed < 0 || seed > 4294967295LL)
      return usage("--seed: '" + seedText + "' is not a whole number from 0 to 4294967295");
    request.seed = static_cast<uint32_t>(seed);
  }

  int64_t jobs = 0;
  if (!ParseWholeNumber(jobsText, jobs) || jobs < 1)
    return usage("--jobs: '" + jobsText + "' is not a whole number from 1 up");
  if (wantJson && jsonPath.empty()) return usage("--json: give a file name, or - for standard output");
  if (wantSummary && (summaryPath.empty() || summaryPath == "-")) return usage("--summary: give a file name");
  if (wantPlot) {
    if (!EndsWith(plotPath, ".svg") && !EndsWith(plotPath, ".png"))
      return usage("--plot: the file must end in .svg or .png: " + plotPath);
  }
  if (dataFiles.size() > 1) {
    const std::string shared = FindSharedRunFiles(dataFiles);
    if (!shared.empty()) return usage(shared);
    if (wantPlot) {
      std::set<std::string> names;
      for (const std::string& dataFile : dataFiles)
        if (!names.insert(Lowered(PlotPathFor(plotPath, dataFile, dataFiles.size()))).second)
          return usage("--plot: two data files of the base name " + SplitDataFileName(dataFile).BaseName +
                       " would draw to the same file");
    }
  }
  {
    std::vector<NamedPath> outputs;
    if (wantJson && jsonPath != "-") outputs.emplace_back("--json", jsonPath);
    if (wantSummary) outputs.emplace_back("--summary", summaryPath);
    if (wantPlot)
      for (const std::string& dataFile : dataFiles)
        outputs.emplace_back("--plot", PlotPathFor(plotPath, dataFile, dataFiles.size()));
    const std::string clash = FindOutputClash(outputs, RunFilesOf(dataFiles));
    if (!clash.empty()) return usage(clash);
  }


  std::ostream& messages = wantJson && jsonPath == "-" ? std::cerr : std::cout;
  const bool readResults = wantJson || wantSummary || wantPlot;
  std::vector<BatchJob> batch;
  for (const std::string& dataFile : dataFiles) {
    BatchJob job{dataFile, request};
    job.request.files = SplitDataFileName(dataFile);
    batch.push_back(std::move(job));
  }

  std::vector<RunRecord> records;
  if (batch.size() == 1) {
    ConsoleSink sink(messages);
    records.push_back(RunJob(batch.front(), settings, &sink, readResults));
  } else {
    // Each file's messages come out together, every line headed by the file's name, in the order the
    // files were given; a progress line on standard error marks each file as it ends.
    std::vector<std::optional<std::vector<ShownMessage>>> ended(batch.size());
    size_t nextToPrint = 0;
    size_t finished = 0;
    auto print = [&](const std::string& dataFile, const std::vector<ShownMessage>& shown) {
      for (const ShownMessage& m : shown) {
        messages << dataFile << ": " << m.text << '\n';
        if (!m.detail.empty()) std::cerr << "orvalen-fit: " << dataFile << ": " << m.detail << '\n';
      }
      messages << std::flush;
    };
    records = RunBatch(batch, settings, static_cast<unsigned>(std::min<int64_t>(jobs, 1024)), readResults,
                       [&](size_t i, const RunRecord& record) {
                         ++finished;
                         if (InterruptSignal() != 0) return;
                         std::cerr << "orvalen-fit: " << record.dataFile << ": " << OutcomeWord(record) << " ("
                                   << finished << " of " << batch.size() << ")\n";
                         ended[i] = record.messages;
                         for (; nextToPrint < batch.size() && ended[nextToPrint]; ++nextToPrint)
                           print(batch[nextToPrint].dataFile, *ended[nextToPrint]);
                       });
  }

  if (InterruptSignal() != 0) return ExitInterrupted();

  int status = 0;
  for (const RunRecord& record : records) {
    status = std::max(status, ExitStatusOf(record));
    if (!record.readError.empty())
      std::cerr << "orvalen-fit: " << record.dataFile << ": the results cannot be read back: " << record.readError
                << '\n';
  }

  std::string why;
  if (wantJson) {
    const std::string document = RunsJson(records, settings, ORVALEN_VERSION);
    if (jsonPath == "-") {
      std::cout << document << std::flush;
      if (!std::cout) status = std::max(status, 1);
    } else if (!WriteTextFile(jsonPath, document, why)) {
      std::cerr << "orvalen-fit: --json: " << jsonPath << ": " << why << '\n';
      status = std::max(status, 1);
    }
  }
  if (wantSummary && !WriteTextFile(summaryPath, SummaryCsv(records), why)) {
    std::cerr << "orvalen-fit: --summary: " << summaryPath << ": " << why << '\n';
    status = std::max(status, 1);
  }
  if (wantPlot) {
    // The figures are drawn on this thread after the runs, by the plug-in that alone brings Qt.
    PlotLoader plotter;
    for (const RunRecord& record : records) {
      const std::string path = PlotPathFor(plotPath, record.dataFile, records.size());
      if (!record.results || !record.asRead) {
        std::cerr << "orvalen-fit: --plot: " << record.dataFile << ": no figures, the run has no results\n";
        status = std::max(status, 1);
        continue;
      }
      std::string picture;
      if (!plotter.Render(MakePlotData(record.dataFile, *record.results, *record.asRead, settings),
                          EndsWith(path, ".svg"), picture, why) ||
          !WriteTextFile(path, picture, why)) {
        std::cerr << "orvalen-fit: --plot: " << record.dataFile << ": " << why << '\n';
        status = std::max(status, 1);
      }
    }
  }
  // Outputs are written whole or not at all, so an interrupt while they are written only changes the exit.
  if (InterruptSignal() != 0) return ExitInterrupted();
  return status;
}

// Whatever runs out (memory above all) ends the program with a message, never an abort.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "orvalen-fit: Out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "orvalen-fit: " << error.what() << '\n';
  }
  return 1;
}
