#pragma once
// The extensions of every file a run, a global fit or a signal fit writes for a result set, gathered in
// one list from where each is spelt; a commit list is carried out for these names alone.
#include <string>
#include <vector>

#include "platform/RunSettings.h"

namespace orvalen {

// ".OUT", ".DXY", each analysis's files (".M1" … ".M5b", ".FIT"), ".SIG" and "-signal.dat".
const std::vector<std::string>& ResultExtensions();

// Finishes or discards what an earlier run left in the staging folder of `files` (see RecoverStaging),
// under the lock the caller holds, and removes the outputs' temporary files that killed runs left in the
// folder of the results.
void RecoverResultSet(const RunFiles& files);

// For a reader of a result set's files (orvalen-dump, the tables): finishes, under the set's lock, a
// commit that an earlier run left unfinished. Empty when the files are whole; else the sentence that
// tells the reader why they may mix two runs.
std::string FinishEarlierCommit(const RunFiles& files);

}  // namespace orvalen
