/*
 * Puts the outcome of the cooperativity test into words. VerdictOfFit takes the kind from
 * fit::VerdictOf and returns early when the test is undecided or finds no evidence, both of which
 * recommend the direct analysis. What is left is a cooperative or anti-cooperative result, whose
 * sentence also quotes ω with its interval.
 */
#include "results/Verdict.h"

#include <string_view>

#include "results/ValueText.h"

namespace orvalen {
namespace {

std::string PText(double p) { return p < 0.001 ? "p < 0.001" : "p = " + SentenceNumber(p); }

// ω with its profile interval: "ω = 8.2, 95 % 4.1 to 17"; an end the data do not bound is said so.
std::string OmegaText(const fit::FitResult& f) {
  // The model must have a parameter keyed "omega": the loop below finds it, and Measured needs it
  // to judge each end of the profile.
  const fit::Estimate& omega = f.Of("omega");
  const models::Parameter* parameter = nullptr;
  for (const models::Parameter& each : f.model->Parameters())
    if (std::string_view(each.key) == "omega") parameter = &each;
  const bool low = fit::Measured(omega.profile.low, *parameter), high = fit::Measured(omega.profile.high, *parameter);
  // The level is a fraction, so 0.95 becomes "95 % ".
  const std::string level = SentenceNumber(100.0 * f.level) + " % ";
  std::string interval;
  if (low && high)
    interval = level + SentenceNumber(omega.profile.low.value) + " to " + SentenceNumber(omega.profile.high.value);
  else if (low)
    interval = level + "above " + SentenceNumber(omega.profile.low.value);
  else if (high)
    interval = level + "below " + SentenceNumber(omega.profile.high.value);
  else
    interval = level + "interval unbounded";
  return "ω = " + SentenceNumber(omega.value) + ", " + interval;
}

}  // namespace

CooperativityVerdict VerdictOfFit(const fit::FitResult& f) {
  CooperativityVerdict v;
  v.kind = fit::VerdictOf(f);
  const std::string noncooperative = "the non-cooperative fit stands";
  if (v.kind == fit::Cooperativity::Undecided) {
    v.word = "undecided";
    v.recommended = "direct";
    // `fitted` separates the two reasons for having no test: a fit without a comparison, or no fit
    // at all.
    v.text = std::string(f.fitted ? "cooperativity not tested (too few points for the comparison)"
                                  : "cooperativity not tested (the cooperative fit was not made)") +
             ": " + noncooperative;
    return v;
  }
  // The comparison is read without a check, so a fit of any kind but Undecided must carry one.
  const fit::NestedComparison& c = *f.nested;
  const std::string aicc = !c.Disagree() ? ""
                           : c.aiccPrefersFull ? ", though AICc prefers the cooperative fit"
                                               : ", though AICc prefers the non-cooperative fit";
  if (v.kind == fit::Cooperativity::NoEvidence) {
    v.word = "no evidence";
    v.recommended = "direct";
    v.text = "no evidence of cooperativity (" + PText(c.p) + aicc + "): " + noncooperative;
    return v;
  }
  // Only the two kinds with evidence reach this point, and both recommend the cooperative fit,
  // whichever way ω points.
  const bool cooperative = v.kind == fit::Cooperativity::Cooperative;
  v.word = cooperative ? "cooperative" : "anti-cooperative";
  v.recommended = "cooperative";
  v.text = std::string("binding looks ") + v.word + " (" + OmegaText(f) + "; F test " + PText(c.p) + aicc +
           "): the cooperative fit stands";
  return v;
}

}  // namespace orvalen
