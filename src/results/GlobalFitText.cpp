/*
 * Puts a global fit into words at three lengths: a one-sentence verdict, a list of warnings and
 * the whole text file. AgreementVerdict is the common source, since both the disagreement warning
 * and the file's last verdict line quote it. GlobalFileText prints the warnings it is handed and
 * does not call GlobalWarnings, so the caller makes the list first and can add to it. The shared
 * estimates are read from the first titration's result under the global fit, while counts, level
 * and iterations come from the joint result.
 */
#include "results/GlobalFitText.h"

#include "results/ConcentrationUnit.h"
#include "results/FitFile.h"
#include "results/ValueText.h"

namespace orvalen::fit {
namespace {

// The shared parameters in reading order, as people read them: "n", "n and K", "n, K and ω".
std::string SharedWords(const GlobalFit& g) {
  // Names are collected first because the joining word depends on how many there are.
  std::vector<std::string> texts;
  const auto parameters = g.model->Parameters();
  for (std::size_t j : g.model->ReadingOrder())
    if (g.shared[j]) texts.push_back(parameters[j].text);
  std::string words;
  // With three names the separators are nothing, ", " and " and "; with two, the second name is
  // already the last and gets " and ".
  for (std::size_t k = 0; k < texts.size(); ++k)
    words += (k == 0 ? "" : k + 1 == texts.size() ? " and " : ", ") + texts[k];
  return words;
}

std::string TitrationName(std::span<const std::string> names, std::size_t t) {
  // Counts from 1 for the reader: t = 1 with names A.dat and B.dat gives "titration 2 (B.dat)". An
  // index beyond the names gives the number alone.
  return "titration " + std::to_string(t + 1) + (t < names.size() ? " (" + names[t] + ")" : "");
}

}  // namespace

std::string AgreementVerdict(const GlobalFit& g, std::span<const std::string> names) {
  // The cases run from least to most known: no fit, no test, then the outcome. The p-value is
  // quoted only once c.made holds.
  if (!g.fitted) return "No global fit: " + g.failure + ".";
  const NestedComparison& c = g.agreement.test;
  if (!c.made) return "The agreement of the titrations could not be tested.";
  if (!g.agreement.Disagree())
    return "The titrations agree on " + SharedWords(g) + " (p = " + SentenceNumber(c.p) + ").";
  // agreement.parameter indexes the model's parameters, and agreement.furthest is a titration
  // index counted from 0.
  return "The titrations disagree on " + std::string(g.model->Parameters()[g.agreement.parameter].text) +
         ": p = " + SentenceNumber(c.p) + "; look at " + TitrationName(names, g.agreement.furthest) + ".";
}

std::vector<Warning> GlobalWarnings(const GlobalFit& g, std::span<const std::string> names) {
  // Returning here also keeps the code below from reading the titrations of a fit that failed.
  if (!g.fitted) return {Warning{kGlobalFitFailed, "Global fit: " + g.failure + "."}};
  // A warning about a parameter fitted per titration is each titration's own, named; the others (the
  // shared parameters, the fit as a whole) are the global fit's, once.
  const auto parameters = g.model->Parameters();
  // Recognises a warning by its code, built from the parameter's key: for a K that is not shared,
  // "fit-K-at-bound" and "fit-K-undetermined" match, as does the separate code for an unbounded K.
  // Shared parameters are skipped, so their warnings never count as a titration's own.
  const auto ownParameter = [&](const Warning& w) {
    for (std::size_t j = 0; j < parameters.size(); ++j) {
      if (g.shared[j]) continue;
      const std::string key = parameters[j].key;
      if (w.code == "fit-" + key + "-at-bound" || w.code == "fit-" + key + "-undetermined" ||
          (key == "K" && w.code == kFitKUnbounded))
        return true;
    }
    return false;
  };
  // The first titration stands for the whole fit here. Its warnings on its own parameters are
  // erased next and come back in the loop under its name, so they are not listed twice.
  std::vector<Warning> warnings =
      FitWarnings("Global fit", g.titrations.front().global, g.titrations.front().largestFree);
  std::erase_if(warnings, ownParameter);
  for (std::size_t t = 0; t < g.titrations.size(); ++t) {
    std::string label = "Global fit, " + TitrationName(names, t);
    for (Warning& w : FitWarnings(label.c_str(), g.titrations[t].global, g.titrations[t].largestFree))
      if (ownParameter(w)) warnings.push_back(std::move(w));
  }
  // Past the early return, the verdict is a sentence starting with "The", so lowering its first
  // letter lets it follow "Global fit: ".
  if (g.agreement.Disagree()) {
    std::string text = AgreementVerdict(g, names);
    text[0] = 't';
    warnings.push_back(Warning{kGlobalTitrationsDisagree, "Global fit: " + text});
  }
  // Done last, so that the warnings from all the steps above carry the same analysis name.
  for (Warning& w : warnings) w.analysis = "global";
  return warnings;
}

std::string GlobalFileText(const GlobalFit& g, std::span<const std::string> names, std::span<const Warning> warnings,
                           const std::string& unit) {
  std::string text;
  auto line = [&text](const std::string& s) { text += s + kFitLineEnd; };
  // The head of the file is written before g.fitted is tested, so a failed fit still shows its
  // model, shared parameters and each σ. The model, the shared flags and the titrations must
  // therefore be filled in even then.
  const std::size_t T = g.titrations.size();
  line("Global fit of " + std::to_string(T) + " titrations: ln [E]_b against the model's bound amount at each [E]_f");
  line("Model: " + std::string(g.model->Name()));
  if (!unit.empty()) line(UnitLine(unit));
  line("Shared: " + SharedWords(g) + "; each titration weighed by its own residual standard deviation");
  for (std::size_t t = 0; t < T; ++t)
    line("Titration " + std::to_string(t + 1) + ": " + (t < names.size() ? names[t] : std::string()) +
         ", σ = " + FitNumber(g.titrations[t].sigma));
  if (g.fitted) {
    const FitResult& joint = g.joint;
    // A shared parameter has one value for all titrations, so the first titration's copy is
    // enough.
    const FitResult& first = g.titrations.front().global;
    const auto parameters = g.model->Parameters();
    line("Points used: " + std::to_string(joint.pointsUsed) + " of " + std::to_string(joint.pairs));
    line("Error model: " + ErrorModelText(joint.errors));
    for (std::size_t j : g.model->ReadingOrder())
      if (g.shared[j]) line(std::string(parameters[j].text) + ": " + FitNumber(first.estimates[j].value));
    for (std::size_t j : g.model->ReadingOrder())
      if (g.shared[j] && first.estimates[j].profiled)
        line(IntervalLine("Profile interval of " + std::string(parameters[j].text), joint.level,
                          first.estimates[j].profile, parameters[j]));
    // This one flag governs the intervals of the shared parameters and, further down, those of
    // each titration; their absence is reported once, here.
    if (joint.asymptotic) {
      for (std::size_t j : g.model->ReadingOrder())
        if (g.shared[j])
          line(IntervalLine("Asymptotic interval of " + std::string(parameters[j].text), joint.level,
                            first.estimates[j].asymptotic, parameters[j]));
    } else {
      line("Asymptotic intervals: none (singular Jacobian)");
    }
    line("Residual standard deviation, in units of each titration's σ: " + FitNumber(joint.residualSd));
    line("Iterations: " + std::to_string(joint.iterations) + (joint.converged ? "" : " (not converged)"));
    for (std::size_t t = 0; t < T; ++t) {
      // Built apart from TitrationName because it starts a line and needs the capital; it also
      // heads the section of the titration fitted alone.
      const std::string name = "Titration " + std::to_string(t + 1) + (t < names.size() ? " (" + names[t] + ")" : "");
      // Under the global fit a titration has its own points, sum and parameters; the shared ones are above.
      const FitResult& under = g.titrations[t].global;
      line(name + " under the global fit");
      line("Points used: " + std::to_string(under.pointsUsed) + " of " + std::to_string(under.pairs));
      for (std::size_t j : g.model->ReadingOrder())
        if (!g.shared[j]) line(std::string(parameters[j].text) + ": " + FitNumber(under.estimates[j].value));
      if (joint.asymptotic)
        for (std::size_t j : g.model->ReadingOrder())
          if (!g.shared[j])
            line(IntervalLine("Asymptotic interval of " + std::string(parameters[j].text), joint.level,
                              under.estimates[j].asymptotic, parameters[j]));
      line("Residual standard deviation of ln [E]_b: " + FitNumber(under.residualSd));
      // Appended without line(), as the section brings its own line ends.
      text += FitSectionText(name + " fitted alone", g.titrations[t].alone);
    }
    const NestedComparison& c = g.agreement.test;
    line("Test of agreement, against each titration fitted alone");
    if (c.made) {
      const WelchJames& w = g.agreement.welch;
      // With c.extra = 2 and w.scale = 2.5 the added words read "F·2/2.5", so the printed F times
      // 0.8 is the value to look up to reproduce p.
      std::string test = "F test: F = " + FitNumber(c.F) + " with " + std::to_string(c.extra) + " and " +
                         std::to_string(c.dof) + " degrees of freedom, p = " + FitNumber(c.p);
      // The p of F·q/c against F(q, ν): the titrations' σ are estimated from their own points.
      if (w.scale > 0.0)
        test += " (Welch-James: F·" + std::to_string(c.extra) + "/" + FitNumber(w.scale) + " against F with " +
                std::to_string(c.extra) + " and " + FitNumber(w.dof) + " degrees of freedom)";
      line(test);
    }
  }
  // Outside the fitted block, so that a failed fit still closes with a verdict, which then gives
  // the reason for the failure.
  line("Verdict: " + AgreementVerdict(g, names));
  if (warnings.empty()) line("Warnings: none");
  for (const Warning& warning : warnings) line("Warning " + warning.code + ": " + warning.text);
  return text;
}

}  // namespace orvalen::fit
