// Runs the six analyses on every titration of a validation file and prints how well each recovers the
// known n and K: Methods 1 to 5 through the run sequence on real files in a temporary folder, then the
// direct fit on the same pairs as read from the same data file.
//
//   orvalen-validate TITRATIONS [THREADS]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/RunSequence.h"
#include "export/ResultFiles.h"
#include "fit/DirectFit.h"

using namespace orvalen;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kUpperExtreme = 12;  // the grid reaches past the largest true n (10)

struct Titration {
  int index = 0;
  double n = 0.0, K = 0.0;
  std::string dna;
  std::vector<std::pair<std::string, std::string>> pairs;
};

std::vector<Titration> ReadTitrations(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Titration> all;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != 'T') continue;
    std::istringstream head(line.substr(1));
    Titration t;
    double dna = 0.0, sigma = 0.0;
    std::size_t points = 0;
    head >> t.index >> t.n >> t.K >> dna >> sigma >> points;
    char text[32];
    std::snprintf(text, sizeof text, "%.6E", dna);
    t.dna = text;
    for (std::size_t i = 0; i < points && std::getline(in, line); ++i) {
      std::istringstream pair(line);
      std::string b, f;
      pair >> b >> f;
      t.pairs.emplace_back(b, f);
    }
    all.push_back(std::move(t));
  }
  return all;
}

// One analysis's answer for one titration; an interval end the data leave open is ±infinity (n: 1 or
// 100, which are taken as they are).
struct Estimate {
  bool ok = false;
  double n = NAN, K = NAN;
  bool nInterval = false, kInterval = false;
  double nLow = NAN, nHigh = NAN, kLow = NAN, kHigh = NAN;
};

constexpr int kRows = 8;
const char* const kRowNames[kRows] = {
    "Method 1 (least squares, grid)", "Method 2 (mean of ln K, grid)", "Method 3 (median of ln K, grid)",
    "Method 4 (jackknife, grid)",     "Method 5 (bootstrap, grid)",    "direct fit, profile intervals",
    "direct fit, asymptotic intervals", "direct fit, bootstrap percentiles (200)"};

class NullSink : public MessageSink {
 public:
  void Show(const std::string&, const std::string&) override {}
};

struct Outcome {
  Estimate rows[kRows];
  double fitSeconds = 0.0;
  bool nAtBound = false;
  bool worseThanTruth = false;
  std::size_t warnings = 0;
};

