#pragma once
// orvalen-fit (or another program of the build) run by the shell in a folder, for the command-line tests.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace orvalen::testing {

struct Result {
  int status;
  std::string out, err;
};

// Runs a program of the build in the folder with the arguments (each already quoted for the shell).
inline Result RunProgram(const std::string& program, const TempDir& dir, const std::string& arguments) {
  const std::string command = "cd '" + dir.path() + "' && '" + program + "' " + arguments + " 2>'" +
                              dir.path() + "/stderr.txt'";
  FILE* pipe = ::popen(command.c_str(), "r");
  Result result{-1, "", ""};
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadFile(dir / "stderr.txt");
  std::filesystem::remove(dir / "stderr.txt");
  return result;
}

inline Result RunFit(const TempDir& dir, const std::string& arguments) {
  return RunProgram(ORVALEN_FIT_BINARY, dir, arguments);
}

}  // namespace orvalen::testing
