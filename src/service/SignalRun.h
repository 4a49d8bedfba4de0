#pragma once
// The signal fit of a table's titration, as orvalen-fit --signal makes it: the fit, its file <base>.SIG
// and the data file of the pairs it implies, <base>-signal.dat, committed together under the lock of
// <base>, as a run commits its files.
#include <optional>
#include <string>
#include <vector>

#include "analyses/signal/SignalFit.h"
#include "platform/RunSettings.h"
#include "results/Warnings.h"

namespace orvalen {

struct SignalRequest {
  std::string table;  // the table as the user named it
  RunFiles files;     // <base>: the table's stem, in the output folder or the table's
  const models::BindingModel* binding = nullptr;
  std::optional<double> freeSignal;
  bool offset = false;
  double level = 0.95;
};

struct SignalRecord {
  SignalRequest request;
  std::optional<fit::SignalFit> fit;
  std::string failure;                 // why there is no fit
  std::vector<fit::Warning> warnings;
  bool written = false;                // the files were committed
  std::string derivedFile;             // the data file of the implied pairs, when written
  bool Succeeded() const { return fit && fit->fit.fitted && written; }
};

// The extension of the signal fit's file, and the suffix of the data file of its pairs.
extern const char* const kSignalExtension;    // ".SIG"
extern const char* const kSignalPairsSuffix;  // "-signal"

// The request for `table`, its files in `resultFolder` (with its trailing "/") or beside the table.
SignalRequest MakeSignalRequest(const std::string& table, const std::string& resultFolder);

SignalRecord RunSignal(const SignalRequest& request, const fit::SignalInput& input);

// The text of a data file of the pairs [E]_b, [E]_f with [DNA]_o, in the program's format, and notes
// after the pairs (each line beginning with a word, never read as a pair).
std::string DataFileOfPairs(double dnaTotal, const std::vector<double>& bound, const std::vector<double>& freeLigand,
                            const std::vector<std::string>& notes);

}  // namespace orvalen
