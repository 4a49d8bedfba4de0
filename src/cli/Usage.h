#pragma once
// What the command-line programs share about their command lines: the help wrapped to 80 columns, the
// words of bad usage headed by the program's name (with the nearest option to a mistyped one), and the
// check that standard output took everything written to it.
#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace orvalen {

// Lays the help of `app` out in 80 columns: each option's description wrapped beside its names, the
// usage line naming `program` however it was started.
void WrapHelp(CLI::App& app, const char* program);

// What a failed parse prints and returns: the help or the version on standard output (0, or 1 when it
// could not be written); otherwise "PROGRAM: what was wrong" on standard error, with the nearest option
// to a mistyped one, and 2.
int ParseFailed(const CLI::App& app, const CLI::ParseError& error, const char* program, int argc, char** argv);

// "PROGRAM: MESSAGE" and the pointer to --help on standard error; 2, the status of bad usage.
int BadUsage(const char* program, const std::string& message);

// Flushes standard output: 0 when everything written to it arrived, else 1, said on standard error
// ("orvalen-dump: standard output cannot be written").
int StandardOutputStatus(const char* program);

// The known option nearest to a mistyped one, or empty when none is near.
std::string NearestOption(const std::string& mistyped, const std::vector<std::string>& known);

}  // namespace orvalen
