/*
 * Registers the options of the global fit with the parser, turns their parsed texts into the
 * command's model and global request, and works out which files that fit writes. The parser fills
 * a GlobalTexts, CheckGlobalOptions reads it once parsing is over, and the two path functions then
 * depend on the request that check stored.
 */
#include "cli/GlobalOptions.h"

#include <CLI/CLI.hpp>

#include "cli/FitOptions.h"
#include "service/GlobalRun.h"
#include "service/RunAnalysis.h"

namespace orvalen {

// CLI11 keeps references to the fields of `texts`, so it must outlive the parse. default_str only
// changes the help; the defaults that apply are GlobalTexts' initializers, and the two must agree.
void AddGlobalOptions(CLI::App& app, GlobalTexts& texts) {
  app.add_option("--global", texts.name,
                 "after each file's own run, fit every file's titration together (the files in one "
                 "concentration unit) and write NAME.FIT to the output folder, or the first file's folder")
      ->type_name("NAME");
  app.add_option("--share", texts.share,
                 "with --global, the parameters every titration shares (the others are fitted per titration): "
                 "all, or keys joined by commas (n, K, omega or w)")
      ->type_name("all|KEYS")
      ->default_str("all");
  app.add_option("--model", texts.model, "with --global or --signal, the binding model fitted")
      ->type_name("noncooperative|cooperative")
      ->default_str("noncooperative");
}

std::string CheckGlobalOptions(const CLI::App& app, const GlobalTexts& texts, FitCommand& command) {
  // Presence is asked of the parser because the texts of --share and --model are never empty by
  // default. get_option throws for an unregistered name, so --signal must have been added to `app`
  // too.
  const bool global = !app.get_option("--global")->empty(), signal = !app.get_option("--signal")->empty();
  if (!global && !app.get_option("--share")->empty()) return "--share belongs to --global NAME";
  if (!global && !signal && !app.get_option("--model")->empty()) return "--model belongs to --global NAME or --signal TABLE";
  for (const ModelChoice& m : ModelChoices())
    if (texts.model == m.key) command.model = m.model;
  // Detecting an unknown key relies on command.model being null on entry, as FitCommand
  // initializes it.
  if (command.model == nullptr) return "--model: '" + texts.model + "' is not noncooperative or cooperative";
  if (!global) return "";
  if (command.dataFiles.size() < 2) return "--global: a global fit needs at least two data files";
  const std::string problem = GlobalNameProblem(texts.name, command.dataFiles);
  if (!problem.empty()) return "--global: " + problem;
  const models::BindingModel* model = command.model;
  command.global = MakeGlobalRequest(texts.name, command.dataFiles, command.outputDir);
  command.global->model = model;
  if (!fit::ParseShared(*model, texts.share, command.global->shared)) {
    std::string keys;
    for (const models::Parameter& p : model->Parameters()) keys += std::string(keys.empty() ? "" : ", ") + p.key;
    return "--share: '" + texts.share + "' is not all or keys of the model's parameters (" + keys + ")";
  }
  // Copied from the run request, so the fit options must already be in command.request.
  command.global->level = command.request.fitLevel;
  command.global->errors = command.request.fitErrors;
  return "";
}

std::vector<NamedPath> GlobalOutputs(const FitCommand& command) {
  std::vector<NamedPath> outputs;
  if (!command.global) return outputs;
  outputs.emplace_back("--global", GlobalFilePath(*command.global));
  if (!command.plot.empty()) outputs.emplace_back("--plot", GlobalPlotPath(command));
  return outputs;
}

std::string GlobalPlotPath(const FitCommand& command) {
  // The count of 2 selects PlotPathFor's form for several files even though there is one figure:
  // "fig.svg" with the name "T7" gives "fig-T7.svg". command.global must be set.
  return PlotPathFor(command.plot, command.global->name + ".dat", 2);
}

}  // namespace orvalen
