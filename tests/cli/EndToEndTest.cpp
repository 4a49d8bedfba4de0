// orvalen-fit end to end: the reference runs file by file, and the exit status of bad usage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "support/TestSupport.h"

namespace orvalen {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;

// Runs orvalen-fit through a shell and compares its exit status, standard output and files with
// stored reference runs. RunIn returns a Command with the status and the captured text, and
// WithoutCredits prepares the reports for comparison. Standard error is thrown away, so nothing
// here can check it.
struct Command {
  int status;
  std::string output;
};

// The folder and the program are in single quotes, while the arguments are left bare for the shell
// to split. Output is appended by byte count, so NUL bytes survive. A process that did not exit
// normally gives -1, which matches no expected status.
Command RunIn(const std::string& dir, const std::string& arguments) {
  const std::string command = "cd '" + dir + "' && '" + ORVALEN_FIT_BINARY + "' " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The report without its four credit lines (lines 6 to 9), which are texts of the program's own.
std::string WithoutCredits(const std::string& report) {
  // The line number starts at 1, and a carriage return stays part of its line.
  std::istringstream in(report);
  std::string line, out;
  for (int number = 1; std::getline(in, line); ++number)
    if (number < 6 || number > 9) out += line + "\n";
  return out;
}

TEST(EndToEnd, ReferenceRunsMatchFileByFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"ref1", "--seed 12345 ref1.dat"},
      {"ref2", "--seed 777 -u 7 --unit-partitions 20 --digits 6 --tabular-length 12 --replications 100 ref2.dat"},
  };
  for (const auto& [name, arguments] : cases) {
    testing::TempDir dir;
    // Names both the data file, with .dat added, and the folder of expected files beside it.
    const std::string reference = std::string(ORVALEN_REFERENCE_DIR) + "/" + name;
    fs::copy_file(reference + ".dat", dir / (std::string(name) + ".dat"));
    const Command run = RunIn(dir.path(), arguments);
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_EQ(run.output, ReadFile(reference + "/messages.txt")) << name;
    // The reference folder decides what is compared; messages.txt is skipped as it was already
    // checked against standard output.
    for (const auto& entry : fs::directory_iterator(reference)) {
      const std::string file = entry.path().filename().string();
      if (file == "messages.txt") continue;
      const std::string made = ReadFile(dir / file);
      const std::string expected = ReadFile(entry.path().string());
      // The size check keeps size() - 4 from wrapping on a short name. Other files are compared
      // inside EXPECT_TRUE, so a difference does not print their whole contents.
      if (file.size() > 4 && file.substr(file.size() - 4) == ".OUT")
        EXPECT_EQ(WithoutCredits(made), WithoutCredits(expected)) << name << " " << file;
      else
        EXPECT_TRUE(made == expected) << name << " " << file << " differs";
    }
  }
}

TEST(EndToEnd, ExitStatus) {
  testing::TempDir dir;
  testing::WriteFile(dir / "ok.dat", ReadFile(std::string(ORVALEN_REFERENCE_DIR) + "/ref1.dat"));
  // Status 2 is for usage refused and 1 for a run that fails: ok.txt gives 2, but missing.dat
  // gives 1.
  const std::pair<const char*, int> cases[] = {
      {"-m none ok.dat", 0},
      {"-m none OK.DAT", 0},  // the data file is found without regard to letter case
      {"-m 6 ok.dat", 0},  // the direct fit alone
      {"-m 7 ok.dat", 0},  // the cooperative fit alone
      {"-m 8 ok.dat", 2},
      {"-u x ok.dat", 2},
      {"-u 0 -m none ok.dat", 1},
      {"--digits 300 ok.dat", 2},
      {"--unit-partitions 0 ok.dat", 2},
      {"--t-slope 1E39 ok.dat", 2},
      {"--tolerance 1E99999 ok.dat", 2},
      {"--seed -1 ok.dat", 2},
      {"ok.txt", 2},
      {"missing.dat", 1},
      {"", 2},
  };
  for (const auto& [arguments, status] : cases) EXPECT_EQ(RunIn(dir.path(), arguments).status, status) << arguments;
  EXPECT_EQ(RunIn(dir.path(), "-m none missing.dat").output, "Error in data file\n");
}

}  // namespace
}  // namespace orvalen
