#pragma once
// The command line of the signal fit: --signal TABLE with --free-signal, --offset and the columns, and
// the checks that make them bad usage (exit 2).
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace orvalen {

struct FitCommand;

struct SignalTexts {
  std::string table, freeSignal, ligand, dna, reading;
  bool offset = false;
};

// What --signal asks for, checked.
struct SignalCommand {
  std::string table;
  std::optional<double> freeSignal;  // per mol/L
  bool offset = false;
  std::string ligand, dna, reading;  // the columns by name or number, or empty: guessed from the names;
                                     // `dna` may be a value with its unit ("40 µM") instead
};

void AddSignalOptions(CLI::App& app, SignalTexts& texts);
// The text that refuses the options, or empty; `command.signal` set when --signal was given.
std::string CheckSignalOptions(const CLI::App& app, const SignalTexts& texts, FitCommand& command);

}  // namespace orvalen
