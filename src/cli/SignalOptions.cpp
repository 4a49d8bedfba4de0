/*
 * Declares --signal and the options that go with it, then checks them and gathers them into a
 * SignalCommand. The number of --free-signal is parsed here, while the column choices stay text
 * until the table is read. An empty return means either that no signal fit was asked for or that
 * it was accepted; command.signal tells the two apart.
 */
#include "cli/SignalOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

#include "cli/FitOptions.h"

namespace orvalen {

void AddSignalOptions(CLI::App& app, SignalTexts& texts) {
  app.add_option("--signal", texts.table,
                 "fit the binding model to the signal of a titration of total ligand and DNA in a CSV or TSV "
                 "table, the mass balance solved at each point, to <stem>.SIG, with the pairs it implies in "
                 "<stem>-signal.dat; no data file with it")
      ->type_name("TABLE");
  app.add_option("--free-signal", texts.freeSignal,
                 "with --signal, the signal of free ligand per mol/L, from a ligand-only calibration (fitted "
                 "when not given)")
      ->type_name("REAL");
  app.add_flag("--offset", texts.offset, "with --signal, fit an offset of the signal (otherwise 0)");
  app.add_option("--ligand", texts.ligand, "with --signal, the column of total ligand (guessed from the names)")
      ->type_name("NAME|N");
  app.add_option("--dna", texts.dna,
                 "with --signal, the column of total DNA, or its value with a unit when it is constant "
                 "(\"40 uM\"; guessed from the names)")
      ->type_name("NAME|N|VALUE");
  app.add_option("--reading", texts.reading, "with --signal, the column of the signal (guessed from the names)")
      ->type_name("NAME|N");
}

std::string CheckSignalOptions(const CLI::App& app, const SignalTexts& texts, FitCommand& command) {
  const bool signal = !app.get_option("--signal")->empty();
  // Without --signal these options would have no effect, so they are refused rather than ignored.
  for (const char* option : {"--free-signal", "--offset", "--ligand", "--dna", "--reading"})
    if (!signal && !app.get_option(option)->empty()) return std::string(option) + " belongs to --signal TABLE";
  if (!signal) return "";
  if (texts.table.empty()) return "--signal: give a table";
  if (!command.dataFiles.empty()) return "--signal takes its titration from the table: give no data file with it";
  if (!app.get_option("--global")->empty()) return "--signal and --global cannot be combined";
  SignalCommand s;
  s.table = texts.table;
  s.offset = texts.offset;
  s.ligand = texts.ligand;
  s.dna = texts.dna;
  s.reading = texts.reading;
  // When the option is absent s.freeSignal is left as it was made, which stands for fitting it.
  if (!app.get_option("--free-signal")->empty()) {
    double value = 0.0;
    // from_chars ignores the locale and stops at the first character it cannot use: "12000x" ends
    // before the x, so the end test refuses it. It also reads "inf", which isfinite refuses.
    const auto [end, error] = std::from_chars(texts.freeSignal.data(), texts.freeSignal.data() + texts.freeSignal.size(), value);
    if (error != std::errc() || end != texts.freeSignal.data() + texts.freeSignal.size() || !std::isfinite(value))
      return "--free-signal: '" + texts.freeSignal + "' is not a number, such as 12000";
    s.freeSignal = value;
  }
  // Stored last, so a refused command line leaves command.signal untouched.
  command.signal = std::move(s);
  return "";
}

}  // namespace orvalen
