// orvalen-fit: runs "Execute" on a data file from the command line.
#include <CLI/CLI.hpp>

#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "app/RunSequence.h"
#include "app/SettingsText.h"
#include "platform/NumberText.h"

namespace {

using namespace orvalen;

// Messages go to standard output, one line each; a set-up failure's detail goes to standard error.
class ConsoleSink : public MessageSink {
 public:
  void Show(const std::string& text, const std::string& detail) override {
    std::cout << text << '\n' << std::flush;
    if (!detail.empty()) std::cerr << "orvalen-fit: " << detail << '\n';
  }
};

bool EndsWithDat(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".dat";
}

struct SettingOption {
  explicit SettingOption(const char* optionName) : name(optionName) {}
  const char* name;
  std::string text;
  bool given = false;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Fits the McGhee-von Hippel model to one titration, as \"Execute\" does, writing the report "
               "and result files beside the data file."};
  app.set_version_flag("--version", "orvalen-fit 1.0");
  std::string dataFile;
  std::string upperText = "9";
  std::string methodsText = "12345";
  std::string seedText;
  app.add_option("DATAFILE", dataFile, "the data file (.dat in any letter case)")->required();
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

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  for (SettingOption* option : settingOptions) option->given = !app.get_option(option->name)->empty();

  auto usage = [](const std::string& message) {
    std::cerr << "orvalen-fit: " << message << "\nRun with --help for more information.\n";
    return 2;
  };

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
  request.files = SplitDataFileName(dataFile);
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

  if (!seedText.empty()) {
    int64_t seed = 0;
    if (!ParseWholeNumber(seedText, seed) || seed < 0 || seed > 4294967295LL)
      return usage("--seed: '" + seedText + "' is not a whole number from 0 to 4294967295");
    request.seed = static_cast<uint32_t>(seed);
  }

  ConsoleSink sink;
  const RunReport report = RunSequence(request, settings, sink);
  return report.outcome == RunOutcome::Finished ? 0 : 1;
}
