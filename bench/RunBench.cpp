// How long a run takes, and how the cost grows with the points, the grid and the replications. Each data
// set is made from the model with a fixed noise, written once into a temporary folder and set up once; a
// row then times the named step, on real files, with the bootstrap's seed fixed. Rows marked "one thread"
// compute on one thread, so that they show the cost of the work itself; the others use every core of the
// affinity mask. The batch rows run many files as orvalen-fit does, at once or one at a time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "grid/data/DataSetup.h"
#include "grid/methods/Bootstrap.h"
#include "grid/methods/Methods.h"
#include "platform/ThreadPool.h"
#include "service/Batch.h"
#include "service/RunSequence.h"
#include "support/Titrations.h"

namespace orvalen {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeed = 12345;
constexpr int16_t kDefaultUpperExtreme = 9;

// The folder that holds every data set of the session; removed at exit.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvalen-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const BenchFolder& Folder() {
  static const BenchFolder folder;
  return folder;
}

// A titration of `points` pairs from the model with K = 1E5 and n = 3, ν spread evenly over 0.01 to 0.29,
// and [E]_f scattered by up to ±3 % with a fixed linear congruential sequence.
std::string DataText(int points) {
  const long double dnaTotal = 4.0E-5L, K = 1.0E5L, n = 3.0L;
  uint32_t state = 20240601u;
  std::string text;
  char line[96];
  std::snprintf(line, sizeof line, "%.10LE\r\n%d\r\n", dnaTotal, points);
  text += line;
  for (int i = 0; i < points; ++i) {
    const long double nu = 0.01L + 0.28L * static_cast<long double>(i) / static_cast<long double>(points - 1);
    state = state * 1664525u + 1013904223u;
    const long double noise = (static_cast<long double>(state) / 4294967296.0L - 0.5L) * 0.06L;
    const long double freeLigand = testing::ModelFreeLigand(K, n, nu) * (1.0L + noise);
    std::snprintf(line, sizeof line, "%.10LE\t%.10LE\r\n", nu * dnaTotal, freeLigand);
    text += line;
  }
  return text;
}

