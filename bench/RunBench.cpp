// How long a run takes, and how the cost grows with the points, the grid and the replications. Each data
// set is made from the model with a fixed noise, written once into a temporary folder and set up once; a
// row then times the named step, on real files, with the bootstrap's seed fixed. Rows that grow the grid
// or the replications run Method 5 on one thread, so that they show the cost of the work itself.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/RunSequence.h"
#include "data/DataSetup.h"
#include "methods/Methods.h"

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
    const long double a = 1.0L - (n - 1.0L) * nu;
    const long double b = 1.0L - n * nu;
    const long double X = b * powl(b / a, n - 1.0L);
    state = state * 1664525u + 1013904223u;
    const long double noise = (static_cast<long double>(state) / 4294967296.0L - 0.5L) * 0.06L;
    const long double freeLigand = nu / (K * X) * (1.0L + noise);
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
  const RunFiles files{Folder().path() + "/", "p" + std::to_string(points)};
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
// given threads (0: one per core).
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

using Step = std::function<bool(const RunFiles&, int16_t, const RunSettings&)>;

// One or more method entries after one set-up.
void Methods(benchmark::State& state, Case c, Step step) {
  const RunFiles files = DataSet(c.points);
  const RunSettings settings = c.Settings();
  SetupFailure failure;
  if (PrepareRun(files, c.upperExtreme, settings, failure)) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state)
    if (!step(files, c.upperExtreme, settings)) state.SkipWithError("a method found no result");
  state.counters["candidates"] = static_cast<double>(c.Candidates());
}

const Step kMethod1 = RunMethod1, kMethod2 = RunMethod2, kMethod3 = RunMethod3, kMethod4 = RunMethod4;
// Method 5 on one thread, and on one thread per core.
const Step kMethod5 = [](const RunFiles& f, int16_t u, const RunSettings& s) {
  return RunMethod5(f, u, s, kSeed, nullptr, 1);
};
const Step kMethod5AllCores = [](const RunFiles& f, int16_t u, const RunSettings& s) {
  return RunMethod5(f, u, s, kSeed, nullptr, 0);
};
const Step kMethods1To4 = [](const RunFiles& f, int16_t u, const RunSettings& s) {
  return RunMethod1(f, u, s) && RunMethod2(f, u, s) && RunMethod3(f, u, s) && RunMethod4(f, u, s);
};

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
  Register("Methods 1 to 4, 201 points", [=](auto& s) { Methods(s, defaults, kMethods1To4); });
  const Step single[5] = {kMethod1, kMethod2, kMethod3, kMethod4, kMethod5};
  for (int k = 0; k < 5; ++k)
    Register("Method " + std::to_string(k + 1) + ", 201 points" + (k == 4 ? ", one thread" : ""),
             [=](auto& s) { Methods(s, defaults, single[k]); });
  Register("Method 5, 201 points, one thread per core",
           [=](auto& s) { Methods(s, defaults, kMethod5AllCores); });
  for (uint16_t partitions : {20, 50}) {
    Case c;
    c.unitPartitions = partitions;
    const std::string grid = ", 201 points, unit partitions " + std::to_string(partitions);
    Register("Methods 1 to 4" + grid, [=](auto& s) { Methods(s, c, kMethods1To4); });
    Register("Method 5" + grid, [=](auto& s) { Methods(s, c, kMethod5); });
  }
  {
    Case c;
    c.upperExtreme = 20;
    Register("Methods 1 to 4, 201 points, upper extreme 20", [=](auto& s) { Methods(s, c, kMethods1To4); });
    Register("Method 5, 201 points, upper extreme 20", [=](auto& s) { Methods(s, c, kMethod5); });
  }
  for (uint16_t replications : {1000, 5000}) {
    Case c;
    c.replications = replications;
    Register("Method 5, 201 points, " + std::to_string(replications) + " replications",
             [=](auto& s) { Methods(s, c, kMethod5); });
  }
  for (int points : {25, 50, 100}) {
    Case c;
    c.points = points;
    Register("Method 4, " + std::to_string(points) + " points", [=](auto& s) { Methods(s, c, kMethod4); });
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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  orvalen::RegisterAll();
  orvalen::Table table;
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  return 0;
}
