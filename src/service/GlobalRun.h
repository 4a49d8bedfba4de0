#pragma once
// The global fit of several runs' titrations: one binding model fitted to every data file at once (each
// file's data as its own run's set-up read them), written whole through the run commit to <NAME>.FIT,
// with its warnings. The files must give their concentrations in one unit.
#include <optional>
#include <string>
#include <vector>

#include "analyses/global/GlobalFit.h"
#include "platform/RunSettings.h"
#include "results/RunRecord.h"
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

// The request of a global fit over `dataFiles`, named `name`, its file in `resultFolder` (with its
// trailing "/") or, when that is empty, the first data file's folder.
GlobalRequest MakeGlobalRequest(const std::string& name, const std::vector<std::string>& dataFiles,
                                const std::string& resultFolder);

// The global fit of the runs' titrations (`runs` in the order of the files), made when every run
// finished with its data read; its file committed under its own lock.
GlobalRecord RunGlobal(const GlobalRequest& request, const std::vector<const RunRecord*>& runs);

// The extension of the global fit's file, as a run's fits'.
std::string GlobalFilePath(const GlobalRequest& request);

}  // namespace orvalen
