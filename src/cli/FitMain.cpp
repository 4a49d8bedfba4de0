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
#include "cli/Usage.h"
#include "platform/ShownText.h"
#include "results/GlobalFitText.h"
#include "service/Batch.h"
#include "service/GlobalRun.h"
#include "service/RunStamp.h"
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
      messages_ << ShownText(text) << '\n' << std::flush;
      if (!detail.empty() && detail != lastDetail_) std::cerr << "orvalen-fit: " << ShownText(detail) << '\n';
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
// and a commit under way is never cut: a run whose commit has begun finishes, and is reported, with its
// outputs, as saved. A file-size limit and a closed pipe are failed writes, told as such, never a
// silent end.
extern "C" void NoteSignal(int signalNumber) { NoteInterrupt(signalNumber); }

void CatchInterrupts() {
  struct sigaction action{};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a wait for the lock ends at once
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

bool Ended(const RunRecord& record) { return record.report.interruptedBy == 0; }
bool Saved(const RunRecord& record) { return record.report.outcome == RunOutcome::Finished; }

// The one line of an interrupted command. A run whose commit had begun when the signal came ended, and
// is saved, and said to be.
void SayInterrupted(size_t ended, size_t saved, size_t runs) {
  std::cerr << "orvalen-fit: " << (InterruptSignal() == SIGPIPE ? "standard output cannot be written" : "interrupted");
  if (ended == runs && saved == runs) {
    if (runs == 1)
      std::cerr << " after the results of the run were saved\n";
    else
      std::cerr << " after the results of all " << runs << " runs were saved\n";
    return;
  }
  std::cerr << "; ";
  if (ended > 0) std::cerr << ended << " of " << runs << " runs had ended and are kept with their rows and lines";
  if (saved > 0) std::cerr << (ended > 0 ? ", and " : "") << "the results of the " << saved << " runs that had finished were saved";
  if (ended > 0 || saved > 0) std::cerr << "; ";
  std::cerr << "nothing of an unfinished run was saved, the earlier results were kept\n";
}

// What the end of a command needs of a run, kept when its record is not.
struct RunVerdict {
  std::string dataFile;
  std::string readError;
  int status = 0;
  bool reservations = false;
  bool ended = false;  // not stopped by an interrupt
  bool saved = false;  // its results committed
};

size_t CountOf(const std::vector<RunVerdict>& verdicts, bool RunVerdict::*what) {
  return static_cast<size_t>(std::count_if(verdicts.begin(), verdicts.end(), [what](const RunVerdict& v) { return v.*what; }));
}

// An interrupted command with runs it stopped: the runs that ended before keep their rows, lines and
// document (with none, the earlier tables and document stay as they were); the exit status is 128 + the
// signal.
int ExitInterrupted(FitOutputs& outputs, std::vector<RunRecord>& records, const std::vector<RunVerdict>& verdicts) {
  std::vector<RunRecord> kept;
  for (RunRecord& record : records)
    if (Ended(record)) kept.push_back(std::move(record));
  const size_t ended = CountOf(verdicts, &RunVerdict::ended);
  if (ended > 0) outputs.Finish(kept);
  SayInterrupted(ended, CountOf(verdicts, &RunVerdict::saved), verdicts.size());
  StandardOutputStatus("orvalen-fit");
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
    std::cerr << "orvalen-fit: " << (named ? ShownText(record.dataFile) + ": " : std::string())
              << "warning: " << ShownText(warning.text) << " [" << warning.code << "]\n";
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
    BatchJob job{dataFile, command.request, {}};
    job.request.files = command.FilesOf(dataFile);
    if (command.resume) {
      // A data file that cannot be read runs, to say why.
      const std::optional<std::string> data = DataFileBytes(job.request.files);
      if (data) job.stamp = RunStampText(job.request, command.settings, *data);
      if (data && CommittedWithStamp(job.request.files, job.stamp)) {
        if (!command.quiet)
          std::cerr << "orvalen-fit: " << ShownText(dataFile)
                    << ": skipped, its results are of the same data and settings\n";
        continue;
      }
    }
    batch.push_back(std::move(job));
  }
  if (batch.empty()) {
    if (!command.quiet) std::cerr << "orvalen-fit: every data file was skipped; nothing to run\n";
    return StandardOutputStatus("orvalen-fit");
  }

  FitOutputs outputs(command);
  std::vector<RunRecord> records;
  // What the exit status and the last lines need of each run, taken as it ends: a long batch keeps no
  // record that no output asks for.
  std::vector<RunVerdict> verdicts(batch.size());
  const auto note = [&verdicts](size_t i, const RunRecord& record) {
    verdicts[i] = {record.dataFile, record.readError, ExitStatusOf(record), FinishedWithReservations(record),
                   Ended(record), Saved(record)};
  };
  // On a terminal, a line says what the run is doing, or how many files are done; gone when they end.
  ProgressLine progress(!command.quiet && ::isatty(STDERR_FILENO) == 1, ShownText(batch.front().dataFile),
                        batch.size(), command.settings.BootstrapReplications);
  // One data file named: its messages as "Execute" shows them; several: each line headed by its file.
  if (command.dataFiles.size() == 1) {
    ConsoleSink sink(messages, progress);
    batch.front().request.progress = progress.Progress();
    records.push_back(RunJob(batch.front(), command.settings, &sink, readResults));
    note(0, records.front());
    if (Ended(records.front())) {
      if (InterruptSignal() == 0 || Saved(records.front())) progress.Print([&] { PrintWarnings(records.front(), false); });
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
        messages << ShownText(record.dataFile) << ": " << ShownText(m.text) << '\n';
        if (!m.detail.empty() && (lastDetail == nullptr || *lastDetail != m.detail))
          std::cerr << "orvalen-fit: " << ShownText(record.dataFile) << ": " << ShownText(m.detail) << '\n';
        lastDetail = &m.detail;
      }
      messages << std::flush;
      PrintWarnings(record, true);
    };
    records = RunBatch(batch, command.settings, command.jobs, readResults, [&](size_t i, const RunRecord& record) {
      ++finished;
      note(i, record);
      progress.FileDone();
      // A run that an interrupt stopped says nothing and has no row; a run that ended keeps its rows and
      // line and is printed in its turn, whatever came after.
      const bool stopped = !Ended(record);
      if (stopped) outputs.RunSkipped(i);
      if (!command.quiet && !stopped)
        progress.Print([&] {
          std::cerr << "orvalen-fit: " << ShownText(record.dataFile) << ": " << OutcomeWord(record) << " ("
                    << finished << " of " << batch.size() << ")\n";
        });
      if (!stopped) outputs.RunEnded(i, record);
      // Only what the messages need is kept until the earlier files are printed.
      RunRecord shown;
      shown.dataFile = record.dataFile;
      if (!stopped) {
        shown.messages = record.messages;
        shown.analysis.warnings = record.analysis.warnings;
      }
      ended.emplace(i, std::move(shown));
      for (auto next = ended.find(nextToPrint); next != ended.end(); next = ended.find(++nextToPrint)) {
        progress.Print([&] { print(next->second); });
        ended.erase(next);
      }
      // Nobody reads the messages or the lines any more (a closed pipe): the runs still to come are
      // stopped as by an interrupt.
      if (!messages || !std::cout) NoteInterrupt(SIGPIPE);
    }, outputs.KeepsRecords());
  }
  progress.Stop();
  // A command whose every run ended goes on to its outputs, which are the runs' too, and then says so.
  if (InterruptSignal() != 0 && CountOf(verdicts, &RunVerdict::ended) < verdicts.size())
    return ExitInterrupted(outputs, records, verdicts);

  int status = 0;
  bool reservations = false;
  for (const RunVerdict& run : verdicts) {
    status = std::max(status, run.status);
    reservations = reservations || run.reservations;
    if (!run.readError.empty())
      std::cerr << "orvalen-fit: " << ShownText(run.dataFile) << ": the results cannot be read back: " << run.readError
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
    for (const RunRecord& record : records) names.push_back(ShownText(record.dataFile));
    const std::string verdict =
        global->fit ? fit::AgreementVerdict(*global->fit, names) : "No global fit: " + global->failure + ".";
    messages << "Global fit " << ShownText(command.global->name) << ": " << ShownText(verdict) << '\n' << std::flush;
    for (const fit::Warning& warning : global->warnings)
      std::cerr << "orvalen-fit: " << ShownText(command.global->name) << ": warning: " << ShownText(warning.text)
                << " [" << warning.code << "]\n";
    outputs.GlobalEnded(*global, records);
    status = std::max(status, global->Succeeded() ? 0 : 1);
    reservations = reservations || !global->warnings.empty();
  }
  status = std::max(status, outputs.Finish(records, global ? &*global : nullptr));
  status = std::max(status, StandardOutputStatus("orvalen-fit"));
  // Outputs are written whole or not at all, so an interrupt while they are written only changes the exit.
  if (InterruptSignal() != 0) {
    SayInterrupted(verdicts.size(), CountOf(verdicts, &RunVerdict::saved), verdicts.size());
    return 128 + InterruptSignal();
  }
  if (status == 0 && command.strict && reservations) return 3;
  return status;
}

}  // namespace

// Whatever runs out (memory above all) ends the program with a message, never an abort.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' leak check at exit: Qt's pool of drawing threads, which the figures plug-in's larger
// pictures start inside Qt, now and then leaves one record of its own (152 bytes, allocated inside Qt
// Core) unaccounted for when the machine is loaded. Only allocations whose stack passes through Qt Core
// are let go; this program calls Qt only through the plug-in, from its own code, so a leak of its own
// still shows.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libQt6Core.so\n";
}
#endif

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
