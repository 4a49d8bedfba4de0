#include "cli/FitOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <iostream>
#include <set>

#include "cli/BatchInputs.h"
#include "cli/GlobalOptions.h"
#include "cli/OutputChecks.h"
#include "cli/Usage.h"
#include "grid/settings/SettingsText.h"
#include "grid/FileNames.h"
#include "grid/data/DataSetup.h"
#include "service/Batch.h"
#include "service/Registry.h"
#include "platform/NumberText.h"
#include "platform/RecordFile.h"

namespace orvalen {
namespace {

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A setting as its field in the settings window reads it: the text is kept as given and parsed after.
struct SettingOption {
  const char* name;
  const char* type;
  const char* defaultText;
  const char* help;
  std::string text;
  bool given = false;
};

}  // namespace

RunFiles FitCommand::FilesOf(const std::string& dataFile) const {
  RunFiles files = SplitDataFileName(dataFile);
  files.ResultDirectory = outputDir;
  if (keepFolders && !outputDir.empty()) {
    bool climbs = false;
    files.ResultDirectory += MirroredFolder(files.DataDirectory, climbs);
  }
  return files;
}

bool EndsWithInAnyCase(const std::string& text, const std::string& lowerSuffix) {
  return text.size() >= lowerSuffix.size() && Lowered(text.substr(text.size() - lowerSuffix.size())) == lowerSuffix;
}

std::string PlotPathFor(const std::string& plotPath, const std::string& dataFile, size_t fileCount) {
  if (fileCount == 1) return plotPath;
  const size_t slash = plotPath.rfind('/');
  const size_t dot = plotPath.rfind('.');
  const size_t stemEnd = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? plotPath.size() : dot;
  return plotPath.substr(0, stemEnd) + "-" + SplitDataFileName(dataFile).BaseName + plotPath.substr(stemEnd);
}

int ParseFitCommand(int argc, char** argv, FitCommand& command) {
  CLI::App app{"Fits the McGhee-von Hippel model to titrations, as \"Execute\" does, writing the report "
               "and result files beside each data file (or in --output-dir), and the fits of the isotherm with "
               "the test of cooperativity to <base>.FIT."};
  app.set_version_flag("--version", std::string("orvalen-fit ") + ORVALEN_VERSION);
  WrapHelp(app, "orvalen-fit");
  // Every analysis runs unless -m says otherwise; the help names each fit's digit after the methods'.
  std::string allDigits, fitDigits;
  for (const Analysis& a : Analyses()) {
    allDigits += a.info.digit;
    if (a.info.kind != AnalysisKind::Fit) continue;
    std::string name = a.info.name;
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    fitDigits += std::string(", ") + a.info.digit + " for the " + name;
  }
  const std::string digitRange = std::string("1 to ") + allDigits.back();
  std::string upperText = "9", methodsText = allDigits, seedText, jobsText = "1", levelText = "0.95";
  std::string errorModelText = "both", errorRatioText = "1";
  app.add_option("DATAFILE", command.dataFiles,
                 "the data files (.dat in any letter case), each run in turn with the same settings; - for a "
                 "titration on standard input (with --name)")
      ->type_name("FILE");
  app.add_option("-u,--upper-extreme", upperText, "the upper extreme for n, the grid's largest candidate")
      ->type_name("INT 1..32767")
      ->default_str("9");
  app.add_option("-m,--methods", methodsText,
                 "the analyses to run: digits 1 to 5 for the five methods" + fitDigits + "; or none for set-up only")
      ->type_name("DIGITS|none")
      ->default_str(allDigits);
  app.add_option("--seed", seedText, "the starting state of the bootstrap generator (default: the time of day)")
      ->type_name("INT 0..4294967295");

  SettingOption settingOptions[] = {
      {"--digits", "INT 0..255", "4", "digits after the point in the report", {}},
      {"--tabular-length", "INT 0..255", "10", "width of the report's table fields", {}},
      {"--tolerance", "REAL", "1E-15", "smallest magnitude taken as non-zero", {}},
      {"--unit-partitions", "INT 1..65535", "10", "steps per unit of n on the grid", {}},
      {"--t-pearson", "REAL", "1.5", "Student t of the test on R2", {}},
      {"--t-intercept", "REAL", "3", "Student t of the test on the intercept", {}},
      {"--t-slope", "REAL", "2", "Student t of the interval of K", {}},
      {"--t-bootstrap", "REAL", "2", "Student t of the bootstrap intervals", {}},
      {"--replications", "INT 0..65535", "300", "bootstrap replications", {}},
  };
  for (SettingOption& option : settingOptions)
    app.add_option(option.name, option.text, option.help)->type_name(option.type)->default_str(option.defaultText);
  app.add_option("--fit-level", levelText, "the confidence level of the direct fit's intervals")
      ->type_name("REAL 0..1")
      ->default_str("0.95");
  app.add_option("--error-model", errorModelText,
                 "how the pairs carry their errors, for the fits' weights and intervals: both (relative errors on "
                 "[E]_b and [E]_f), bound ([E]_b only: the plain least squares of ln [E]_b) or mass-balance "
                 "([E]_f = total - [E]_b)")
      ->type_name("both|bound|mass-balance")
      ->default_str("both");
  app.add_option("--error-ratio", errorRatioText,
                 "with --error-model both, the relative error of [E]_f over that of [E]_b")
      ->type_name("REAL > 0")
      ->default_str("1");

  app.add_option("-j,--jobs", jobsText, "run up to N data files at once (N from 1 up)")->type_name("N")->default_str("1");
  std::string outputDir;
  app.add_option("--output-dir", outputDir,
                 "write each run's files to DIR instead of beside its data file, named after its base name")
      ->type_name("DIR");
  app.add_option("--json", command.json,
                 "the settings, the data and every analysis' results as one JSON document; - for standard output "
                 "(the messages then go to standard error)")
      ->type_name("FILE|-");
  app.add_option("--json-lines", command.jsonLines,
                 "one compact JSON document per data file, a line each, added once each run is saved (an "
                 "earlier FILE is replaced when the batch starts); - for standard output")
      ->type_name("FILE|-");
  app.add_option("--summary", command.summary,
                 "CSV, one row per data file: each analysis' status, best n and K, intervals and error; - for "
                 "standard output (as for every table; the messages then go to standard error)")
      ->type_name("FILE|-");
  app.add_option("--results", command.results, "CSV, one row per data file and analysis")->type_name("FILE|-");
  app.add_option("--candidates", command.candidates, "CSV, every ranked candidate of Methods 1 to 4")
      ->type_name("FILE|-");
  app.add_option("--replicates", command.replicates, "CSV, every bootstrap replicate")->type_name("FILE|-");
  app.add_option("--curves", command.curves, "CSV, the fitted isotherm of each analysis and each point's residuals")
      ->type_name("FILE|-");
  app.add_option("--plot", command.plot,
                 "draw the figures (.svg or .png); with several data files one file each, named FILE's stem + "
                 "\"-\" + the data file's base name + FILE's extension")
      ->type_name("FILE");
  GlobalTexts globalTexts;
  AddGlobalOptions(app, globalTexts);
  SignalTexts signalTexts;
  AddSignalOptions(app, signalTexts);
  ReportTexts reportTexts;
  AddReportOptions(app, command.report, reportTexts);
  app.add_flag("-q,--quiet", command.quiet, "no progress line and no line per file of a batch on standard error");
  std::string filesFrom;
  bool nulSeparated = false;
  app.add_option("--files-from", filesFrom,
                 "read more data files from FILE (- for standard input), one name a line; they run after those "
                 "named on the command line")
      ->type_name("FILE|-");
  app.add_flag("-0,--null", nulSeparated, "with --files-from, the names are separated by NUL characters");
  app.add_flag("--keep-folders", command.keepFolders,
               "with --output-dir, each run's files go to the data file's folder mirrored under DIR: a/b.dat to "
               "DIR/a/b.*, /x/y/b.dat to DIR/x/y/b.*");
  app.add_flag("--resume", command.resume,
               "skip a data file whose committed results were made from the same data and settings (by a run "
               "with --resume, which commits a stamp of both as <base>.RUN)");
  std::string stdinName;
  app.add_option("--name", stdinName,
                 "the base name of the data file - (read from standard input), kept as BASE.dat in the output "
                 "folder (or the working folder) beside its results")
      ->type_name("BASE");
  app.add_flag("--strict", command.strict,
               "exit 3 when a run finished with warnings or with a method that found no result");

  auto usage = [](const std::string& message) { return BadUsage("orvalen-fit", message); };
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return ParseFailed(app, e, "orvalen-fit", argc, argv);
  }
  if (!app.get_option("--files-from")->empty()) {
    const size_t named = command.dataFiles.size();
    const std::string why = ReadFileList(filesFrom, nulSeparated, command.dataFiles);
    if (!why.empty()) return usage("--files-from: " + why);
    if (command.dataFiles.size() == named && named == 0)
      return usage("--files-from: " + (filesFrom == "-" ? std::string("standard input") : filesFrom) +
                   " names no data file");
  } else if (nulSeparated) {
    return usage("--null belongs to --files-from");
  }
  for (SettingOption& option : settingOptions) option.given = !app.get_option(option.name)->empty();
  // A data file is required, but for a signal fit, whose titration is a table's.
  if (command.dataFiles.empty() && app.get_option("--signal")->empty()) return usage("DATAFILE is required");

