// Runs the six analyses on every titration of a validation file and prints how well each recovers the
// known n and K: Methods 1 to 5 through the run sequence on real files in a temporary folder, then the
// direct fit on the same pairs as read from the same data file. Beside them, the limit of the data: the
// errors that an efficient fit would make in large samples, from the information the points of each
// titration carry at its true n and K with its noise. With --search, every direct fit is also checked
// against a dense search of the sum of squares over n (ln K minimised at each n), with a root and a
// minimiser of its own in extended precision, which a fit that stopped short of the global minimum fails.
// With --error-model, the direct fit alone under that error model beside the bound-only fit
// (validation/ErrorModelTable.h).
//
//   orvalen-validate TITRATIONS [THREADS] [--search]
//   orvalen-validate TITRATIONS [THREADS] --error-model both|bound|mass-balance [--error-ratio R]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ErrorModelTable.h"
#include "SearchSum.h"
#include "TitrationFile.h"
#include "service/RunSequence.h"
#include "results/ResultFiles.h"
#include "analyses/direct/DirectFit.h"
#include "analyses/engine/Residuals.h"
#include "models/McGheeVonHippel.h"

using namespace orvalen;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kUpperExtreme = 12;  // the grid reaches past the largest true n (10)

using validation::Titration;
using validation::Median;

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
    "Method 4 (jackknife, grid)",     "Method 5 (bootstrap, grid)",    "direct fit (bound only), profile intervals",
    "direct fit (bound only), asymptotic intervals", "direct fit (bound only), bootstrap percentiles (200)"};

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
  double limitSeN = NAN, limitSeLnK = NAN;  // the efficient fit's large-sample standard errors
  std::size_t points = 0;                   // pairs the direct fit used
  double topSaturation = NAN;               // nν at the largest [E]_f, from the true n and K
  bool searched = false;
  long double fitS = NAN, searchS = NAN;    // S at the direct fit's estimate and at the search's best
  double searchN = NAN;
};

Outcome Analyse(const Titration& t, const std::string& folder, bool search) {
  Outcome outcome;
  const RunFiles files{folder + "/", std::string("T") += std::to_string(t.index)};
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
  const fit::FitResult r = fit::FitIsotherm(input);
  outcome.fitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  fit::FitOptions withBootstrap;
  withBootstrap.bootstrapReplications = 200;
  withBootstrap.bootstrapSeed = static_cast<uint32_t>(1000 + t.index);
  const fit::FitResult rb = fit::FitIsotherm(input, withBootstrap);
  const models::McGheeVonHippel& model = models::NonCooperative();
  std::vector<double> truth(2);
  truth[models::McGheeVonHippel::kK] = std::log(t.K);
  truth[models::McGheeVonHippel::kN] = t.n;
  outcome.nAtBound = r.Of("n").atBound;
  // The least-squares minimum can be no worse than the true parameters.
  if (r.fitted) {
    double trueS = 0.0;
    for (double residual : fit::ResidualsAt(model, fit::DataOf(input), truth)) trueS += residual * residual;
    outcome.worseThanTruth = r.sumOfSquares > trueS * (1.0 + 1e-9);
  }
  outcome.warnings = fit::FitWarnings("Direct fit", r).size();
  outcome.points = input.nu.size();
  if (!input.freeLigand.empty())
    outcome.topSaturation =
        t.n * std::exp(fit::LnNuAt(model, std::log(*std::max_element(input.freeLigand.begin(), input.freeLigand.end())),
                                   truth));

  // The limit of the data. A relative error σ on [E]_b and on [E]_f puts, to first order, an error of
  // variance σ² (1 + g²) on the residual of a point, g = ∂ln ν/∂ln L, which is ∂ln ν/∂ln K since ν
  // depends on K L alone. The efficient fit weighs each point by the inverse of that variance; its
  // large-sample covariance is σ² (JᵀWJ)⁻¹, J the derivatives of ln ν by ln K and n at the true values
  // and each point's measured [E]_f.
  {
    double A = 0.0, B = 0.0, C = 0.0;
    for (double L : input.freeLigand) {
      double gradient[2];
      model.SolveLnNu(std::log(L), truth, NAN, gradient);
      const double gK = gradient[models::McGheeVonHippel::kK], gN = gradient[models::McGheeVonHippel::kN];
      const double w = 1.0 / (1.0 + gK * gK);
      A += w * gK * gK;
      B += w * gK * gN;
      C += w * gN * gN;
    }
    const double det = A * C - B * B;
    if (det > 0.0) {
      outcome.limitSeN = t.sigma * std::sqrt(A / det);
      outcome.limitSeLnK = t.sigma * std::sqrt(C / det);
    }
  }
  if (search && r.fitted) {
    SearchSum sum(input);
    outcome.searched = true;
    outcome.fitS = sum.S(r.Of("K").coordinate, r.Of("n").value);
    const auto [S, n] = sum.Search();
    outcome.searchS = S;
    outcome.searchN = static_cast<double>(n);
  }
  if (r.fitted) {
    auto end = [](const fit::IntervalEnd& e, double openValue) { return e.open ? openValue : e.value; };
    const fit::Estimate &n = r.Of("n"), &K = r.Of("K");
    Estimate& p = outcome.rows[5];
    p.ok = true;
    p.n = n.value;
    p.K = K.value;
    p.nInterval = p.kInterval = true;
    p.nLow = end(n.profile.low, 1.0);
    p.nHigh = end(n.profile.high, 100.0);
    p.kLow = end(K.profile.low, 0.0);
    p.kHigh = end(K.profile.high, kInf);
    Estimate& a = outcome.rows[6];
    a = p;
    a.nInterval = a.kInterval = r.asymptotic;
    a.nLow = end(n.asymptotic.low, 1.0);
    a.nHigh = end(n.asymptotic.high, 100.0);
    a.kLow = K.asymptotic.low.value;
    a.kHigh = K.asymptotic.high.value;
    const fit::Estimate &bn = rb.Of("n"), &bK = rb.Of("K");
    Estimate& b = outcome.rows[7];
    b = p;
    b.nInterval = b.kInterval = rb.bootstrapped;
    b.nLow = end(bn.bootstrap.low, 1.0);
    b.nHigh = end(bn.bootstrap.high, 100.0);
    b.kLow = bK.bootstrap.low.value;
    b.kHigh = bK.bootstrap.high.value;
  }
  return outcome;
}

