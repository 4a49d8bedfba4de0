#include "service/Batch.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "grid/settings/SettingsText.h"
#include "platform/FileError.h"
#include "platform/RecordFile.h"
#include "platform/ThreadPool.h"
#include "service/RunAnalysis.h"
#include "service/Registry.h"
#include "service/RunStamp.h"

namespace orvalen {
namespace {

// The run's fits, made on a thread of their own beside the methods once set-up has read the data (or here,
// when no thread could be had); they read nothing the methods write.
class FitsBeside {
 public:
  void Start(const RunRequest& request, const DataSet& asRead) {
    try {
      made_ = std::async(std::launch::async, [request, asRead] { return MakeFits(request, asRead); });
    } catch (const std::system_error&) {
      made_ = {};
    }
  }
  std::vector<FitOutcome> Take(const RunRequest& request, const DataSet& asRead) {
    return made_.valid() ? made_.get() : MakeFits(request, asRead);
  }

 private:
  std::future<std::vector<FitOutcome>> made_;
};

// Reads what the run wrote from its own staged files, before they are committed and while no other run
// can write them.
// Commits the job's stamp with the run, or erases an earlier one that would describe other results.
void StampRun(const BatchJob& job, const RunSettings& settings, const RunFiles& staged) {
  if (!job.stamp.empty()) {
    const std::optional<std::string> data = DataFileBytes(job.request.files);
    if (data && RunStampText(job.request, settings, *data) == job.stamp) {
      WriteRunStamp(staged, job.stamp);
      return;
    }
  }
  if (!PathExists(staged.FinalPath(kRunStampExtension))) return;
  // Erased from the results at the commit as a file made in the staging folder and erased there.
  TextWriter file(staged.Path(kRunStampExtension));
  file.Create();
  file.Close();
  EraseFile(staged.Path(kRunStampExtension));
}

BeforeCommit ReadBackInto(const BatchJob& job, RunRecord& record, const RunSettings& settings, FitsBeside& fits) {
  return [&job, &record, &settings, &fits](const RunFiles& staged, const RunReport& report) {
    StampRun(job, settings, staged);
    try {
      record.results = ReadRunResults(staged, record.request.methods, report.succeeded);
    } catch (const RunInterrupted&) {
      throw;
    } catch (const FileError& error) {
      record.readError = error.what();
    }
    if (!report.asRead) return;
    record.report = report;
    AnalyseRun(staged, record, settings, *report.asRead, fits.Take(record.request, *report.asRead));
  };
}

// Nothing may escape a run of a batch: one that threw counts as abandoned with what went wrong.
RunRecord Abandoned(const BatchJob& job, const std::string& what) {
  RunRecord record;
  record.dataFile = job.dataFile;
  record.request = job.request;
  record.report.outcome = RunOutcome::Abandoned;
  record.messages.push_back({what, ""});
  record.summaries = SummariseRun(record, AnalysisInfos());
  return record;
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
  FitsBeside fits;
  record.report = RunSequence(job.request, settings, sink, ReadBackInto(job, record, settings, fits),
                              [&](const DataSet& asRead) { fits.Start(job.request, asRead); });
  record.messages = std::move(sink.messages);
  // Results read before a commit that then failed are not results of the data file's folder.
  if (record.report.outcome != RunOutcome::Finished) {
    record.results.reset();
    record.readError.clear();
    record.analysis = {};
  }
  // A run that ended before its analyses, or did not finish, is summarised by its outcome.
  if (record.report.outcome != RunOutcome::Finished || record.summaries.empty())
    record.summaries = SummariseRun(record, AnalysisInfos());
  if (readResults) {
    record.asRead = std::move(record.report.asRead);
  } else if (!record.readError.empty()) {
    record.analysis.warnings.push_back(
        {fit::kResultsUnreadable, "The run's results cannot be read back: " + record.readError + "."});
    record.readError.clear();
    record.results.reset();
  }
  record.report.asRead.reset();
  return record;
}

std::vector<RunRecord> RunBatch(const std::vector<BatchJob>& jobs, const RunSettings& settings, unsigned parallel,
                                bool readResults,
                                const std::function<void(size_t, const RunRecord&)>& onFinished,
                                bool keepResults) {
  // Each run's record lives from its end until onFinished has seen it; only with keepResults is it kept
  // for the caller, so that a batch of any length holds no more than the runs under way.
  std::vector<std::unique_ptr<RunRecord>> records(jobs.size());
  const auto release = [&](size_t i) {
    if (!keepResults) records[i].reset();
  };
  const auto runOne = [&](size_t i) {
    try {
      records[i] = std::make_unique<RunRecord>(RunJob(jobs[i], settings, nullptr, readResults));
    } catch (const std::exception& error) {
      records[i] = std::make_unique<RunRecord>(Abandoned(jobs[i], error.what()));
    } catch (...) {
      records[i] = std::make_unique<RunRecord>(Abandoned(jobs[i], "Unknown error"));
    }
  };
  const auto kept = [&] {
    std::vector<RunRecord> all;
    if (!keepResults) return all;
    all.reserve(records.size());
    for (std::unique_ptr<RunRecord>& record : records) all.push_back(std::move(*record));
    return all;
  };

  // Every run computes on the process's pool. With one run at a time the calling thread runs them in
  // order (each run's methods still spread over the pool); otherwise the pool's threads take the runs
  // and this thread reports each as it ends.
  ThreadPool& pool = ThreadPool::Process();
  const size_t side = std::min<size_t>(std::max(parallel, 1u), jobs.size());
  std::mutex mutex;
  std::condition_variable ended;
  std::deque<size_t> finished;
  std::unique_ptr<ThreadPool::Group> group;
  if (side > 1) {
    group = pool.Start(jobs.size(), static_cast<unsigned>(side), [&](size_t i) {
      runOne(i);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        finished.push_back(i);
      }
      ended.notify_one();
    });
  }
  std::exception_ptr reportFailure;
  if (!group) {
    // One at a time, or no thread could be started: the runs go on here.
    for (size_t i = 0; i < jobs.size(); ++i) {
      runOne(i);
      if (reportFailure) {
        release(i);
        continue;
      }
      try {
        onFinished(i, *records[i]);
      } catch (...) {
        reportFailure = std::current_exception();
      }
      release(i);
    }
    if (reportFailure) std::rethrow_exception(reportFailure);
    return kept();
  }

