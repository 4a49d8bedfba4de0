#pragma once
// A fit in the JSON, for any binding model: each member named after the model's parameters, listed in
// the order outputs list them ("n", "K"; a log-scale parameter also as its logarithm, "lnK"; standard
// errors of the fitted coordinates, "seN", "seLnK"; intervals "profileN", "asymptoticK"; a bounded
// parameter's "nAtBound").
#include <string>

#include <vector>

#include "analyses/engine/FitResult.h"
#include "results/Warnings.h"
#include "outputs/JsonText.h"

namespace orvalen::json {

// "n" → "N", "lnK" → "LnK": a key as it follows a prefix.
inline std::string Capitalised(std::string key) {
  if (!key.empty() && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 'a' + 'A');
  return key;
}

// The key of a parameter's fitted coordinate: the key itself, or "ln" + the key on a log scale.
inline std::string CoordinateKey(const models::Parameter& p) {
  return p.scale == models::Scale::Log ? "ln" + Capitalised(p.key) : std::string(p.key);
}

// An interval: each end's value and whether the data bound it ("open": they do not; the value is then the
// bound of the parameter, or null for no end at all). An end that is no measured number (not finite, or
// 0 on a log scale) is open whatever its record says.
template <class JsonWriter>
void WriteInterval(JsonWriter& w, const std::string& key, const fit::Interval& interval,
                   const models::Parameter& parameter) {
  w.Key(key.c_str());
  w.StartObject();
  const std::pair<const char*, const fit::IntervalEnd*> ends[] = {{"low", &interval.low}, {"high", &interval.high}};
  for (const auto& [name, end] : ends) {
    Key(w, name);
    w.StartObject();
    Key(w, "value");
    Real(w, end->value);
    Key(w, "open");
    w.Bool(!fit::Measured(*end, parameter));
    w.EndObject();
  }
  w.EndObject();
}

template <class JsonWriter>
void WriteFit(JsonWriter& w, const fit::FitResult& f) {
  const auto parameters = f.model->Parameters();
  const auto order = f.model->ReadingOrder();
  w.StartObject();
  Key(w, "fitted");
  w.Bool(f.fitted);
  Key(w, "pointsUsed");
  w.Uint64(f.pointsUsed);
  Key(w, "pairs");
  w.Uint64(f.pairs);
  if (f.fitted) {
    const auto real = [&w](const std::string& key, double x) {
      w.Key(key.c_str());
      Real(w, x);
    };
    Key(w, "errorModel");
    w.StartObject();
    Key(w, "kind");
    const std::string kind(fit::ErrorKindKey(f.errors.kind));
    w.String(kind.c_str());
    if (f.errors.kind == fit::ErrorKind::Both) real("ratio", f.errors.ratio);
    w.EndObject();
    for (std::size_t j : order) real(parameters[j].key, f.estimates[j].value);
    for (std::size_t j : order)
      if (parameters[j].scale == models::Scale::Log) real(CoordinateKey(parameters[j]), f.estimates[j].coordinate);
    real("level", f.level);
    real("t", f.t);
    for (std::size_t j : order) real("se" + Capitalised(CoordinateKey(parameters[j])), f.estimates[j].se);
    // Two parameters have one correlation; more have the matrix, row by row in the model's order.
    if (parameters.size() == 2) {
      real("correlation", f.correlation[1]);
    } else {
      Key(w, "correlations");
      w.StartArray();
      for (double c : f.correlation) Real(w, c);
      w.EndArray();
    }
    real("sumOfSquares", f.sumOfSquares);
    real("residualSd", f.residualSd);
    for (std::size_t j : order)
      if (f.estimates[j].profiled)
        WriteInterval(w, "profile" + Capitalised(parameters[j].key), f.estimates[j].profile, parameters[j]);
    if (f.asymptotic)
      for (std::size_t j : order)
        WriteInterval(w, "asymptotic" + Capitalised(parameters[j].key), f.estimates[j].asymptotic, parameters[j]);
    if (f.bootstrapped)
      for (std::size_t j : order)
        WriteInterval(w, "bootstrap" + Capitalised(parameters[j].key), f.estimates[j].bootstrap, parameters[j]);
    Key(w, "iterations");
    w.Int(f.iterations);
    Key(w, "converged");
    w.Bool(f.converged);
    for (std::size_t j : order)
      if (parameters[j].Bounded()) {
        w.Key((std::string(parameters[j].key) + "AtBound").c_str());
        w.Bool(f.estimates[j].atBound);
      }
    Key(w, "identifiable");
    w.Bool(f.identifiable);
  }
  w.EndObject();
}

// The warnings as an array of objects with their code, text and the analysis they concern.
template <class JsonWriter>
void WriteWarningList(JsonWriter& w, const std::vector<fit::Warning>& warnings) {
  Key(w, "warnings");
  w.StartArray();
  for (const fit::Warning& warning : warnings) {
    w.StartObject();
    Key(w, "code");
    Text(w, warning.code);
    Key(w, "text");
    Text(w, warning.text);
    if (!warning.analysis.empty()) {
      Key(w, "analysis");
      Text(w, warning.analysis);
    }
    w.EndObject();
  }
  w.EndArray();
}

}  // namespace orvalen::json
