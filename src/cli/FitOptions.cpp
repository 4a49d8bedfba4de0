/*
 * Turns the command line of orvalen-fit into a checked FitCommand, or into an exit status when
 * there is nothing to run. Most option values are first taken as plain text, and after the parse
 * each is converted and range-checked, so that the message can quote what was typed. Checks that
 * need several values together, such as shared result files and outputs that clash with a run's
 * own files, come last because they rely on the data files and output folder already being
 * settled. The small helpers compare names, suggest a mistyped option's likely spelling and derive
 * each data file's figure path.
 */
#include "cli/FitOptions.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <iostream>
#include <set>

#include "cli/GlobalOptions.h"
#include "grid/settings/SettingsText.h"
#include "grid/FileNames.h"
#include "grid/data/DataSetup.h"
#include "service/Batch.h"
#include "service/Registry.h"
#include "platform/NumberText.h"
#include "platform/OutputFile.h"
#include "platform/RunStaging.h"

namespace orvalen {
namespace {

// Goes through unsigned char because std::tolower is undefined for negative values, which a plain
// char holds for bytes above 127 where char is signed.
std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A setting as its field in the settings window reads it: the text is kept as given and parsed after.
struct SettingOption {
  // The table in ParseFitCommand fills these fields by position, so their order here must match
  // it.
  const char* name;
  const char* type;
  // Shown in the help only; the value used when the option is absent comes from DefaultSettings().
  const char* defaultText;
  const char* help;
  // The parser keeps a reference to this string and writes into it, so the object must stay in
  // place until parsing is over.
  std::string text;
  // Tells an option left out from one given with an empty text; it can be set only after the
  // parse.
  bool given = false;
};

// The files each run reads or writes, which no output may be written over.
std::vector<NamedPath> RunFilesOf(const FitCommand& command) {
  // The report and the data copy, then every file of every analysis, each once.
  std::vector<std::string> extensions = {kReportExtension, kDataCopyExtension};
  // Several analyses may name the same extension, so each is looked up before it is added; the
  // list is short enough for a linear search.
  for (const Analysis& a : Analyses())
    for (const std::string& extension : a.info.extensions)
      if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
        extensions.push_back(extension);
  std::vector<NamedPath> files;
  for (const std::string& dataFile : command.dataFiles) {
    const RunFiles run = command.FilesOf(dataFile);
    files.emplace_back("the data file", dataFile);
    std::string clash;
    // The data file may be found under another spelling than the one typed. Both names are then
    // listed, so that an output cannot slip past by matching only one of them.
    const std::string found = FindDataFile(run, clash);
    if (!found.empty() && found != dataFile) files.emplace_back("the data file", found);
    for (const std::string& extension : extensions) files.emplace_back("the result file", run.Path(extension));
    files.emplace_back("the lock file", LockFileOf(run));
  }
  return files;
}

// Counts the fewest insertions, deletions and replacements that turn `a` into `b`; "--sed" and
// "--seed" are 1 apart. One row of the usual table is enough, as each cell needs only its left,
// upper and upper-left neighbours.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  // Row 0: making the first j characters of `b` out of nothing takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value must be saved before row[j] is overwritten, since it is the upper-left
      // neighbour of the next column.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Why `path` cannot take the run's files, or "" when it is a folder.
std::string NotAFolder(const std::string& path) {
  // The text returned begins with a space because the caller puts it straight after the path. stat
  // follows links, so a link to a folder is accepted; a failure other than a missing path, such as
  // a denied one, is told as "is not a folder".
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? " does not exist; make the folder first" : " is not a folder";
  return S_ISDIR(st.st_mode) ? "" : " is not a folder";
}

}  // namespace

// The data file's own name gives the base name, and only the place of the results changes.
// ParseFitCommand leaves outputDir untouched without --output-dir and otherwise makes it end in a
// slash.
RunFiles FitCommand::FilesOf(const std::string& dataFile) const {
  RunFiles files = SplitDataFileName(dataFile);
  files.ResultDirectory = outputDir;
  return files;
}

// Only `text` is lowered, so the suffix must be passed in lower case or it cannot match. The size
// test comes first because the subtraction would wrap round for a text shorter than the suffix.
bool EndsWithInAnyCase(const std::string& text, const std::string& lowerSuffix) {
  return text.size() >= lowerSuffix.size() && Lowered(text.substr(text.size() - lowerSuffix.size())) == lowerSuffix;
}

// With one data file the path is used as given. With several, "out/fig.svg" and a data file of
// base name A1 give "out/fig-A1.svg".
std::string PlotPathFor(const std::string& plotPath, const std::string& dataFile, size_t fileCount) {
  if (fileCount == 1) return plotPath;
  const size_t slash = plotPath.rfind('/');
  const size_t dot = plotPath.rfind('.');
  // A dot before the last slash belongs to a folder: in "v1.2/fig" the stem runs to the end and
  // the base name is simply appended.
  const size_t stemEnd = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? plotPath.size() : dot;
  return plotPath.substr(0, stemEnd) + "-" + SplitDataFileName(dataFile).BaseName + plotPath.substr(stemEnd);
}

// Drops any "=value" first, so "--sede=5" is compared as "--sede". Words without two leading
// dashes get no suggestion, and of equally near options the earliest in `known` is returned.
std::string NearestOption(const std::string& mistyped, const std::vector<std::string>& known) {
  std::string word = mistyped.substr(0, mistyped.find('='));
  if (word.rfind("--", 0) != 0) return "";
  // A known option that begins with what was typed is the likeliest ("--upper"); otherwise the one fewest
  // edits away, when that is a small part of its length.
  for (const std::string& option : known)
    if (word.size() >= 4 && option.rfind(word, 0) == 0) return option;
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& option : known) {
    const size_t distance = EditDistance(word, option);
    if (best.empty() || distance < bestDistance) {
      best = option;
      bestDistance = distance;
    }
  }
  // Two edits are allowed for short options and a quarter of the length for long ones: "--sede" is
  // 2 from "--seed" and is accepted, and "--unit-partitions", 17 characters long, allows 4. Beyond
  // that a suggestion would be a wild guess.
  return !best.empty() && bestDistance <= std::max<size_t>(2, best.size() / 4) ? best : "";
}

