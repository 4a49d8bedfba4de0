/*
 * Writes one member into an object the caller has already opened, in a single pass from its key to
 * its closing brace. The request, the outcome and the warnings are written for failed fits too,
 * while whatever comes from the fit itself sits behind one `fitted` flag, so a reader of the
 * document tests that member before looking for estimates. Fits and intervals go through the
 * helpers of JsonFit.h, which keeps their keys the same as in a run's fit.
 */
#pragma once
// The global fit in the JSON document: `global`, with what it shares, its titrations (each under the
// global fit and fitted alone, as a run's fits are written), the shared estimates and the test of
// agreement.
#include <string>

#include "outputs/JsonFit.h"
#include "results/GlobalFitText.h"
#include "results/GlobalRecord.h"

namespace orvalen::json {

template <class JsonWriter>
void WriteGlobal(JsonWriter& w, const GlobalRecord& global) {
  const GlobalRequest& request = global.request;
  Key(w, "global");
  w.StartObject();
  Key(w, "name");
  Text(w, request.name);
  Key(w, "file");
  Text(w, request.files.FinalPath(".FIT"));
  Key(w, "written");
  w.Bool(global.written);
  Key(w, "model");
  Text(w, std::string(request.model->Name()));
  Key(w, "shared");
  w.StartArray();
  const auto parameters = request.model->Parameters();
  // The reading order sets the sequence of the output alone; `j` stays the model's own index,
  // which both `shared` and `parameters` need.
  for (std::size_t j : request.model->ReadingOrder())
    if (request.shared[j]) w.String(parameters[j].key);
  w.EndArray();
  Key(w, "dataFiles");
  w.StartArray();
  for (const std::string& file : global.dataFiles) Text(w, file);
  w.EndArray();
  // False when there is no fit at all as well as when there is one that did not succeed; the first
  // test guards the dereference.
  const bool fitted = global.fit && global.fit->fitted;
  Key(w, "fitted");
  w.Bool(fitted);
  if (!global.failure.empty()) {
    Key(w, "failure");
    Text(w, global.failure);
  }
  if (fitted) {
    const fit::GlobalFit& g = *global.fit;
    // A shared parameter is read from the first titration's fit, so a fitted result must hold at
    // least one titration.
    const fit::FitResult& first = g.titrations.front().global;
    Key(w, "pointsUsed");
    w.Uint64(g.joint.pointsUsed);
    // The shared estimates, each with its standard error and intervals, as a fit names them.
    for (std::size_t j : g.model->ReadingOrder()) {
      if (!g.shared[j]) continue;
      const fit::Estimate& e = first.estimates[j];
      w.Key(parameters[j].key);
      Real(w, e.value);
      // The error belongs to the fitted coordinate: for "K" on a log scale the value goes under
      // "K" but its error under "seLnK".
      w.Key(("se" + Capitalised(CoordinateKey(parameters[j]))).c_str());
      Real(w, e.se);
      if (e.profiled) WriteInterval(w, "profile" + Capitalised(parameters[j].key), e.profile, parameters[j]);
      if (g.joint.asymptotic)
        WriteInterval(w, "asymptotic" + Capitalised(parameters[j].key), e.asymptotic, parameters[j]);
    }
    Key(w, "residualSd");
    Real(w, g.joint.residualSd);
    Key(w, "iterations");
    w.Int(g.joint.iterations);
    Key(w, "converged");
    w.Bool(g.joint.converged);
    Key(w, "titrations");
    w.StartArray();
    for (std::size_t t = 0; t < g.titrations.size(); ++t) {
      w.StartObject();
      Key(w, "dataFile");
      // A titration beyond the end of the list of files gets an empty name, which keeps the index
      // within bounds.
      Text(w, t < global.dataFiles.size() ? global.dataFiles[t] : std::string());
      Key(w, "sigma");
      Real(w, g.titrations[t].sigma);
      Key(w, "global");
      WriteFit(w, g.titrations[t].global);
      Key(w, "alone");
      WriteFit(w, g.titrations[t].alone);
      w.EndObject();
    }
    w.EndArray();
    const fit::NestedComparison& c = g.agreement.test;
    Key(w, "agreement");
    w.StartObject();
    Key(w, "made");
    w.Bool(c.made);
    if (c.made) {
      Key(w, "F");
      Real(w, c.F);
      Key(w, "extra");
      w.Uint64(c.extra);
      Key(w, "dof");
      w.Uint64(c.dof);
      Key(w, "p");
      Real(w, c.p);
      Key(w, "disagree");
      w.Bool(g.agreement.Disagree());
      Key(w, "furthest");
      // Counted from 0 in the record and from 1 in the document, so 0 is written as 1.
      w.Uint64(g.agreement.furthest + 1);
      Key(w, "furthestOn");
      w.String(parameters[g.agreement.parameter].key);
    }
    Key(w, "verdictText");
    Text(w, fit::AgreementVerdict(g, global.dataFiles));
    w.EndObject();
  }
  WriteWarningList(w, global.warnings);
  w.EndObject();
}

}  // namespace orvalen::json
