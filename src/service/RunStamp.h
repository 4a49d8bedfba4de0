#pragma once
// The run stamp `<base>.RUN`: what a run's committed results were made from, as content hashes of the data
// file's bytes and of every setting that shapes the results. A run asked to stamp (--resume) writes it among
// its staged files, so the one commit puts it in place with the results it describes; a later --resume that
// finds the same stamp knows those results are of the same data and settings, whatever the files' dates say
// after a copy.
#include <optional>
#include <string>

#include "platform/RunSettings.h"
#include "results/RunRecord.h"

namespace orvalen {

extern const char* const kRunStampExtension;  // ".RUN"

// The stamp of a run of `request` on the data file bytes `data` under `settings`.
std::string RunStampText(const RunRequest& request, const RunSettings& settings, const std::string& data);

// The bytes of the run's data file as the run would read it (found without regard to letter case), or none
// when it cannot be read.
std::optional<std::string> DataFileBytes(const RunFiles& files);

// Whether the committed results of `files` carry the stamp `stamp`, and their report is there.
bool CommittedWithStamp(const RunFiles& files, const std::string& stamp);

// Writes the stamp among the run's staged files. Throws FileError.
void WriteRunStamp(const RunFiles& staged, const std::string& stamp);

}  // namespace orvalen
