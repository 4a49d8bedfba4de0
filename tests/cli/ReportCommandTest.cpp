// orvalen-fit --report-html, --xlsx and --unit: refused before any run when they cannot be met, and
// written for a batch with a file that fails.
#include <cstdio>
#include <filesystem>

#include "RunFit.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

// Each case pairs one unusable option with a data file that can be fitted, so the option alone is
// at fault. Status 2, the message and the absence of a.OUT together show that the refusal came
// before the fit.
TEST(ReportCommand, RefusesWhatItCannotWriteBeforeAnyRun) {
  // arguments follows a.dat on the command line; says is the text expected straight after the
  // program's name on standard error.
  const struct {
    const char* arguments;
    const char* says;
  } kCases[] = {
      {"--unit mm", "--unit: 'mm' is not M, mM, uM or nM"},
      {"--unit ''", "--unit: '' is not M, mM, uM or nM"},
      {"--report-html nodir/r.html", "--report-html: the folder nodir does not exist"},
      {"--xlsx a.dat/t.xlsx", "--xlsx: a.dat is not a folder"},
      {"--xlsx t.csv", "--xlsx: the file must end in .xlsx: t.csv"},
      {"--report-html r.txt", "--report-html: the file must end in .html: r.txt"},
      {"--report-html ''", "--report-html: give a file name"},
      {"--xlsx -", "--xlsx: give a file name"},
      {"--report-html r.html --summary r.html", "--summary r.html and --report-html r.html are the same file"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    // a.dat is the input and also the false folder of the `a.dat/t.xlsx` case: because it exists
    // as a plain file, the message is "is not a folder" and not "does not exist".
    WriteFile(dir / "a.dat", ExampleText());
    const Result r = RunFit(dir, std::string("a.dat ") + c.arguments);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_NE(r.err.find(std::string("orvalen-fit: ") + c.says), std::string::npos) << c.arguments << "\n" << r.err;
    EXPECT_FALSE(FileExists(dir / "a.OUT")) << "a run was made: " << c.arguments;
  }
}

TEST(ReportCommand, AGlobalFitFollowsItsFilesOnThePage) {
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  WriteFile(dir / "b.dat", ExampleText());
  // `--global both` names the joint fit, which is why its file is both.FIT.
  const Result r = RunFit(dir, "-q --seed 1 --global both --share n --report-html r.html a.dat b.dat");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string page = ReadFile(dir / "r.html");
  // Two data files and the global fit make three run blocks.
  EXPECT_EQ(Occurrences(page, "<tbody class=\"run\">"), 3u);
  EXPECT_NE(page.find("<title>Orvalen report, 2 data files and a global fit</title>"), std::string::npos);
  // Runs are numbered in command-line order with the global fit last, so b.dat is run 2 and the
  // fit is run 3; the positions in the text show the same order.
  EXPECT_LT(page.find("<a href=\"#run-2\">b.dat</a>"), page.find("<a href=\"#run-3\">global fit both</a>"));
  EXPECT_NE(page.find("<a href=\"both.FIT\">.FIT</a>"), std::string::npos);
}

TEST(ReportCommand, APageWithoutItsFiguresSaysWhyAndExitsOne) {
  // A copy of the program away from its installation finds no figures plug-in.
  TempDir dir;
  std::filesystem::create_directory(dir / "bin");
  // copy_file carries the file's attributes over with its contents, so the copy can still be
  // executed.
  std::filesystem::copy_file(ORVALEN_FIT_BINARY, dir / "bin/orvalen-fit");
  WriteFile(dir / "a.dat", ExampleText());
  WriteFile(dir / "b.dat", ExampleText());
  // RunProgram is called directly because RunFit would start the binary in its build location.
  const Result r = RunProgram(dir / "bin/orvalen-fit", dir, "-q --seed 1 --report-html r.html a.dat b.dat");
  // The page is written and both runs are on it, yet the missing figures alone turn the exit
  // status to 1.
  EXPECT_EQ(r.status, 1);
  // Standard error says it once for the page, while the page repeats it for each of the two runs.
  EXPECT_EQ(Occurrences(r.err, "orvalen-fit: --report-html: r.html: no figures: the figures plug-in cannot be loaded"), 1u)
      << r.err;
  const std::string page = ReadFile(dir / "r.html");
  EXPECT_EQ(Occurrences(page, "No figures: the figures plug-in cannot be loaded"), 2u);
  EXPECT_EQ(Occurrences(page, "<tbody class=\"run\">"), 2u);
}

TEST(ReportCommand, ASignalFitTakesNoneOfThem) {
  for (const char* option : {"--unit uM", "--report-html r.html", "--xlsx r.xlsx"}) {
    TempDir dir;
    // The example's path is a string literal joined at compile time; the single quotes around it
    // keep the shell from splitting it.
    const Result r = RunFit(dir, std::string("--signal '" ORVALEN_SIGNAL_EXAMPLE "' ") + option);
    EXPECT_EQ(r.status, 2) << option;
    // The message names the option without its value: `--unit uM` is cut at the first space to
    // `--unit`.
    const std::string name = std::string(option).substr(0, std::string(option).find(' '));
    EXPECT_NE(r.err.find("orvalen-fit: " + name + " belongs to runs of data files, not to --signal"), std::string::npos)
        << r.err;
  }
}

TEST(ReportCommand, ABatchWithAFailedFileHasItsPageAndWorkbook) {
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  // The second line is the number of pairs, here 0, so this file fails at setup while the files on
  // either side of it can still be run.
  WriteFile(dir / "bad.dat", "1E-5\r\n0\r\n");
  WriteFile(dir / "b.dat", ExampleText());
  const Result r = RunFit(dir, "-q -j 2 --seed 3 --unit nM --report-html r.html --xlsx r.xlsx a.dat bad.dat b.dat");
  // One failed file sets the exit status of the whole batch, but page and workbook must still
  // cover all three.
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string page = ReadFile(dir / "r.html");
  EXPECT_EQ(Occurrences(page, "<tbody class=\"run\">"), 3u);
  EXPECT_EQ(Occurrences(page, "<svg class=\"figures\""), 2u) << "the figures of the two runs that finished";
  EXPECT_NE(page.find("No figures: the run has no results"), std::string::npos);
  EXPECT_NE(page.find("setup failed"), std::string::npos);
  EXPECT_NE(page.find("K in 1/nM"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"status-finished\">finished 2</span>, <span class=\"status-setup-failed\">setup failed 1</span>"),
            std::string::npos);

  // The workbook is read back through a script that prints each sheet as a `sheet NAME` line
  // followed by tab-separated rows, so the checks below are plain text searches.
  const std::string command = "python3 '" ORVALEN_XLSX_CELLS "' '" + (dir / "r.xlsx") + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string cells;
  char buffer[65536];
  // The pipe is read to its end before pclose, so the script can write all its output, and pclose
  // then gives its exit status.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) cells.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0);
  for (const char* sheet : {"sheet summary\n", "sheet results\n", "sheet candidates\n", "sheet replicates\n",
                            "sheet curves\n"})
    EXPECT_NE(cells.find(sheet), std::string::npos) << sheet;
  const size_t summary = cells.find("sheet summary\n"), results = cells.find("sheet results\n");
  // The cut runs from the summary's name line to the results' name line, which relies on the
  // summary sheet coming first.
  const std::string summarySheet = cells.substr(summary, results - summary);
  EXPECT_EQ(Occurrences(summarySheet, "\n"), 5u) << "the name, the header and a row per file:\n" << summarySheet;
  EXPECT_NE(summarySheet.find("\ns:bad.dat\ts:setup failed\t"), std::string::npos) << summarySheet;
}


// The text files of the fits name the unit when it is given (and only then, so a file of a run without
// it is as it was), and the global fit's file names a titration as every other output does.
TEST(ReportCommand, TheFitFilesNameTheUnitAndShowEveryName) {
  // unit is pasted directly before `--global`, hence its trailing space. A null globalLine asks
  // for the opposite check: both.FIT must not mention concentrations at all.
  const struct {
    const char* unit;
    const char* firstLine;  // of a.FIT
    const char* globalLine;  // somewhere in both.FIT, or nothing
  } kCases[] = {
      {"", "Direct fit of the isotherm", nullptr},
      {"--unit uM ", "Concentrations in uM; K in 1/uM\r\n", "Concentrations in uM; K in 1/uM\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.unit);
    TempDir dir;
    WriteFile(dir / "a.dat", ExampleText());
    // The byte E9 alone is not valid UTF-8. The escape in the literal ends at the dot, since a dot
    // is no hexadecimal digit; a following letter from a to f would be taken into it.
    WriteFile(dir / "caf\xE9.dat", ExampleText());
    const Result r = RunFit(dir, std::string("-q --seed 1 ") + c.unit + "--global both a.dat 'caf\xE9.dat'");
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match only at the start, so this is a test of the file's first
    // line.
    EXPECT_EQ(ReadFile(dir / "a.FIT").rfind(c.firstLine, 0), 0u);
    const std::string global = ReadFile(dir / "both.FIT");
    // The doubled backslash stands for one in the file: the name's single byte must appear as the
    // four characters \xE9.
    EXPECT_NE(global.find("Titration 2: caf\\xE9.dat,"), std::string::npos) << global;
    if (c.globalLine != nullptr) {
      EXPECT_NE(global.find(c.globalLine), std::string::npos);
    } else {
      EXPECT_EQ(global.find("Concentrations in"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orvalen::testing