// The run files of the data set with this many points, written on first use.
RunFiles DataSet(int points) {
  static std::map<int, RunFiles> made;
  auto found = made.find(points);
  if (found != made.end()) return found->second;
  const RunFiles files{Folder().path() + "/", std::string("p").append(std::to_string(points))};
  FILE* out = std::fopen(files.Path(".dat").c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write a data file");
  const std::string text = DataText(points);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  made.emplace(points, files);
  return files;
}

struct Case {
  int points = 201;
  int16_t upperExtreme = kDefaultUpperExtreme;
  uint16_t unitPartitions = 10;
  uint16_t replications = 300;
  RunSettings Settings() const {
    RunSettings s = DefaultSettings();
    s.UnitPartitions = unitPartitions;
    s.PartitionStep = 1.0L / static_cast<Extended>(unitPartitions);
    s.BootstrapReplications = replications;
    return s;
  }
  int64_t Candidates() const { return int64_t{unitPartitions} * (upperExtreme - 1) + 1; }
};

// The whole run as "Execute" does it: set-up, the five methods and their report sections; Method 5 on the
// given threads (0: every core of the affinity mask).
void WholeRun(benchmark::State& state, Case c, unsigned threads = 0) {
  RunRequest request;
  request.threads = threads;
  request.files = DataSet(c.points);
  request.upperExtreme = c.upperExtreme;
  request.seed = kSeed;
  const RunSettings settings = c.Settings();
  struct QuietSink : MessageSink {
    std::string last;
    void Show(const std::string& text, const std::string&) override { last = text; }
  } sink;
  for (auto _ : state) {
    const RunReport report = RunSequence(request, settings, sink);
    if (report.outcome != RunOutcome::Finished)
      state.SkipWithError(("the run ended with: " + sink.last).c_str());
    for (bool ok : report.succeeded)
      if (!ok) state.SkipWithError("a method found no result");
  }
  state.counters["candidates"] = static_cast<double>(c.Candidates());
}

// A step of the run after set-up, computed from the data copy in memory on the given pool; its files are
// written as the run writes them.
using Step = std::function<bool(const RunFiles&, const MethodData&, int16_t, const RunSettings&, ThreadPool&)>;

// One step after one set-up, on one thread or on every core of the affinity mask.
void Methods(benchmark::State& state, Case c, Step step, bool allCores) {
  const RunFiles files = DataSet(c.points);
  const RunSettings settings = c.Settings();
  SetupFailure failure;
  if (PrepareRun(files, c.upperExtreme, settings, failure)) {
    state.SkipWithError("set-up failed");
    return;
  }
  const MethodData data = ReadDataCopy(files);
  ThreadPool one(1);
  ThreadPool& pool = allCores ? ThreadPool::Process() : one;
  for (auto _ : state)
    if (!step(files, data, c.upperExtreme, settings, pool)) state.SkipWithError("a method found no result");
  state.counters["candidates"] = static_cast<double>(c.Candidates());
}

MethodInputs Inputs(const MethodData& data, int16_t u, ThreadPool& pool) { return {data, nullptr, u, pool, 0}; }

const Step kMethod1 = [](const RunFiles& f, const MethodData& d, int16_t u, const RunSettings& s, ThreadPool& p) {
  return SaveMethod1Results(f, d, ComputeMethod1(Inputs(d, u, p), s));
};
const Step kMethods2And3 = [](const RunFiles& f, const MethodData& d, int16_t u, const RunSettings& s,
                              ThreadPool& p) {
  CandidateResults m2, m3;
  ComputeMethods2And3(Inputs(d, u, p), s, &m2, &m3);
  return SaveMethod2Results(f, d, m2) && SaveMethod3Results(f, d, m3);
};
const Step kMethod2 = [](const RunFiles& f, const MethodData& d, int16_t u, const RunSettings& s, ThreadPool& p) {
  CandidateResults m2;
  ComputeMethods2And3(Inputs(d, u, p), s, &m2, nullptr);
  return SaveMethod2Results(f, d, m2);
};
const Step kMethod3 = [](const RunFiles& f, const MethodData& d, int16_t u, const RunSettings& s, ThreadPool& p) {
  CandidateResults m3;
  ComputeMethods2And3(Inputs(d, u, p), s, nullptr, &m3);
  return SaveMethod3Results(f, d, m3);
};
const Step kMethod4 = [](const RunFiles& f, const MethodData& d, int16_t u, const RunSettings& s, ThreadPool& p) {
  return SaveMethod4Results(f, d, ComputeMethod4(Inputs(d, u, p), s));
};
const Step kMethod5 = [](const RunFiles& f, const MethodData& d, int16_t u, const RunSettings& s, ThreadPool& p) {
  return SaveMethod5Results(f, ComputeMethod5(Inputs(d, u, p), s, kSeed), s);
};
const Step kMethods1To4 = [](const RunFiles& f, const MethodData& d, int16_t u, const RunSettings& s,
                             ThreadPool& p) {
  return kMethod1(f, d, u, s, p) && kMethods2And3(f, d, u, s, p) && kMethod4(f, d, u, s, p);
};

// A batch of `files` data files of `points` points each (the same titration under different names), run
// `parallel` at a time as orvalen-fit runs them.
void Batch(benchmark::State& state, int files, int points, unsigned parallel) {
  const std::string text = DataText(points);
  std::vector<BatchJob> jobs;
  const std::string folder = Folder().path() + "/batch" + std::to_string(points) + "/";
  fs::create_directories(folder);
  for (int i = 0; i < files; ++i) {
    BatchJob job;
    job.request.files = {folder, std::string("b").append(std::to_string(i))};
    job.request.seed = kSeed;
    job.dataFile = job.request.files.Path(".dat");
    FILE* out = std::fopen(job.dataFile.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write a data file");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    jobs.push_back(job);
  }
  const RunSettings settings = DefaultSettings();
  for (auto _ : state) {
    size_t failed = 0;
    RunBatch(jobs, settings, parallel, false,
             [&](size_t, const RunRecord& r) { failed += r.report.outcome != RunOutcome::Finished; });
    if (failed != 0) state.SkipWithError("a run of the batch did not finish");
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate);
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body) {
  benchmark::RegisterBenchmark(name.c_str(), body)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
}

void RegisterAll() {
  for (int points : {12, 50, 201}) {
    Case c;
    c.points = points;
    Register("whole run, " + std::to_string(points) + " points", [c](auto& s) { WholeRun(s, c); });
  }
  Register("whole run, 201 points, one thread", [](auto& s) { WholeRun(s, Case{}, 1); });
  const Case defaults;
  Register("Methods 1 to 4, 201 points", [=](auto& s) { Methods(s, defaults, kMethods1To4, true); });
  Register("Methods 1 to 4, 201 points, one thread", [=](auto& s) { Methods(s, defaults, kMethods1To4, false); });
  const std::pair<const char*, Step> single[] = {
      {"Method 1", kMethod1}, {"Method 2", kMethod2}, {"Method 3", kMethod3}, {"Methods 2 and 3", kMethods2And3},
      {"Method 4", kMethod4}, {"Method 5", kMethod5}};
  for (const auto& [name, step] : single) {
    const Step st = step;
    Register(std::string(name) + ", 201 points, one thread", [=](auto& s) { Methods(s, defaults, st, false); });
  }
  Register("Method 5, 201 points", [=](auto& s) { Methods(s, defaults, kMethod5, true); });
  for (uint16_t partitions : {20, 50}) {
    Case c;
    c.unitPartitions = partitions;
    const std::string grid = ", 201 points, unit partitions " + std::to_string(partitions) + ", one thread";
    Register("Methods 1 to 4" + grid, [=](auto& s) { Methods(s, c, kMethods1To4, false); });
    Register("Method 5" + grid, [=](auto& s) { Methods(s, c, kMethod5, false); });
  }
  {
    Case c;
    c.upperExtreme = 20;
    Register("Methods 1 to 4, 201 points, upper extreme 20, one thread",
             [=](auto& s) { Methods(s, c, kMethods1To4, false); });
    Register("Method 5, 201 points, upper extreme 20, one thread", [=](auto& s) { Methods(s, c, kMethod5, false); });
  }
  for (uint16_t replications : {1000, 5000}) {
    Case c;
    c.replications = replications;
    Register("Method 5, 201 points, " + std::to_string(replications) + " replications, one thread",
             [=](auto& s) { Methods(s, c, kMethod5, false); });
  }
  for (int points : {25, 50, 100}) {
    Case c;
    c.points = points;
    Register("Method 4, " + std::to_string(points) + " points, one thread",
             [=](auto& s) { Methods(s, c, kMethod4, false); });
  }
  const unsigned cores = AvailableCores();
  Register("batch of 1000 files of 40 points, " + std::to_string(cores) + " at a time",
           [=](auto& s) { Batch(s, 1000, 40, cores); });
  Register("batch of 200 files of 40 points, one at a time", [](auto& s) { Batch(s, 200, 40, 1); });
  {
    // The runs of a batch: each file's cost on one thread is what a batch spreads over the cores.
    Case c;
    c.points = 40;
    Register("whole run, 40 points", [c](auto& s) { WholeRun(s, c); });
    Register("whole run, 40 points, one thread", [c](auto& s) { WholeRun(s, c, 1); });
    Register("Method 4, 40 points, one thread", [=](auto& s) { Methods(s, c, kMethod4, false); });
    Register("Method 5, 40 points, one thread", [=](auto& s) { Methods(s, c, kMethod5, false); });
  }
}

// The console table without the timing notes in every name: every row is timed in real time, and its CPU
// column counts all threads of the process.
class Table : public benchmark::ConsoleReporter {
 public:
  Table() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> plain = runs;
    for (Run& run : plain) run.run_name.time_type.clear();
    ConsoleReporter::ReportRuns(plain);
  }
};

}  // namespace
}  // namespace orvalen