// Returns -1 when the command is complete and the caller should go on; any other value is the exit
// status, 0 after the help or version text and 2 for a usage error. After a status of 0 or more,
// `command` may be only partly filled.
int ParseFitCommand(int argc, char** argv, FitCommand& command) {
  CLI::App app{"Fits the McGhee-von Hippel model to titrations, as \"Execute\" does, writing the report "
               "and result files beside each data file (or in --output-dir), and the fits of the isotherm with "
               "the test of cooperativity to <base>.FIT."};
  app.set_version_flag("--version", std::string("orvalen-fit ") + ORVALEN_VERSION);
  app.get_formatter()->column_width(36);
  // Every analysis runs unless -m says otherwise; the help names each fit's digit after the methods'.
  std::string allDigits, fitDigits;
  // The range shown to the user ends at the last analysis' digit, so Analyses() has to list its
  // digits in rising order without gaps for that range to be true. Each fit's name has its first
  // letter lowered because it stands inside a sentence.
  for (const Analysis& a : Analyses()) {
    allDigits += a.info.digit;
    if (a.info.kind != AnalysisKind::Fit) continue;
    std::string name = a.info.name;
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    fitDigits += std::string(", ") + a.info.digit + " for the " + name;
  }
  const std::string digitRange = std::string("1 to ") + allDigits.back();
  // These starting texts are real defaults: when an option is left out, its text passes through
  // the same checks below as a typed one. The default_str calls only repeat them for the help and
  // must be changed along with them.
  std::string upperText = "9", methodsText = allDigits, seedText, jobsText = "1", levelText = "0.95";
  std::string errorModelText = "both", errorRatioText = "1";
  app.add_option("DATAFILE", command.dataFiles,
                 "the data files (.dat in any letter case), each run in turn with the same settings")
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

  // An option added here also needs its own branch in the `parsed` lambda below, whose last line
  // takes whatever is left as --replications. A new type text needs wording in the error message
  // too.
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

  app.add_option("-j,--jobs", jobsText, "run up to N data files at once")->type_name("INT 1..")->default_str("1");
  std::string outputDir;
  app.add_option("--output-dir", outputDir,
                 "write each run's files to DIR instead of beside its data file, named after its base name")
      ->type_name("DIR");
  app.add_option("--json", command.json,
                 "the settings, the data and every analysis' results as one JSON document; - for standard output "
                 "(the messages then go to standard error)")
      ->type_name("FILE|-");
  app.add_option("--json-lines", command.jsonLines,
                 "one compact JSON document per data file, a line each, written as each run ends; - for "
                 "standard output")
      ->type_name("FILE|-");
  app.add_option("--summary", command.summary,
                 "CSV, one row per data file: each analysis' status, best n and K, intervals and error")
      ->type_name("FILE");
  app.add_option("--results", command.results, "CSV, one row per data file and analysis")->type_name("FILE");
  app.add_option("--candidates", command.candidates, "CSV, every ranked candidate of Methods 1 to 4")
      ->type_name("FILE");
  app.add_option("--replicates", command.replicates, "CSV, every bootstrap replicate")->type_name("FILE");
  app.add_option("--curves", command.curves, "CSV, the fitted isotherm of each analysis and each point's residuals")
      ->type_name("FILE");
  app.add_option("--plot", command.plot,
                 "draw the figures (.svg or .png); with several data files one file each, named FILE's stem + "
                 "\"-\" + the data file's base name + FILE's extension")
      ->type_name("FILE");
  GlobalTexts globalTexts;
  AddGlobalOptions(app, globalTexts);
  SignalTexts signalTexts;
  AddSignalOptions(app, signalTexts);
  app.add_flag("-q,--quiet", command.quiet, "no progress line and no line per file of a batch on standard error");
  app.add_flag("--strict", command.strict,
               "exit 3 when a run finished with warnings or with a method that found no result");

  // Returns the status as well as printing, so a failed check can be written as a single return.
  auto usage = [](const std::string& message) {
    std::cerr << "orvalen-fit: " << message << "\nRun with --help for more information.\n";
    return 2;
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::ExtrasError& e) {
    std::vector<std::string> known;
    // get_lnames gives the long names without their dashes, which are put back so that they
    // compare with the words as typed.
    for (const CLI::Option* option : app.get_options())
      for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
    std::string hint;
    // The words are scanned again for the first one with two dashes that the parser does not know
    // and that has a near match. The part from '=' on is cut for the lookup, otherwise a valid
    // "--seed=5" would count as unknown.
    for (int i = 1; i < argc && hint.empty(); ++i)
      if (std::string(argv[i]).rfind("--", 0) == 0 && app.get_option_no_throw(std::string(argv[i]).substr(0, std::string(argv[i]).find('='))) == nullptr) {
        const std::string nearest = NearestOption(argv[i], known);
        if (!nearest.empty()) hint = std::string(argv[i]) + " is not an option; did you mean " + nearest + "?";
      }
    if (!hint.empty()) return usage(hint);
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const CLI::ParseError& e) {
    // The library's exit prints the help, version or error text and returns 0 for the first two;
    // its various error codes are all folded into 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  for (SettingOption& option : settingOptions) option.given = !app.get_option(option.name)->empty();
  // A data file is required, but for a signal fit, whose titration is a table's.
  if (command.dataFiles.empty() && app.get_option("--signal")->empty()) {
    std::cerr << "DATAFILE is required\nRun with --help for more information.\n";
    return 2;
  }

  for (const std::string& dataFile : command.dataFiles)
    if (!EndsWithInAnyCase(dataFile, ".dat")) return usage("the data file must be a .dat file: " + dataFile);

  RunSettings& settings = command.settings;
  // Every setting starts from its default, since the loop below changes only those that were
  // given.
  settings = DefaultSettings();
  // Gives true when the option is absent or its text was accepted. The setting parsers return true
  // on failure, hence the negations; ParseWholeNumber further down works the other way round and
  // returns true on success.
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
    // The type text picks the wording for whole numbers. --tolerance shares the type REAL with the
    // Student t options but is read by another parser, so it is told apart by its name.
    const std::string what = type == "INT 0..255"     ? "a whole number from 0 to 255"
                             : type == "INT 1..65535" ? "a whole number from 1 to 65535"
                             : type == "INT 0..65535" ? "a whole number from 0 to 65535"
                             : std::string(option.name) == "--tolerance" ? "a real number"
                                                                          : "a real number within the 6-byte range";
    return usage(option.name + std::string(": '") + option.text + "' is not " + what);
  }

  RunRequest& request = command.request;
  // Like the setting parsers, this returns true when the text is refused.
  if (ReadUpperExtreme(upperText, request.upperExtreme))
    return usage("--upper-extreme: '" + upperText + "' is not a whole number");
  // An empty text is refused before "none" is turned into an empty selection; otherwise a blank
  // value, say from an unset shell variable, would quietly run set-up only.
  if (methodsText.empty()) return usage("--methods: give digits " + digitRange + ", or none");
  if (!SelectDigits(methodsText == "none" ? "" : methodsText, request))
    return usage("--methods: '" + methodsText + "' is not made of digits " + digitRange);
  // Without the option the request's seed is left unset, which is how a seed that was chosen is
  // told from none.
  if (!app.get_option("--seed")->empty()) {
    int64_t seed = 0;
    if (seedText.empty()) return usage("--seed: give a whole number from 0 to 4294967295");
    // The value is read into 64 bits and checked before it is narrowed to 32, so -1 and 4294967296
    // are refused instead of wrapping to 4294967295 and 0.
    if (!ParseWholeNumber(seedText, seed) || seed < 0 || seed > 4294967295LL)
      return usage("--seed: '" + seedText + "' is not a whole number from 0 to 4294967295");
    request.seed = static_cast<uint32_t>(seed);
  }
  {
    double level = 0.0;
    const auto [end, error] = std::from_chars(levelText.data(), levelText.data() + levelText.size(), level);
    // from_chars stops at the first character it cannot use, so the end must be compared as well:
    // "0.95x" would otherwise pass as 0.95. Writing the range as a negated condition also refuses
    // "nan", for which every comparison is false. A percentage such as 95 is out of range.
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
    // "inf" is read without error and is greater than 0, so it needs the separate finite test.
    if (error != std::errc() || end != errorRatioText.data() + errorRatioText.size() || !std::isfinite(ratio) ||
        !(ratio > 0.0))
      return usage("--error-ratio: '" + errorRatioText + "' is not a positive number, such as 1 or 0.5");
    // A ratio that was typed is refused with the other models even when it is 1, rather than being
    // ignored; left out, the default of 1 goes into the error model whichever kind was chosen.
    if (!app.get_option("--error-ratio")->empty() && *kind != fit::ErrorKind::Both)
      return usage("--error-ratio: the ratio belongs to --error-model both, not " + errorModelText);
    request.fitErrors = fit::ErrorModel{*kind, ratio};
  }

  int64_t jobs = 0;
  if (!ParseWholeNumber(jobsText, jobs) || jobs < 1)
    return usage("--jobs: '" + jobsText + "' is not a whole number from 1 up");
  // Larger counts are lowered without a message, so 5000 becomes 1024; doing it before the cast
  // keeps a huge number from being cut to its low bits.
  command.jobs = static_cast<unsigned>(std::min<int64_t>(jobs, 1024));

  // The folder is kept in a local string until it has been checked. The empty case must be refused
  // first, because back() below is undefined on an empty string.
  if (!app.get_option("--output-dir")->empty()) {
    if (outputDir.empty()) return usage("--output-dir: give a folder");
    const std::string why = NotAFolder(outputDir);
    if (!why.empty()) return usage("--output-dir: " + outputDir + why);
    // The slash at the end lets file names be appended directly: "out" becomes "out/", and "out/"
    // stays as it is.
    command.outputDir = outputDir.back() == '/' ? outputDir : outputDir + "/";
  }

  struct Named {
    const char* option;
    // A reference into `command`, so the table reads the paths the parser stored there and holds
    // no copies.
    std::string& path;
    bool standardOutput;  // "-" is standard output
  };
  const Named outputs[] = {{"--json", command.json, true},          {"--json-lines", command.jsonLines, true},
                           {"--summary", command.summary, false},   {"--results", command.results, false},
                           {"--candidates", command.candidates, false}, {"--replicates", command.replicates, false},
                           {"--curves", command.curves, false},     {"--plot", command.plot, false}};
  // From here on an empty path means the output was not asked for, so an option given with an
  // empty value has to be refused now or it would be dropped in silence. Only the two JSON outputs
  // take "-".
  for (const Named& output : outputs) {
    if (app.get_option(output.option)->empty()) continue;
    if (output.path.empty() || (!output.standardOutput && output.path == "-"))
      return usage(std::string(output.option) + ": give a file name" + (output.standardOutput ? ", or - for standard output" : ""));
  }
  if (command.json == "-" && command.jsonLines == "-")
    return usage("--json and --json-lines cannot both write to standard output");
  if (!command.plot.empty() && !EndsWithInAnyCase(command.plot, ".svg") && !EndsWithInAnyCase(command.plot, ".png"))
    return usage("--plot: the file must end in .svg or .png: " + command.plot);

  // This and the two checks after it return the message to show, or an empty string when all is
  // well. It needs command.outputDir, so it must follow the folder check above.
  const std::string shared = FindSharedRunFiles(command.dataFiles, command.outputDir);
  if (!shared.empty()) return usage(shared);
  const std::string signal = CheckSignalOptions(app, signalTexts, command);
  if (!signal.empty()) return usage(signal);
  const std::string global = CheckGlobalOptions(app, globalTexts, command);
  if (!global.empty()) return usage(global);
  if (!command.plot.empty() && command.dataFiles.size() > 1) {
    std::set<std::string> names;
    // Names are compared in lower case, so data files A1.dat and a1.dat are refused together even
    // where the file system would keep their figures apart.
    for (const std::string& dataFile : command.dataFiles)
      if (!names.insert(Lowered(PlotPathFor(command.plot, dataFile, command.dataFiles.size()))).second)
        return usage("--plot: two data files of the base name " + SplitDataFileName(dataFile).BaseName +
                     " would draw to the same file");
  }
  // Collects each real path the command will write, paired with the option that named it so a
  // clash can be reported by that name. Standard output is left out, as it is no file.
  std::vector<NamedPath> files;
  for (const Named& output : outputs) {
    if (output.path.empty() || output.path == "-") continue;
    if (std::string(output.option) == "--plot") {
      // --plot stands for one figure per data file, so the derived paths are entered rather than
      // the one that was typed.
      for (const std::string& dataFile : command.dataFiles)
        files.emplace_back("--plot", PlotPathFor(command.plot, dataFile, command.dataFiles.size()));
    } else {
      files.emplace_back(output.option, output.path);
    }
  }
  for (NamedPath& output : GlobalOutputs(command)) files.push_back(std::move(output));
  // Without outputs nothing can clash: a long batch's run files (some 17 names a data file) are not
  // even listed.
  if (files.empty()) return -1;
  const std::string clash = FindOutputClash(files, RunFilesOf(command));
  if (!clash.empty()) return usage(clash);
  return -1;
}

}  // namespace orvalen
