#pragma once
// The orvalen-fit command line that repeats a run of the window program exactly. Free of Qt, so the
// window program and its tests form it the same way.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunSettings.h"
#include "results/GlobalRecord.h"
#include "service/RunSequence.h"

namespace orvalen {

// The texts the settings fields held at the run, one per setting.
struct SettingTexts {
  std::string digits;
  std::string tabularLength;
  std::string tolerance;
  std::string unitPartitions;
  std::string tPearson;
  std::string tIntercept;
  std::string tSlope;
  std::string tBootstrap;
  std::string replications;
};

// One argument for a POSIX shell: left bare when it holds only characters the shell takes literally,
// otherwise in single quotes (a quote inside becomes '\'').
std::string ShellQuote(const std::string& argument);

// "orvalen-fit -u N -m LIST [--setting=TEXT ...] [--seed N] DATAFILE". A setting appears only when it
// differs from its default, with the field's text when orvalen-fit reads that text as the same value,
// and otherwise with a text of the value the run used (the unit-partitions field can hold a text that
// was not taken). The seed appears when the run started the bootstrap. `program` names orvalen-fit: a
// path to it, or its bare name.
std::string RepeatCommand(const std::string& dataFile, const RunRequest& request, const RunSettings& settings,
                          const SettingTexts& texts, const std::optional<uint32_t>& seedUsed,
                          const std::string& program = "orvalen-fit");
// The options of that line before its data file.
std::string RepeatOptions(const RunRequest& request, const RunSettings& settings, const SettingTexts& texts,
                          const std::optional<uint32_t>& seedUsed, const std::string& program);

// The line that repeats a global fit: each file's run as RepeatCommand's, all with the one seed, then
// "--global NAME --share WHAT --model KEY DATAFILE...".
std::string GlobalRepeatCommand(const std::vector<std::string>& dataFiles, const RunRequest& request,
                                const RunSettings& settings, const SettingTexts& texts,
                                const std::optional<uint32_t>& seedUsed, const GlobalRequest& global,
                                const std::string& program = "orvalen-fit");

}  // namespace orvalen