  for (const std::string& dataFile : command.dataFiles)
    if (dataFile == "-" && filesFrom == "-")
      return usage("standard input can be read once: --files-from - and the data file - both read it");
  for (const std::string& dataFile : command.dataFiles)
    if (dataFile != "-" && !EndsWithInAnyCase(dataFile, ".dat"))
      return usage("the data file must be a .dat file: " + dataFile);

  RunSettings& settings = command.settings;
  settings = DefaultSettings();
  auto parsed = [&](SettingOption& option) -> bool {
    if (!option.given) return true;
    std::string text = FieldText(option.text);
    const std::string name = option.name;
    if (name == "--digits") return !ParseByteSetting(text, settings.Digits);
    if (name == "--tabular-length") return !ParseByteSetting(text, settings.TabularLength);
    if (name == "--tolerance") return !ParseExtendedSetting(text, settings.Tolerance);
    if (name == "--unit-partitions") return !ParseUnitPartitions(option.text, settings);
    if (name == "--t-pearson") return !ParseRealSetting(text, settings.TPearsonR2);
    if (name == "--t-intercept") return !ParseRealSetting(text, settings.TIntercept);
    if (name == "--t-slope") return !ParseRealSetting(text, settings.TSlope);
    if (name == "--t-bootstrap") return !ParseRealSetting(text, settings.TBootstrap);
    return !ParseWordSetting(text, settings.BootstrapReplications);
  };
  for (SettingOption& option : settingOptions) {
    if (parsed(option)) continue;
    const std::string type = option.type;
    const std::string what = type == "INT 0..255"     ? "a whole number from 0 to 255"
                             : type == "INT 1..65535" ? "a whole number from 1 to 65535"
                             : type == "INT 0..65535" ? "a whole number from 0 to 65535"
                             : std::string(option.name) == "--tolerance" ? "a real number"
                                                                          : "a real number within the 6-byte range";
    return usage(option.name + std::string(": '") + option.text + "' is not " + what);
  }

