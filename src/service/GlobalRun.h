#pragma once
// The global fit of several runs' titrations: one binding model fitted to every data file at once (each
// file's data as its own run's set-up read them), written whole through the run commit to <NAME>.FIT,
// with its warnings. The files must give their concentrations in one unit.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "results/GlobalRecord.h"
#include "service/ModelChoice.h"
#include "results/RunRecord.h"

namespace orvalen {

// What is wrong with NAME as the name of a global fit of `dataFiles`, as a phrase ("two data files have
// the base name a, …"); empty when nothing is. NAME has no folder in it and begins with neither "." nor
// "-"; the titrations' base names differ (they name the titrations) without regard to letter case, and
// none is NAME (its own <base>.FIT would be replaced).
std::string GlobalNameProblem(const std::string& name, const std::vector<std::string>& dataFiles);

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