std::string Percent(std::size_t part, std::size_t whole) {
  if (whole == 0) return "–";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100.0 * part / whole);
  return text;
}

std::string Percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100.0 * fraction);
  return text;
}

// What errors with the limit's standard errors give over a set of titrations, each error normal with
// its titration's standard error: the median of |n error| (the x at which the mean of P(|e_i| ≤ x) is
// 1/2), the share with n within ±0.1 and the share with K within ±5 %.
struct Limit {
  double median = NAN, nClose = NAN, kClose = NAN;
};

Limit LimitOf(const std::vector<const Outcome*>& outcomes) {
  std::vector<const Outcome*> known;
  for (const Outcome* o : outcomes)
    if (std::isfinite(o->limitSeN) && o->limitSeN > 0.0) known.push_back(o);
  Limit limit;
  if (known.empty()) return limit;
  auto within = [&](double x) {
    double p = 0.0;
    for (const Outcome* o : known) p += std::erf(x / (std::sqrt(2.0) * o->limitSeN));
    return p / static_cast<double>(known.size());
  };
  double low = 0.0, high = 1.0;
  while (within(high) < 0.5) high *= 2.0;
  for (int i = 0; i < 100; ++i) (within(0.5 * (low + high)) < 0.5 ? low : high) = 0.5 * (low + high);
  limit.median = 0.5 * (low + high);
  limit.nClose = within(0.1);
  double k = 0.0;
  for (const Outcome* o : known) {
    auto phi = [&](double x) { return 0.5 * std::erfc(-x / (std::sqrt(2.0) * o->limitSeLnK)); };
    k += phi(std::log(1.05)) - phi(std::log(0.95));
  }
  limit.kClose = k / static_cast<double>(known.size());
  return limit;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const char* const usage =
      "usage: orvalen-validate TITRATIONS [THREADS] [--search] [--error-model MODEL [--error-ratio R]]\n"
      "  TITRATIONS  a file of titrations, as tests/support/make_titrations.py writes it\n"
      "  THREADS     threads to run them on (default: every core)\n"
      "  --search    check every direct fit against a dense search of the sum of squares over n\n"
      "  --error-model both|bound|mass-balance, --error-ratio R\n"
      "              the error models' table instead: coverage, errors and the Cramér-Rao bound of that model\n";
  if (std::find(args.begin(), args.end(), "--help") != args.end() ||
      std::find(args.begin(), args.end(), "-h") != args.end()) {
    std::cout << usage;
    return 0;
  }
  std::optional<fit::ErrorModel> errors;
  for (auto option = args.begin(); option != args.end();) {
    if ((*option != "--error-model" && *option != "--error-ratio") || option + 1 == args.end()) {
      ++option;
      continue;
    }
    if (!errors) errors = fit::ErrorModel{fit::ErrorKind::Both, 1.0};
    if (*option == "--error-model") {
      const auto kind = fit::ErrorKindOfKey(option[1]);
      if (!kind) {
        std::cerr << "orvalen-validate: --error-model: '" << option[1] << "' is not both, bound or mass-balance\n";
        return 2;
      }
      errors->kind = *kind;
    } else {
      errors->ratio = std::strtod(option[1].c_str(), nullptr);
    }
    option = args.erase(option, option + 2);
  }
  const auto flag = std::find(args.begin(), args.end(), "--search");
  const bool search = flag != args.end();
  if (search) args.erase(flag);
  if (args.empty() || args.size() > 2) {
    std::cerr << usage;
    return 2;
  }
  // A file that cannot be read is named in one line, not left to abort the reading.
  if (std::error_code error; std::filesystem::is_directory(args[0], error)) {
    std::cerr << "orvalen-validate: " << args[0] << " is a folder, not a file of titrations\n";
    return 1;
  }
  if (std::ifstream probe(args[0]); !probe) {
    std::cerr << "orvalen-validate: cannot read " << args[0] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  const std::vector<Titration> titrations = validation::ReadTitrations(args[0]);
  const unsigned threads =
      args.size() > 1 ? std::stoul(args[1]) : std::max(1u, std::thread::hardware_concurrency());
  if (errors) return validation::ErrorModelTable(titrations, *errors, threads);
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
      for (std::size_t i; (i = next++) < titrations.size();) outcomes[i] = Analyse(titrations[i], folder, search);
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
  std::vector<const Outcome*> every;
  for (const Outcome& o : outcomes) every.push_back(&o);
  const Limit limit = LimitOf(every);
  std::printf("| limit of the data: an efficient fit, large-sample errors at the true n and K | – | %.4f | %s | %s | "
              "– | – | – |\n",
              limit.median, Percent(limit.nClose).c_str(), Percent(limit.kClose).c_str());

  // Where the direct fit's n errors lie, each group beside the limit of its data: by true n, by the
  // points used and by how near saturation the titration reaches.
  auto group = [&](const char* name, auto&& member) {
    std::vector<double> errors;
    std::vector<const Outcome*> in;
    std::size_t close = 0;
    for (std::size_t i = 0; i < titrations.size(); ++i) {
      if (!member(titrations[i], outcomes[i]) || !outcomes[i].rows[5].ok) continue;
      errors.push_back(std::abs(outcomes[i].rows[5].n - titrations[i].n));
      close += errors.back() <= 0.1;
      in.push_back(&outcomes[i]);
    }
    const Limit l = LimitOf(in);
    std::printf("| %s | %zu | %.4f | %s | %.4f | %s |\n", name, errors.size(), Median(errors),
                Percent(close, errors.size()).c_str(), l.median, Percent(l.nClose).c_str());
  };
  std::printf("\n| direct fit, titrations with | count | median abs(n error) | n within ±0.1 | limit: median | "
              "limit: within ±0.1 |\n|---|---|---|---|---|---|\n");
  for (double low = 1.5; low < 10.0; low += 2.125) {
    char name[64];
    std::snprintf(name, sizeof name, "true n in [%.2f, %.2f)", low, low + 2.125);
    group(name, [&](const Titration& t, const Outcome&) { return t.n >= low && t.n < low + 2.125; });
  }
  group("12 to 14 points", [](const Titration&, const Outcome& o) { return o.points <= 14; });
  group("15 to 40 points", [](const Titration&, const Outcome& o) { return o.points > 14; });
  group("saturation reached below 0.9", [](const Titration&, const Outcome& o) { return o.topSaturation < 0.9; });
  group("saturation reached from 0.9", [](const Titration&, const Outcome& o) { return o.topSaturation >= 0.9; });
  group("every titration", [](const Titration&, const Outcome&) { return true; });

  if (search) {
    std::size_t searched = 0, beaten = 0;
    long double largestExcess = 0.0L;
    double largestNGap = 0.0;
    for (std::size_t i = 0; i < titrations.size(); ++i) {
      const Outcome& o = outcomes[i];
      if (!o.searched) continue;
      ++searched;
      const long double excess = (o.fitS - o.searchS) / o.searchS;
      largestExcess = std::max(largestExcess, excess);
      largestNGap = std::max(largestNGap, std::abs(o.rows[5].n - o.searchN));
      if (excess > 1e-9L) {
        ++beaten;
        std::printf("titration %d: the search finds S %.12Lg at n %.9g, the fit S %.12Lg at n %.9g\n",
                    titrations[i].index, o.searchS, o.searchN, o.fitS, o.rows[5].n);
      }
    }
    std::printf("\ndense search of S over n: %zu fits searched, %zu with a lower S found (by more than 1E-9 of "
                "S); largest excess of the fit's S %.2Lg of S, largest distance of n from the search's %.2g\n",
                searched, beaten, largestExcess, largestNGap);
  }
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
