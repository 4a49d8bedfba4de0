#pragma once
// The checks of every path orvalen-fit will write, made before the first run: each output's folder
// exists and may be written, no output is a folder, and no two outputs, nor an output and a file a run
// reads or writes (its data file, its result files, its lock and its staging folder), are one file.
#include <string>

namespace orvalen {

struct FitCommand;

// Why the file `path` cannot be written as an output, or "" when it can: "the folder nodir does not
// exist", "the folder ro cannot be written", "out is a folder, not a file".
std::string OutputPathProblem(const std::string& path);

// Why `folder` cannot take a run's files, or "" when it is a folder that may be written.
std::string OutputFolderProblem(const std::string& folder);

// Every output of the command checked as above and against the runs' files and each other: the text that
// refuses the first problem, headed by its option, or "".
std::string CheckOutputs(const FitCommand& command);

}  // namespace orvalen
