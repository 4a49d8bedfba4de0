#pragma once
// The signal fit in the JSON document: `signal`, with the fit written as any fit is (its parameters the
// binding model's and the signal's coefficients, "s_b", "s_f", "s_0"), the coefficients as used, the
// file of the pairs it implies, and its warnings.
#include <string>

#include "outputs/JsonFit.h"
#include "service/SignalRun.h"

namespace orvalen::json {

template <class JsonWriter>
void WriteSignal(JsonWriter& w, const SignalRecord& signal) {
  const SignalRequest& request = signal.request;
  Key(w, "signal");
  w.StartObject();
  Key(w, "table");
  Text(w, request.table);
  Key(w, "file");
  Text(w, request.files.FinalPath(kSignalExtension));
  Key(w, "written");
  w.Bool(signal.written);
  Key(w, "model");
  Text(w, std::string(request.binding->Name()));
  Key(w, "freeSignalGiven");
  w.Bool(request.freeSignal.has_value());
  Key(w, "offsetFitted");
  w.Bool(request.offset);
  if (!signal.failure.empty()) {
    Key(w, "failure");
    Text(w, signal.failure);
  }
  if (signal.fit) {
    Key(w, "fit");
    WriteFit(w, signal.fit->fit);
    if (signal.fit->fit.fitted) {
      Key(w, "boundSignal");
      Real(w, signal.fit->boundSignal);
      Key(w, "freeSignal");
      Real(w, signal.fit->freeSignal);
      Key(w, "offset");
      Real(w, signal.fit->offset);
      Key(w, "signalsAlike");
      w.Bool(signal.fit->signalsAlike);
    }
  }
  if (!signal.derivedFile.empty()) {
    Key(w, "derivedFile");
    Text(w, signal.derivedFile);
  }
  WriteWarningList(w, signal.warnings);
  w.EndObject();
}

}  // namespace orvalen::json
