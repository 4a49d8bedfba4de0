// The command lines of the three programs: bad usage said under the program's name, with the nearest option
// to a mistyped one, and a help that fits 80 columns.
#include <sstream>

#include "RunFit.h"

namespace orvalen::testing {
namespace {

// The three programs share one form of refusal: status 2, nothing on standard output, and exactly
// two lines on standard error, the complaint and the pointer to --help.
TEST(Usage, BadUsageIsSaidUnderTheProgramsName) {
  struct Case {
    const char* program;
    const char* arguments;
    const char* said;  // the first line on standard error
  };
  // The folder is empty, so a.dat, a.M1 and t.csv do not exist: the option errors must be found
  // before any file is looked for. `</dev/null` is left to the shell and gives --files-from an
  // empty list.
  const Case kCases[] = {
      {ORVALEN_FIT_BINARY, "", "orvalen-fit: DATAFILE is required"},
      {ORVALEN_FIT_BINARY, "-u", "orvalen-fit: --upper-extreme: 1 required INT 1..32767 missing"},
      {ORVALEN_FIT_BINARY, "--upper 9 a.dat", "orvalen-fit: --upper is not an option; did you mean --upper-extreme?"},
      {ORVALEN_FIT_BINARY, "--null a.dat", "orvalen-fit: --null belongs to --files-from"},
      {ORVALEN_FIT_BINARY, "--files-from - </dev/null", "orvalen-fit: --files-from: standard input names no data file"},
      {ORVALEN_DUMP_BINARY, "--cvs a.M1", "orvalen-dump: --cvs is not an option; did you mean --csv?"},
      {ORVALEN_DUMP_BINARY, "", "orvalen-dump: FILE is required"},
      {ORVALEN_IMPORT_BINARY, "--lattice-units bp t.csv",
       "orvalen-import: --lattice-units is not an option; did you mean --lattice-unit?"},
      {ORVALEN_IMPORT_BINARY, "--lattice-unit kb t.csv", "orvalen-import: --lattice-unit: kb not in {bp,nt}"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const Result r = RunProgram(c.program, dir, c.arguments);
    EXPECT_EQ(r.status, 2) << c.program << " " << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
    EXPECT_EQ(r.err, std::string(c.said) + "\nRun with --help for more information.\n") << c.arguments;
  }
}

TEST(Usage, TheHelpFitsEightyColumns) {
  for (const char* program : {ORVALEN_FIT_BINARY, ORVALEN_DUMP_BINARY, ORVALEN_IMPORT_BINARY}) {
    TempDir dir;
    const Result r = RunProgram(program, dir, "--help");
    EXPECT_EQ(r.status, 0) << program;
    std::istringstream in(r.out);
    size_t lines = 0;
    // getline drops the line end, so size() is the width in bytes of the text alone.
    for (std::string line; std::getline(in, line); ++lines) EXPECT_LE(line.size(), 80u) << program << ": " << line;
    // Without a minimum number of lines, an empty help would pass the width check.
    EXPECT_GT(lines, 5u) << program;
    EXPECT_NE(r.out.find("Usage: orvalen-"), std::string::npos) << r.out;
  }
  TempDir dir;
  const Result fit = RunProgram(ORVALEN_FIT_BINARY, dir, "--help");
  // The trailing space pins the whole value: `N=10` would not match.
  EXPECT_NE(fit.out.find("  -j,--jobs N=1 "), std::string::npos) << fit.out;
}

}  // namespace
}  // namespace orvalen::testing
