#pragma once
// What a global fit of several runs' titrations is asked to do and what it left (service/GlobalRun.h
// makes it), for every output that shows it.
#include <optional>
#include <string>
#include <vector>

#include "analyses/global/GlobalFit.h"
#include "platform/RunSettings.h"
#include "results/Warnings.h"

namespace orvalen {

struct GlobalRequest {
  std::string name;  // NAME: the base name of its file
  RunFiles files;    // where <NAME>.FIT goes: BaseName NAME, in the output folder or the first file's
  const models::BindingModel* model = nullptr;  // the non-cooperative lattice unless told otherwise
  std::vector<bool> shared;  // per parameter of the model: shared by every titration
  double level = 0.95;
  fit::ErrorModel errors{fit::ErrorKind::Both, 1.0};
};

struct GlobalRecord {
  GlobalRequest request;
  std::vector<std::string> dataFiles;  // the titrations, in the order given
  std::optional<fit::GlobalFit> fit;   // empty when it could not be made (`failure` says why)
  std::string failure;
  std::vector<fit::Warning> warnings;  // the fit's, its file's when it could not be written
  bool written = false;                // <NAME>.FIT was committed
  bool Succeeded() const { return fit && fit->fitted && written; }
};

}  // namespace orvalen
