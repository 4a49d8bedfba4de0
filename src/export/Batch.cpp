#include "export/Batch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/SettingsText.h"
#include "platform/FileError.h"

namespace orvalen {
namespace {

// Reads what the run wrote from its own staged files, before they are committed and while no other run
// can write them.
BeforeCommit ReadBackInto(RunRecord& record, const RunSettings& settings) {
  return [&record, &settings](const RunFiles& staged, const RunReport& report) {
    try {
      record.results = ReadRunResults(staged, record.request.methods, report.succeeded);
    } catch (const RunInterrupted&) {
      throw;
    } catch (const FileError& error) {
      record.readError = error.what();
    }
    if (!report.asRead) return;
    fit::FitOptions options;
    options.level = record.request.directLevel;
    record.analysis = AnalyseRun(staged, record.request.directFit, options, record.request.upperExtreme, settings,
                                 record.request.methods, report.succeeded, *report.asRead,
                                 record.results ? &*record.results : nullptr);
  };
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

RunRecord RunJob(const BatchJob& job, const RunSettings& settings, MessageSink* show, bool readResults) {
  RunRecord record;
  record.dataFile = job.dataFile;
  record.request = job.request;
  KeepingSink sink(show);
  // The results are always read back from the run's own files, for the warnings; only a caller that asked
  // for them keeps them and counts a failure to read them.
  record.report = RunSequence(job.request, settings, sink, ReadBackInto(record, settings));
  record.messages = std::move(sink.messages);
  // Results read before a commit that then failed are not results of the data file's folder.
  if (record.report.outcome != RunOutcome::Finished) {
    record.results.reset();
    record.readError.clear();
    record.analysis = {};
  }
  if (readResults) {
    record.asRead = std::move(record.report.asRead);
  } else if (!record.readError.empty()) {
    record.analysis.warnings.push_back(
        {"results-unreadable", "The run's results cannot be read back: " + record.readError + "."});
    record.readError.clear();
    record.results.reset();
  }
  record.report.asRead.reset();
  return record;
}

std::vector<RunRecord> RunBatch(const std::vector<BatchJob>& jobs, const RunSettings& settings, unsigned parallel,
                                bool readResults,
                                const std::function<void(size_t, const RunRecord&)>& onFinished) {
  std::vector<RunRecord> records(jobs.size());
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable ended;
  std::deque<size_t> finished;

  const size_t threads = std::clamp<size_t>(parallel, 1, std::max<size_t>(jobs.size(), 1));
  auto work = [&] {
    for (;;) {
      const size_t i = next.fetch_add(1);
      if (i >= jobs.size()) return;
      RunRecord record;
      try {
        BatchJob job = jobs[i];
        // Runs side by side share the cores: each run's bootstrap then fits its replicates on one thread.
        if (threads > 1) job.request.threads = 1;
        record = RunJob(job, settings, nullptr, readResults);
      } catch (const std::exception& error) {
        // Nothing may escape a worker; the run counts as abandoned with what went wrong.
        record = RunRecord{};
        record.dataFile = jobs[i].dataFile;
        record.request = jobs[i].request;
        record.report.outcome = RunOutcome::Abandoned;
        record.messages.push_back({error.what(), ""});
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        records[i] = std::move(record);
        finished.push_back(i);
      }
      ended.notify_one();
    }
  };

  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);

  std::exception_ptr reportFailure;
  for (size_t reported = 0; reported < jobs.size(); ++reported) {
    size_t i;
    {
      std::unique_lock<std::mutex> lock(mutex);
      ended.wait(lock, [&] { return !finished.empty(); });
      i = finished.front();
      finished.pop_front();
    }
    // The workers go on whatever the caller does with a finished run; its failure waits for them.
    if (reportFailure) continue;
    try {
      onFinished(i, records[i]);
    } catch (...) {
      reportFailure = std::current_exception();
    }
  }
  for (std::thread& worker : workers) worker.join();
  if (reportFailure) std::rethrow_exception(reportFailure);
  return records;
}

int ExitStatusOf(const RunRecord& record) {
  if (record.report.outcome != RunOutcome::Finished) return 1;
  return record.readError.empty() ? 0 : 1;
}

std::string FindSharedRunFiles(const std::vector<std::string>& dataFiles, const std::string& resultFolder) {
  std::vector<std::pair<std::string, size_t>> keys;
  for (size_t i = 0; i < dataFiles.size(); ++i) {
    RunFiles files = SplitDataFileName(dataFiles[i]);
    files.ResultDirectory = resultFolder;
    std::error_code ignored;
    const std::filesystem::path folder = files.ResultFolder().empty() ? "." : files.ResultFolder();
    std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ignored);
    if (canonical.empty()) canonical = std::filesystem::absolute(folder, ignored).lexically_normal();
    std::string key = canonical.string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    keys.emplace_back(key + "/" + Lowered(files.BaseName), i);
  }
  for (size_t a = 0; a < keys.size(); ++a)
    for (size_t b = a + 1; b < keys.size(); ++b)
      if (keys[a].first == keys[b].first)
        return dataFiles[a] + " and " + dataFiles[b] + " would write the same result files";
  return "";
}

}  // namespace orvalen