Outcome Analyse(const Titration& t, const std::string& folder) {
  Outcome outcome;
  const RunFiles files{folder + "/", "T" + std::to_string(t.index)};
  {
    std::ofstream dat(files.Path(".dat"), std::ios::binary);
    dat << t.dna << "\r\n" << t.pairs.size() << "\r\n";
    for (const auto& [b, f] : t.pairs) dat << b << " " << f << "\r\n";
  }
  RunRequest request;
  request.files = files;
  request.upperExtreme = kUpperExtreme;
  request.seed = static_cast<uint32_t>(1000 + t.index);
  request.threads = 1;
  NullSink sink;
  const RunReport report = RunSequence(request, DefaultSettings(), sink);
  if (report.outcome == RunOutcome::Finished) {
    const RunResults results = ReadRunResults(files, request.methods, report.succeeded);
    for (int method = 1; method <= 4; ++method) {
      const auto& found = results.candidates[method - 1];
      if (!found || found->ranking.empty()) continue;
      const CandidateLayout& layout = LayoutOfMethod(method);
      const Values& best = found->file.candidates[found->ranking.front()];
      Estimate& e = outcome.rows[method - 1];
      e.ok = true;
      e.n = static_cast<double>(best[0]);
      e.K = static_cast<double>(best[layout.kField]);
      if (layout.kField == 2) {  // K-inf, K, K-sup
        e.kInterval = true;
        e.kLow = static_cast<double>(best[1]);
        e.kHigh = static_cast<double>(best[3]);
      }
      if (found->file.ranges) {
        e.nInterval = true;
        e.nLow = static_cast<double>((*found->file.ranges)[0]);
        e.nHigh = static_cast<double>((*found->file.ranges)[1]);
      }
    }
    if (results.bootstrap) {
      const BootstrapSummary& s = results.bootstrap->summary;
      Estimate& e = outcome.rows[4];
      e.ok = true;
      e.n = static_cast<double>(s.mean[0]);
      e.K = static_cast<double>(s.mean[1]);
      e.nInterval = e.kInterval = true;
      e.nLow = static_cast<double>(s.low[0]);
      e.nHigh = static_cast<double>(s.high[0]);
      e.kLow = static_cast<double>(s.low[1]);
      e.kHigh = static_cast<double>(s.high[1]);
    }
  }
  for (const char* extension : {".dat", ".OUT", ".DXY", ".M1", ".M2", ".M3", ".M4", ".M1I", ".M2I", ".M3I",
                                ".M4I", ".M5", ".M5b", ".m1I", ".m2I", ".m3I", ".m4I", ".M2i"})
    std::filesystem::remove(files.Path(extension));

  // The direct fit sees the pairs as the data file gives them.
  std::vector<Extended> bound, freeLigand;
  for (const auto& [b, f] : t.pairs) {
    bound.push_back(strtold(b.c_str(), nullptr));
    freeLigand.push_back(strtold(f.c_str(), nullptr));
  }
  const auto started = std::chrono::steady_clock::now();
  const fit::FitInput input = fit::MakeFitInput(strtold(t.dna.c_str(), nullptr), bound, freeLigand);
  const fit::DirectFitResult r = fit::FitIsotherm(input);
  outcome.fitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  fit::FitOptions withBootstrap;
  withBootstrap.bootstrapReplications = 200;
  withBootstrap.bootstrapSeed = static_cast<uint32_t>(1000 + t.index);
  const fit::DirectFitResult rb =
      fit::FitIsotherm(input, withBootstrap);
  outcome.nAtBound = r.nAtBound;
  // The least-squares minimum can be no worse than the true parameters.
  if (r.fitted) {
    double trueS = 0.0;
    for (double residual : fit::FitResiduals(input, t.K, t.n)) trueS += residual * residual;
    outcome.worseThanTruth = r.sumOfSquares > trueS * (1.0 + 1e-9);
  }
  outcome.warnings = r.warnings.size();
  if (r.fitted) {
    auto end = [](const fit::IntervalEnd& e, double openValue) { return e.open ? openValue : e.value; };
    Estimate& p = outcome.rows[5];
    p.ok = true;
    p.n = r.n;
    p.K = r.K;
    p.nInterval = p.kInterval = true;
    p.nLow = end(r.profileN.low, 1.0);
    p.nHigh = end(r.profileN.high, 100.0);
    p.kLow = end(r.profileK.low, 0.0);
    p.kHigh = end(r.profileK.high, kInf);
    Estimate& a = outcome.rows[6];
    a = p;
    a.nInterval = a.kInterval = r.asymptotic;
    a.nLow = end(r.asymptoticN.low, 1.0);
    a.nHigh = end(r.asymptoticN.high, 100.0);
    a.kLow = r.asymptoticK.low.value;
    a.kHigh = r.asymptoticK.high.value;
    Estimate& b = outcome.rows[7];
    b = p;
    b.nInterval = b.kInterval = rb.bootstrapped;
    b.nLow = end(rb.bootstrapN.low, 1.0);
    b.nHigh = end(rb.bootstrapN.high, 100.0);
    b.kLow = rb.bootstrapK.low.value;
    b.kHigh = rb.bootstrapK.high.value;
  }
  return outcome;
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

std::string Percent(std::size_t part, std::size_t whole) {
  if (whole == 0) return "–";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100.0 * part / whole);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: orvalen-validate TITRATIONS [THREADS]\n";
    return 2;
  }
  const std::vector<Titration> titrations = ReadTitrations(argv[1]);
  const unsigned threads = argc > 2 ? std::stoul(argv[2]) : std::max(1u, std::thread::hardware_concurrency());
  std::string folderTemplate = (std::filesystem::temp_directory_path() / "orvalen-validate-XXXXXX").string();
  if (mkdtemp(folderTemplate.data()) == nullptr) {
    std::cerr << "cannot make a temporary folder\n";
    return 1;
  }
  const std::string folder = folderTemplate;

  std::vector<Outcome> outcomes(titrations.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < titrations.size();) outcomes[i] = Analyse(titrations[i], folder);
    });
  for (std::thread& w : workers) w.join();
  std::filesystem::remove_all(folder);

  std::printf("%zu titrations (n 1.5 to 10 off the grid, K 1E4 to 1E7, 12 to 40 points, 1-5 %% noise on both "
              "concentrations); grid methods with upper extreme %d\n\n",
              titrations.size(), kUpperExtreme);
  std::printf("| estimator | results | median abs(n error) | n within ±0.1 | K within ±5 %% | 95 %% interval "
              "covers true n | covers true K | median K interval width / K |\n|---|---|---|---|---|---|---|---|\n");
  for (int row = 0; row < kRows; ++row) {
    std::vector<double> nErrors, kWidths;
    std::size_t ok = 0, nClose = 0, kClose = 0, nIntervals = 0, nCovered = 0, kIntervals = 0, kCovered = 0;
    for (std::size_t i = 0; i < titrations.size(); ++i) {
      const Estimate& e = outcomes[i].rows[row];
      const Titration& t = titrations[i];
      if (!e.ok) continue;
      ++ok;
      nErrors.push_back(std::abs(e.n - t.n));
      nClose += std::abs(e.n - t.n) <= 0.1;
      kClose += std::abs(e.K / t.K - 1.0) <= 0.05;
      if (e.nInterval) {
        ++nIntervals;
        nCovered += e.nLow <= t.n && t.n <= e.nHigh;
      }
      if (e.kInterval) {
        ++kIntervals;
        kCovered += e.kLow <= t.K && t.K <= e.kHigh;
        kWidths.push_back((e.kHigh - e.kLow) / t.K);
      }
    }
    const std::size_t all = titrations.size();
    std::printf("| %s | %zu | %.4f | %s | %s | %s | %s | %s |\n", kRowNames[row], ok, Median(nErrors),
                Percent(nClose, all).c_str(), Percent(kClose, all).c_str(),
                nIntervals ? Percent(nCovered, nIntervals).c_str() : "–",
                kIntervals ? Percent(kCovered, kIntervals).c_str() : "–",
                kWidths.empty() ? "–" : std::to_string(Median(kWidths)).c_str());
  }
  // Where the direct fit's n errors lie: by true n and by the size of the noise.
  std::printf("\ndirect fit by true n: ");
  for (double low = 1.5; low < 10.0; low += 2.125) {
    std::vector<double> errors;
    std::size_t close = 0;
    for (std::size_t i = 0; i < titrations.size(); ++i) {
      const Titration& t = titrations[i];
      if (t.n < low || t.n >= low + 2.125 || !outcomes[i].rows[5].ok) continue;
      errors.push_back(std::abs(outcomes[i].rows[5].n - t.n));
      close += errors.back() <= 0.1;
    }
    std::printf("[%.2f, %.2f): median %.4f, within 0.1 %s; ", low, low + 2.125, Median(errors),
                Percent(close, errors.size()).c_str());
  }
  std::printf("\n");
  std::vector<double> seconds;
  std::size_t atBound = 0, warned = 0, worse = 0;
  for (const Outcome& o : outcomes) {
    worse += o.worseThanTruth;
    seconds.push_back(o.fitSeconds);
    atBound += o.nAtBound;
    warned += o.warnings > 0;
  }
  std::printf("\ndirect fit with its intervals, no bootstrap: median %.3f ms, largest %.3f ms per titration "
              "(threads share the cores); n at its bound %zu, titrations with a warning %zu, fits with a sum of squares above that of the "
              "true n and K %zu\n",
              1e3 * Median(seconds), 1e3 * *std::max_element(seconds.begin(), seconds.end()), atBound, warned, worse);
  return 0;
}
