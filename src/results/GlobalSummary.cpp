/*
 * Recasts a global fit as analysis summaries, so that code reading a run's fits can read it too.
 * SharedSummary starts from the first titration's summary and replaces what belongs to the fit as
 * a whole; TitrationSummary keeps one titration's parameters.
 */
#include "results/GlobalSummary.h"

#include <algorithm>
#include <string_view>

namespace orvalen {

const AnalysisInfo& GlobalFitInfo() {
  // Static, because summaries keep a pointer to it.
  static const AnalysisInfo info{AnalysisKind::Fit, 0, 'G', "global", "Global fit", "Global fit", "Global", "G",
                                 "", "SD", 0x141414, Marker::Star, {".FIT"}, {},
                                 "Global fit of several titrations"};
  return info;
}

AnalysisSummary SharedSummary(const fit::GlobalFit& g) {
  if (!g.fitted) {
    AnalysisSummary s;
    s.info = &GlobalFitInfo();
    s.status = "failed";
    s.message = g.failure;
    return s;
  }
  AnalysisSummary s = FitSummaryOf(GlobalFitInfo(), g.titrations.front().global);
  const auto parameters = g.model->Parameters();
  // Drops parameters fitted per titration, and any estimate whose key the model does not have.
  std::erase_if(s.estimates, [&](const SummaryEstimate& e) {
    for (std::size_t j = 0; j < parameters.size(); ++j)
      if (std::string_view(parameters[j].key) == e.key) return !g.shared[j];
    return true;
  });
  s.points = static_cast<Extended>(g.joint.pointsUsed);
  s.error = static_cast<Extended>(g.joint.residualSd);
  s.note = std::to_string(g.titrations.size()) + " titrations, " + std::to_string(g.joint.iterations) + " iterations";
  // The shared estimates alone draw no one curve: each titration has its own.
  s.model = nullptr;
  s.values.clear();
  return s;
}

AnalysisSummary SharedSummary(const GlobalRecord& record) {
  // A record that holds a fit, even a failed one, takes its message from that fit; record.failure
  // serves only when there is none.
  if (record.fit) return SharedSummary(*record.fit);
  AnalysisSummary s;
  s.info = &GlobalFitInfo();
  s.status = "failed";
  s.message = record.failure;
  return s;
}

AnalysisSummary TitrationSummary(const fit::GlobalFit& g, std::size_t t) {
  // A failed fit gives the failure summary for any t, without indexing the titrations.
  if (!g.fitted) return SharedSummary(g);
  return FitSummaryOf(GlobalFitInfo(), g.titrations[t].global);
}

}  // namespace orvalen
