// orvalen-fit: runs "Execute" on one or more data files from the command line, with the direct fit of the
// isotherm, and writes what the runs found for other programs (see FitOptions.h for the command line and
// FitOutputs.h for the outputs).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/FitOptions.h"
#include "cli/FitOutputs.h"
#include "cli/ProgressLine.h"
#include "cli/SignalCommand.h"
#include "results/GlobalFitText.h"
#include "service/Batch.h"
#include "service/GlobalRun.h"
#include "platform/RunStaging.h"

namespace {

using namespace orvalen;

// Messages go one line each to standard output (standard error while an output takes standard output);
// a message's detail goes to standard error, once when two messages in a row share it (a count of pairs
// out of range is both "the number of data overflows limit" and "Error in data file").
class ConsoleSink : public MessageSink {
 public:
  ConsoleSink(std::ostream& messages, ProgressLine& progress) : messages_(messages), progress_(progress) {}
  void Show(const std::string& text, const std::string& detail) override {
    progress_.Print([&] {
      messages_ << text << '\n' << std::flush;
      if (!detail.empty() && detail != lastDetail_) std::cerr << "orvalen-fit: " << detail << '\n';
    });
    lastDetail_ = detail;
  }

 private:
  std::ostream& messages_;
  ProgressLine& progress_;
  std::string lastDetail_;
};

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

// Warnings go to standard error, never among the messages: "orvalen-fit: [FILE: ]warning: sentence
// [code]".
void PrintWarnings(const RunRecord& record, bool named) {
  for (const fit::Warning& warning : record.analysis.warnings)
    std::cerr << "orvalen-fit: " << (named ? record.dataFile + ": " : std::string()) << "warning: " << warning.text
              << " [" << warning.code << "]\n";
}

// With --strict, a finished run with warnings or with a selected method that found no result exits 3.
bool FinishedWithReservations(const RunRecord& record) {
  if (record.report.outcome != RunOutcome::Finished) return false;
  if (!record.analysis.warnings.empty()) return true;
  for (size_t k = 0; k < 5; ++k)
    if (record.request.methods[k] && !record.report.succeeded[k]) return true;
  return false;
}

int Main(int argc, char** argv) {
  CatchInterrupts();
  FitCommand command;
  const int parsed = ParseFitCommand(argc, argv, command);
  if (parsed >= 0) return parsed;
  if (command.signal) return RunSignalCommand(command);

  std::ostream& messages = command.OutputOnStandardOutput() ? std::cerr : std::cout;
  const bool readResults = command.ReadsResults();
  std::vector<BatchJob> batch;
  for (const std::string& dataFile : command.dataFiles) {
    BatchJob job{dataFile, command.request};
    job.request.files = command.FilesOf(dataFile);
    batch.push_back(std::move(job));
  }

  FitOutputs outputs(command);
  std::vector<RunRecord> records;
  // What the exit status and the last lines need of each run, taken as it ends: a long batch keeps no
  // record that no output asks for.
  struct Ended {
    std::string dataFile;
    std::string readError;
    int status = 0;
    bool reservations = false;
  };
  std::vector<Ended> verdicts(batch.size());
  const auto note = [&verdicts](size_t i, const RunRecord& record) {
    verdicts[i] = {record.dataFile, record.readError, ExitStatusOf(record), FinishedWithReservations(record)};
  };
  // On a terminal, a line says what the run is doing, or how many files are done; gone when they end.
  ProgressLine progress(!command.quiet && ::isatty(STDERR_FILENO) == 1, batch.front().dataFile, batch.size(),
                        command.settings.BootstrapReplications);
  if (batch.size() == 1) {
    ConsoleSink sink(messages, progress);
    batch.front().request.progress = progress.Progress();
    records.push_back(RunJob(batch.front(), command.settings, &sink, readResults));
    note(0, records.front());
    if (InterruptSignal() == 0) {
      progress.Print([&] { PrintWarnings(records.front(), false); });
      outputs.RunEnded(0, records.front());
    }
  } else {
    // Each file's messages come out together, every line headed by the file's name, in the order the
    // files were given; a line on standard error marks each file as it ends.
    // The runs that ended before an earlier one, waiting for it to be printed.
    std::map<size_t, RunRecord> ended;
    size_t nextToPrint = 0;
    size_t finished = 0;
    auto print = [&](const RunRecord& record) {
      const std::string* lastDetail = nullptr;
      for (const ShownMessage& m : record.messages) {
        messages << record.dataFile << ": " << m.text << '\n';
        if (!m.detail.empty() && (lastDetail == nullptr || *lastDetail != m.detail))
          std::cerr << "orvalen-fit: " << record.dataFile << ": " << m.detail << '\n';
        lastDetail = &m.detail;
      }
      messages << std::flush;
      PrintWarnings(record, true);
    };
    records = RunBatch(batch, command.settings, command.jobs, readResults, [&](size_t i, const RunRecord& record) {
      ++finished;
      note(i, record);
      progress.FileDone();
      if (InterruptSignal() != 0) return;
      if (!command.quiet)
        progress.Print([&] {
          std::cerr << "orvalen-fit: " << record.dataFile << ": " << OutcomeWord(record) << " (" << finished
                    << " of " << batch.size() << ")\n";
        });
      outputs.RunEnded(i, record);
      // Only what the messages need is kept until the earlier files are printed.
      RunRecord shown;
      shown.dataFile = record.dataFile;
      shown.messages = record.messages;
      shown.analysis.warnings = record.analysis.warnings;
      ended.emplace(i, std::move(shown));
      for (auto next = ended.find(nextToPrint); next != ended.end(); next = ended.find(++nextToPrint)) {
        progress.Print([&] { print(next->second); });
        ended.erase(next);
      }
    }, outputs.KeepsRecords());
  }
  progress.Stop();
  if (InterruptSignal() != 0) return ExitInterrupted();

  int status = 0;
  bool reservations = false;
  for (const Ended& run : verdicts) {
    status = std::max(status, run.status);
    reservations = reservations || run.reservations;
    if (!run.readError.empty())
      std::cerr << "orvalen-fit: " << run.dataFile << ": the results cannot be read back: " << run.readError
                << '\n';
  }
  // The global fit, once every file's own run has ended: its verdict among the messages, its warnings
  // on standard error.
  std::optional<GlobalRecord> global;
  if (command.global) {
    std::vector<const RunRecord*> runs;
    for (const RunRecord& record : records) runs.push_back(&record);
    global = RunGlobal(*command.global, runs);
    std::vector<std::string> names;
    for (const RunRecord& record : records) names.push_back(record.dataFile);
    messages << "Global fit " << command.global->name << ": "
             << (global->fit ? fit::AgreementVerdict(*global->fit, names) : "No global fit: " + global->failure + ".")
             << '\n'
             << std::flush;
    for (const fit::Warning& warning : global->warnings)
      std::cerr << "orvalen-fit: " << command.global->name << ": warning: " << warning.text << " [" << warning.code
                << "]\n";
    outputs.GlobalEnded(*global, records);
    status = std::max(status, global->Succeeded() ? 0 : 1);
    reservations = reservations || !global->warnings.empty();
  }
  status = std::max(status, outputs.Finish(records, global ? &*global : nullptr));
  // Outputs are written whole or not at all, so an interrupt while they are written only changes the exit.
  if (InterruptSignal() != 0) return ExitInterrupted();
  if (status == 0 && command.strict && reservations) return 3;
  return status;
}

}  // namespace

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
