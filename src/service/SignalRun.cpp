/*
 * Turns a table's name into a signal request, runs the fit, and commits the fit's text and, when
 * there are usable pairs, a data file of them. Control runs from MakeSignalRequest through
 * RunSignal to one CommitResultFiles call, whose callback writes both files among the staged ones.
 * The outcome gathers in the SignalRecord: a fit that was not made and a commit that failed are
 * both noted there.
 */
#include "service/SignalRun.h"

#include <cstdio>

#include "grid/settings/SettingsText.h"
#include "platform/ThreadPool.h"
#include "results/SignalFitText.h"
#include "results/ValueText.h"
#include "service/CommitFiles.h"

namespace orvalen {

const char* const kSignalExtension = ".SIG";
const char* const kSignalPairsSuffix = "-signal";

namespace {

// A value of a data file: 12 significant digits, which the reader takes as written.
std::string DataNumber(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.11E", x);
  return text;
}

}  // namespace

// The second line counts the pairs alone; notes do not add to it. freeLigand is read at each index
// of bound, so it must be at least as long.
std::string DataFileOfPairs(double dnaTotal, const std::vector<double>& bound, const std::vector<double>& freeLigand,
                            const std::vector<std::string>& notes) {
  std::string text = DataNumber(dnaTotal) + "\r\n" + std::to_string(bound.size()) + "\r\n";
  for (std::size_t i = 0; i < bound.size(); ++i) text += DataNumber(bound[i]) + "\t" + DataNumber(freeLigand[i]) + "\r\n";
  for (const std::string& note : notes) text += note + "\r\n";
  return text;
}

// The dot is looked for only after the last slash, so "runs.v2/t1.b.csv" gives the folder
// "runs.v2/" and the base name "t1.b". A leading dot does not count as an extension: ".csv" stays
// whole, since cutting it would leave an empty base name.
SignalRequest MakeSignalRequest(const std::string& table, const std::string& resultFolder) {
  SignalRequest request;
  request.table = table;
  const std::size_t slash = table.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : table.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? table : table.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  request.files.DataDirectory = folder;
  request.files.BaseName = name;
  request.files.ResultDirectory = resultFolder;
  return request;
}

SignalRecord RunSignal(const SignalRequest& request, const fit::SignalInput& input) {
  SignalRecord record;
  record.request = request;
  fit::SignalOptions options;
  options.binding = request.binding;
  options.freeSignal = request.freeSignal;
  options.offset = request.offset;
  options.fit.level = request.level;
  options.fit.pool = &ThreadPool::Process();
  record.fit = fit::FitSignal(input, options);
  record.warnings = fit::SignalWarnings(*record.fit);
  // There is no early return: the .SIG file is written even when nothing was fitted, but the pairs
  // are not.
  if (!record.fit->fit.fitted) record.failure = "too few rows for the signal fit's parameters";

  // The pairs the fit implies, as a data file whose [E]_b is ν × the median [DNA]_o.
  const fit::FitInput& pairs = record.fit->derived;
  // With no pairs, or with 202 or more, only the .SIG file is written.
  const bool derive = record.fit->fit.fitted && !pairs.nu.empty() && pairs.nu.size() <= 201;
  const std::string derivedName = request.files.BaseName + kSignalPairsSuffix + ".dat";
  const std::string why = CommitResultFiles(request.files, [&](const RunFiles& staged) {
    if (derive) {
      std::vector<double> bound;
      for (double nu : pairs.nu) bound.push_back(nu * pairs.dnaTotal);
      const std::vector<std::string> notes = {
          "Pairs derived from the signal fit of " + request.table + " (" + request.files.BaseName + kSignalExtension +
              "): [E]_b = (signal - s_0 - s_f [E]t) / (s_b - s_f) with s_b " + FitNumber(record.fit->boundSignal) +
              ", s_f " + FitNumber(record.fit->freeSignal) + ", s_0 " + FitNumber(record.fit->offset) +
              ", and [E]_f = [E]t - [E]_b; [E]_b is nu times this [DNA]_o, the median of the table's."};
      WriteTextFile(staged.StagingDirectory + derivedName, DataFileOfPairs(pairs.dnaTotal, bound, pairs.freeLigand, notes));
      // This is the path after the commit, not the staged one, and it must be set before the .SIG
      // text below is made from it.
      record.derivedFile = request.files.ResultFolder() + derivedName;
    }
    WriteTextFile(staged.Path(kSignalExtension),
                  fit::SignalFileText(*record.fit, request.table, record.derivedFile, record.warnings));
  });
  record.written = why.empty();
  if (!record.written) {
    // The callback may have set the path before the commit failed, so it is cleared lest the
    // record name a file that was not committed. The warning added next comes after the .SIG text
    // was made, so only the record carries it.
    record.derivedFile.clear();
    record.warnings.push_back(fit::Warning{fit::kFitFileNotWritten,
                                           "The signal fit's file " + request.files.FinalPath(kSignalExtension) +
                                               " cannot be written: " + why + ".",
                                           "signal"});
  }
  return record;
}

}  // namespace orvalen