namespace orvalen {
namespace {

// For timing whole processes: writes DIR/p201.dat (the 201-point titration of the rows) and `files` files
// DIR/batch/f000000.dat ... of 40 points.
int WriteData(const std::string& dir, long files) {
  fs::create_directories(dir + "/batch");
  const auto write = [](const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && ok;
  };
  if (!write(dir + "/p201.dat", DataText(201))) return 1;
  const std::string text = DataText(40);
  for (long i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/batch/f%06ld.dat", i);
    if (!write(dir + name, text)) return 1;
  }
  return 0;
}

// This machine's floor for `count` 80-bit divisions that each wait for the one before: the best of five
// timings of one chain, in milliseconds.
double DivisionFloorMs(long count) {
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    volatile long double seed = 3.0L;
    long double x = 1.7L;
    const long double numerator = seed;
    const auto start = std::chrono::steady_clock::now();
    // x alternates between two values, so the chain never over- or underflows, and each quotient is
    // the next divisor.
    for (long i = 0; i < count; ++i) x = numerator / x;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    volatile long double sink = x;
    (void)sink;
    if (round == 0 || ms < best) best = ms;
  }
  return best;
}

}  // namespace
}  // namespace orvalen

int main(int argc, char** argv) {
  // --write-data=DIR [--files=N] and --division-floor=N are for scripts/bench --processes.
  const std::string writeData = "--write-data=", files = "--files=", floor = "--division-floor=";
  const auto value = [](const char* arg, const std::string& option) {
    return std::string(arg).rfind(option, 0) == 0 ? std::string(arg).substr(option.size()) : std::string();
  };
  if (argc >= 2 && !value(argv[1], writeData).empty()) {
    const long count = argc == 3 && !value(argv[2], files).empty() ? std::stol(value(argv[2], files)) : 1000;
    return orvalen::WriteData(value(argv[1], writeData), count);
  }
  if (argc == 2 && !value(argv[1], floor).empty()) {
    std::printf("%.2f\n", orvalen::DivisionFloorMs(std::stol(value(argv[1], floor))));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  orvalen::RegisterAll();
  orvalen::Table table;
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  return 0;
}
