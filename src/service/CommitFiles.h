#pragma once
// Files of a result set that no run of the run sequence makes (a global fit's, a signal fit's), written
// as a run's are: under the set's lock, into its staging folder, and put in place by its commit, whole
// or not at all.
#include <functional>
#include <string>

#include "platform/RunSettings.h"

namespace orvalen {

// Takes the lock of `files` (finishing or discarding what an earlier run left), lets `write` create the
// files in the staging folder (`staged` names them there, FileError when one cannot be written), and
// commits them. The reason when they cannot be written; empty when committed. An interrupt is passed on.
std::string CommitResultFiles(const RunFiles& files, const std::function<void(const RunFiles& staged)>& write);

// One whole text file, created at `path` (a path in the staging folder).
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace orvalen
