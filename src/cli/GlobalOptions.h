#pragma once
// The command line of the global fit: --global NAME, --share and --model, with the checks that make them
// bad usage (exit 2).
#include <string>
#include <vector>

#include "platform/OutputFile.h"

namespace CLI {
class App;
}

namespace orvalen {

struct FitCommand;

struct GlobalTexts {
  std::string name, share = "all", model = "noncooperative";
};

// Adds the options to the command line.
void AddGlobalOptions(CLI::App& app, GlobalTexts& texts);

// Checks the options once parsed into `command` (its data files and output folder set); the text that
// refuses them, or empty.
std::string CheckGlobalOptions(const CLI::App& app, const GlobalTexts& texts, FitCommand& command);

// The files the global fit writes, for the check that no two outputs are one file: <NAME>.FIT and the
// figure of --plot.
std::vector<NamedPath> GlobalOutputs(const FitCommand& command);

// Where the global fit's figure goes: the --plot file's stem, "-", NAME and its extension.
std::string GlobalPlotPath(const FitCommand& command);

}  // namespace orvalen
