// Method 2: mean of the per-point logarithmic estimates of K over the candidate grid.
#include <algorithm>
#include <cmath>

#include "grid/data/DataSetup.h"
#include "grid/methods/MethodFiles.h"
#include "grid/methods/Methods.h"
#include "grid/model/Model.h"
#include "platform/ThreadPool.h"
#include "grid/report/Format.h"

namespace orvalen {

// Estimates K for each grid candidate as the exponential of the mean log deviation, with an
// interval around it. One parallel walk of the grid fits the same deviations for this method and
// for the median method, and each candidate writes only to its own slots. A serial pass then
// gathers the accepted groups in grid order. Running the method saves those groups and their
// ranking, and the report step later reads them back from disk, so it must come after a successful
// run. A fit returns true for a rejected candidate, while a save or run returns true for success.
bool Method2Fit(const Values& D, uint8_t u, const RunSettings& settings, Method2Result& out) {
  if (u < 2) return true;
  Extended m, v;
  MeanVariance(D, u, m, v);
  out.ECM = sqrtl(v);
  // The half-width divides by N itself, not by its square root.
  const Extended N = static_cast<Extended>(u) + 1.0L;
  const Extended h = settings.TSlope.ToExtended() * out.ECM / N;
  out.KInf = expl(m - h);
  out.K = expl(m);
  out.KSup = expl(m + h);
  return !AllFinite({out.KInf, out.K, out.KSup, out.ECM});
}

void ComputeMethods2And3(const MethodInputs& inputs, const RunSettings& settings, CandidateResults* method2,
                         CandidateResults* method3) {
  const MethodData& data = inputs.data;
  const Values logY = LogarithmsOfY(data);
  const CandidateGrid grid(settings, inputs.upperExtreme);
  std::vector<Extended> n(grid.Count());
  Extended value = 1.0L;
  // The n values come from repeated addition, so each carries the rounding of the steps before it;
  // computing 1 + k × step instead could change the last bits.
  for (Extended& v : n) {
    v = value;
    value = value + grid.Step();
  }
  // Each candidate's slots: Method 2's group of 6 fields, then Method 3's group of 4, each with its flag.
  const size_t count = n.size();
  std::vector<Extended> fields(count * 10);
  // One byte per flag lets tasks set neighbouring flags at the same time, which the packed bits of
  // a vector<bool> would not allow.
  std::vector<uint8_t> taken(count * 2, 0);
  constexpr size_t kPerTask = 2;
  // Rounds up so that an odd last candidate gets a task: 5 candidates give (5 + 1) / 2 = 3 tasks,
  // the third taking only k = 4.
  inputs.pool.ParallelFor((count + kPerTask - 1) / kPerTask, inputs.threads, [&](size_t t) {
    Values D;
    ObtainWorkArray(D, data.Last);
    for (size_t k = t * kPerTask; k < std::min(count, (t + 1) * kPerTask); ++k) {
      const FillResult fill = LogDeviations(D, data, logY, n[k], settings.Tolerance);
      if (fill.none) continue;
      const Extended used = static_cast<Extended>(fill.usedLast);
      Extended* slot = &fields[k * 10];
      Method2Result r2;
      if (method2 != nullptr && !Method2Fit(D, fill.usedLast, settings, r2)) {
        const Extended group[6] = {n[k], r2.KInf, r2.K, r2.KSup, r2.ECM, used};
        std::copy(group, group + 6, slot);
        taken[2 * k] = 1;
      }
      // Method 2 reads D without changing it; Method 3 sorts it in place.
      Method3Result r3;
      if (method3 != nullptr && !Method3Fit(D, fill.usedLast, settings, r3)) {
        const Extended group[4] = {n[k], r3.K, r3.EAM, used};
        std::copy(group, group + 4, slot + 6);
        taken[2 * k + 1] = 1;
      }
    }
  });
  // Gathering after the parallel part, by rising k, keeps the file order independent of which task
  // finished first.
  for (size_t k = 0; k < count; ++k) {
    if (method2 != nullptr && taken[2 * k]) {
      method2->groups.insert(method2->groups.end(), &fields[k * 10], &fields[k * 10] + 6);
      ++method2->count;
    }
    if (method3 != nullptr && taken[2 * k + 1]) {
      method3->groups.insert(method3->groups.end(), &fields[k * 10] + 6, &fields[k * 10] + 10);
      ++method3->count;
    }
  }
}

bool SaveMethod2Results(const RunFiles& files, const MethodData& data, const CandidateResults& results) {
  // ECM, the ranking key, stands at index 4 of the 6 fields, counting n as 0.
  return SaveCandidateResults(files, "m2", data.record0, results, 4, 6);
}

bool RunMethod2(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings) {
  const MethodData data = ReadDataCopy(files);
  const MethodInputs inputs{data, nullptr, upperExtreme, ThreadPool::Process(), 0};
  CandidateResults results;
  ComputeMethods2And3(inputs, settings, &results, nullptr);
  return SaveMethod2Results(files, data, results);
}

void WriteMethod2Section(const RunFiles& files, const RunSettings& settings) {
  SectionFiles section(files, "m2");
  section.report.Line();
  section.report.Line();
  section.report.Line(std::string(" * Method 2: ") + kMethodSectionTitles[1]);
  section.report.Line();
  WriteSectionHeader(section.report, {"K-inf", "K", "K-sup", "ECM"}, "no.data", settings);
  section.OpenRanking();
  WriteRankedRows(section, 6, 4, settings, 10);
  section.Close();
}

}  // namespace orvalen