  for (size_t reported = 0; reported < jobs.size(); ++reported) {
    size_t i;
    {
      std::unique_lock<std::mutex> lock(mutex);
      ended.wait(lock, [&] { return !finished.empty(); });
      i = finished.front();
      finished.pop_front();
    }
    // The runs go on whatever the caller does with a finished one; its failure waits for them.
    if (!reportFailure) {
      try {
        onFinished(i, *records[i]);
      } catch (...) {
        reportFailure = std::current_exception();
      }
    }
    release(i);
  }
  group->Wait();
  if (reportFailure) std::rethrow_exception(reportFailure);
  return kept();
}

int ExitStatusOf(const RunRecord& record) {
  if (record.report.outcome != RunOutcome::Finished) return 1;
  return record.readError.empty() ? 0 : 1;
}

std::string FindSharedRunFiles(const std::vector<std::string>& dataFiles, const std::string& resultFolder) {
  return FindSharedRunFiles(dataFiles, [&resultFolder](const std::string& dataFile) {
    RunFiles files = SplitDataFileName(dataFile);
    files.ResultDirectory = resultFolder;
    return files;
  });
}

std::string FindSharedRunFiles(const std::vector<std::string>& dataFiles,
                               const std::function<RunFiles(const std::string&)>& filesOf) {
  // The first data file that shares its run files with a later one, and the first such later one. Each
  // folder is resolved once, however many data files it holds.
  std::unordered_map<std::string, std::string> folders;
  struct Sharing {
    size_t first;
    size_t second = SIZE_MAX;
  };
  std::unordered_map<std::string, Sharing> seen;
  seen.reserve(dataFiles.size());
  size_t a = SIZE_MAX, b = SIZE_MAX;
  for (size_t i = 0; i < dataFiles.size(); ++i) {
    const RunFiles files = filesOf(dataFiles[i]);
    const std::string folderText = files.ResultFolder();
    auto folder = folders.find(folderText);
    if (folder == folders.end()) {
      std::error_code ignored;
      const std::filesystem::path path = folderText.empty() ? "." : folderText;
      std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ignored);
      if (canonical.empty()) canonical = std::filesystem::absolute(path, ignored).lexically_normal();
      std::string key = canonical.string();
      while (key.size() > 1 && key.back() == '/') key.pop_back();
      folder = folders.emplace(folderText, key).first;
    }
    const auto [entry, added] = seen.try_emplace(folder->second + "/" + Lowered(files.BaseName), Sharing{i});
    if (added || entry->second.second != SIZE_MAX) continue;
    entry->second.second = i;
    if (entry->second.first < a) {
      a = entry->second.first;
      b = i;
    }
  }
  if (a == SIZE_MAX) return "";
  return dataFiles[a] + " and " + dataFiles[b] + " would write the same result files";
}

}  // namespace orvalen
