#pragma once
// Many titrations with the same settings: each data file is one run of the run sequence, with its
// messages kept together, and what the run wrote read back for the machine-readable outputs.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "results/RunRecord.h"
#include "service/RunAnalysis.h"
#include "service/RunSequence.h"

namespace orvalen {

// Keeps every message of one run, in order, and hands each on to another sink when there is one.
class KeepingSink : public MessageSink {
 public:
  explicit KeepingSink(MessageSink* next = nullptr) : next_(next) {}
  void Show(const std::string& text, const std::string& detail) override {
    messages.push_back({text, detail});
    if (next_ != nullptr) next_->Show(text, detail);
  }
  std::vector<ShownMessage> messages;

 private:
  MessageSink* next_;
};

struct BatchJob {
  std::string dataFile;  // as the user named it
  RunRequest request;
  // The run stamp (service/RunStamp.h) committed with the run's results, made from the data as they were
  // before the run; none is written when the data changed meanwhile. Empty: none, and an earlier stamp is
  // erased with the commit, since it no longer describes the results.
  std::string stamp;
};

// Runs one job, its messages kept in the record and also shown at once on `show` when it is given. The
// direct fit (when the job asks for it) and the warnings are made from the run's own files before the
// commit, so that <base>.FIT is committed with the run. With readResults, the data as set-up read them and
// (for a finished run) the run's files are kept in the record, a failure reading the files back in
// readError; without, such a failure is only a warning.
RunRecord RunJob(const BatchJob& job, const RunSettings& settings, MessageSink* show, bool readResults);

// Runs the jobs, up to `parallel` at once, each with its messages buffered in its record. The records
// come back in job order; onFinished(index, record) is called on the calling thread as each run ends, in
// the order they end. Runs share nothing: each reads and writes only its own files. Without keepResults,
// each record is let go once onFinished has seen it and none comes back, so that a batch of any length
// holds only the records of the runs under way: what the caller needs of a run it takes in onFinished.
std::vector<RunRecord> RunBatch(const std::vector<BatchJob>& jobs, const RunSettings& settings, unsigned parallel,
                                bool readResults,
                                const std::function<void(size_t, const RunRecord&)>& onFinished,
                                bool keepResults = true);

// 0 for a finished run whose results (when asked for) were read back, 1 otherwise.
int ExitStatusOf(const RunRecord& record);

// When two data files would write the same run files (the same folder of results, however spelt, and base
// names equal without regard to letter case), the text that refuses them; empty otherwise. The results go
// beside each data file, or all to `resultFolder` when it is given.
std::string FindSharedRunFiles(const std::vector<std::string>& dataFiles, const std::string& resultFolder = "");
// The same, with the run files of each data file as `filesOf` names them.
std::string FindSharedRunFiles(const std::vector<std::string>& dataFiles,
                               const std::function<RunFiles(const std::string&)>& filesOf);

}  // namespace orvalen