  RunRequest& request = command.request;
  if (ReadUpperExtreme(upperText, request.upperExtreme))
    return usage("--upper-extreme: '" + upperText + "' is not a whole number");
  if (methodsText.empty()) return usage("--methods: give digits " + digitRange + ", or none");
  if (!SelectDigits(methodsText == "none" ? "" : methodsText, request))
    return usage("--methods: '" + methodsText + "' is not made of digits " + digitRange);
  if (!app.get_option("--seed")->empty()) {
    int64_t seed = 0;
    if (seedText.empty()) return usage("--seed: give a whole number from 0 to 4294967295");
    if (!ParseWholeNumber(seedText, seed) || seed < 0 || seed > 4294967295LL)
      return usage("--seed: '" + seedText + "' is not a whole number from 0 to 4294967295");
    request.seed = static_cast<uint32_t>(seed);
  }
  {
    double level = 0.0;
    const auto [end, error] = std::from_chars(levelText.data(), levelText.data() + levelText.size(), level);
    if (error != std::errc() || end != levelText.data() + levelText.size() || !(level > 0.0 && level < 1.0))
      return usage("--fit-level: '" + levelText + "' is not a number between 0 and 1, such as 0.95");
    request.fitLevel = level;
  }
  {
    const std::optional<fit::ErrorKind> kind = fit::ErrorKindOfKey(errorModelText);
    if (!kind) return usage("--error-model: '" + errorModelText + "' is not both, bound or mass-balance");
    double ratio = 0.0;
    const auto [end, error] =
        std::from_chars(errorRatioText.data(), errorRatioText.data() + errorRatioText.size(), ratio);
    if (error != std::errc() || end != errorRatioText.data() + errorRatioText.size() || !std::isfinite(ratio) ||
        !(ratio > 0.0))
      return usage("--error-ratio: '" + errorRatioText + "' is not a positive number, such as 1 or 0.5");
    if (!app.get_option("--error-ratio")->empty() && *kind != fit::ErrorKind::Both)
      return usage("--error-ratio: the ratio belongs to --error-model both, not " + errorModelText);
    request.fitErrors = fit::ErrorModel{*kind, ratio};
  }

  int64_t jobs = 0;
  if (!ParseWholeNumber(jobsText, jobs) || jobs < 1)
    return usage("--jobs: '" + jobsText + "' is not a whole number from 1 up");
  command.jobs = static_cast<unsigned>(std::min<int64_t>(jobs, 1024));

  if (!app.get_option("--output-dir")->empty()) {
    if (outputDir.empty()) return usage("--output-dir: give a folder");
    const std::string why = OutputFolderProblem(outputDir);
    if (!why.empty()) return usage("--output-dir: " + why);
    command.outputDir = outputDir.back() == '/' ? outputDir : outputDir + "/";
  }
  if (command.keepFolders && command.outputDir.empty()) return usage("--keep-folders belongs to --output-dir");
  StandardInputData standardInput;
  const bool fromStandardInput =
      std::find(command.dataFiles.begin(), command.dataFiles.end(), "-") != command.dataFiles.end();
  if (command.keepFolders && fromStandardInput)
    return usage("--keep-folders: the data file - has no folder to mirror");
  {
    const std::string why = TakeStandardInput(command.dataFiles, stdinName, command.outputDir, standardInput);
    if (!why.empty()) return usage(why);
  }
  for (const std::string& dataFile : command.dataFiles) {
    bool climbs = false;
    if (command.keepFolders) MirroredFolder(SplitDataFileName(dataFile).DataDirectory, climbs);
    if (climbs) return usage("--keep-folders: " + dataFile + " lies above the working folder, out of " + outputDir);
  }

  // Every output but the figures may go to standard output as "-".
  const auto outputs = command.Outputs();
  for (const auto& [option, path] : outputs) {
    if (app.get_option(option)->empty()) continue;
    const bool figures = std::string(option) == "--plot";
    if (path->empty() || (figures && *path == "-"))
      return usage(std::string(option) + ": give a file name" + (figures ? "" : ", or - for standard output"));
  }
  if (!command.plot.empty() && !EndsWithInAnyCase(command.plot, ".svg") && !EndsWithInAnyCase(command.plot, ".png"))
    return usage("--plot: the file must end in .svg or .png: " + command.plot);

  const std::string shared =
      FindSharedRunFiles(command.dataFiles, [&command](const std::string& file) { return command.FilesOf(file); });
  if (!shared.empty()) return usage(shared);
  const std::string signal = CheckSignalOptions(app, signalTexts, command);
  if (!signal.empty()) return usage(signal);
  const std::string global = CheckGlobalOptions(app, globalTexts, command);
  if (!global.empty()) return usage(global);
  if (command.resume && command.global)
    return usage("--resume cannot go with --global: the global fit needs the run of every file");
  const std::string report = CheckReportOptions(app, reportTexts, command);
  if (!report.empty()) return usage(report);
  if (!command.plot.empty() && command.dataFiles.size() > 1) {
    std::set<std::string> names;
    for (const std::string& dataFile : command.dataFiles)
      if (!names.insert(Lowered(PlotPathFor(command.plot, dataFile, command.dataFiles.size()))).second)
        return usage("--plot: two data files of the base name " + SplitDataFileName(dataFile).BaseName +
                     " would draw to the same file");
  }
  const std::string outputProblem = CheckOutputs(command);
  if (!outputProblem.empty()) return usage(outputProblem);
  // The tables of a resumed batch hold the runs it makes: one over an earlier file would lose the rows of
  // the files it skips.
  if (command.resume)
    for (const auto& [option, path] : outputs)
      if (std::string(option) != "--plot" && !path->empty() && *path != "-" && PathExists(*path))
        return usage(std::string("--resume: ") + option + " " + *path +
                     " is there already, with the rows of files this batch may skip; name a new file");
  // Only a command found good makes folders and keeps the titration it read.
  std::vector<std::string> folders;
  if (command.keepFolders)
    for (const std::string& dataFile : command.dataFiles) folders.push_back(command.FilesOf(dataFile).ResultFolder());
  std::string why = MakeFolders(folders);
  if (why.empty()) why = SaveStandardInput(standardInput);
  if (!why.empty()) {
    std::cerr << "orvalen-fit: " << why << '\n';
    return 1;
  }
  return -1;
}

}  // namespace orvalen
