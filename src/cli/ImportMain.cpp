// orvalen-import: a table saved by an instrument or a spreadsheet (comma-, semicolon-, tab- or
// blank-separated, decimal point or comma) made into data files, one per titration. Every titration is
// checked before any file is written: a refusal writes nothing.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "cli/Usage.h"
#include "platform/FileError.h"
#include "platform/WholeFile.h"
#include "tables/DataImport.h"

using namespace orvalen;

namespace {

// A table of 201 pairs per titration takes kilobytes; one larger than this is not a table of titrations.
constexpr size_t kLargestTable = 64 << 20;

// Claims that nothing was written, so it may be called only before WriteImport. The returned 1 is
// the program's exit status.
int Refuse(const std::string& table, const std::string& why) {
  std::cerr << "orvalen-import: " << table << ": " << why << "; nothing written\n";
  return 1;
}

// Reads the whole table, plans every data file in memory, prints the plan, looks for existing
// files and only then writes. Each refusal returns before the writing step, which is what keeps a
// refused import from leaving files behind.
int Main(int argc, char** argv) {
  CLI::App app{"Makes data files of a table of [E]_b, [E]_f and [DNA]_o, one for each titration, named "
               "<table stem>-<titration>.dat (<table stem>.dat for one). The delimiter and decimal comma are "
               "found from the file, the units from the column names (\"Eb (µM)\", \"[E]f / nM\", \"DNA, "
               "mol/L\"), and each value written in mol/L: its text with the decimal exponent moved. "
               "Columns not named are guessed from the header; a refusal names the line and column and "
               "writes nothing."};
  app.set_version_flag("--version", std::string("orvalen-import ") + ORVALEN_VERSION);
  WrapHelp(app, "orvalen-import");
  ImportRequest request;
  bool force = false;
  app.add_option("TABLE", request.tablePath, "the table: one header row of column names, then the rows")->required();
  app.add_option("--bound", request.bound, "the column of [E]_b: its name or number from 1 (default: the one "
                                           "named Eb, [E]b, [E]_b or bound ...)");
  app.add_option("--free", request.free, "the column of [E]_f (default: named Ef, [E]f, [E]_f or free ...)");
  app.add_option("--dna", request.dna, "the column of [DNA]_o (default: named DNA, [DNA], [DNA]o or lattice "
                                       "...), or its value with a unit, as 30uM or 3.0E-5M");
  app.add_option("--titration", request.titration,
                 "the column naming each row's titration (default: one named titration, sample or series; "
                 "without one, the blocks between empty rows are the titrations)");
  app.add_option("--unit", request.unit, "the unit of the concentration columns whose names give none, as "
                                         "uM or mol/L (without it such a column is refused)");
  // IsMember makes any other text a parse error, so it ends as bad usage below and never reaches
  // PlanImport.
  app.add_option("--lattice-unit", request.latticeUnit, "bp or nt: what [DNA]_o counts, so n is counted in it "
                                                        "(noted in the data files)")
      ->check(CLI::IsMember({"bp", "nt"}));
  app.add_option("--output-dir", request.outputDir, "where the data files go (default: beside the table)");
  app.add_flag("--force", force, "replace a data file of the same name that has other contents");
  try {
    // CLI11 also throws for --help and --version, so ParseFailed settles the exit status of those
    // as well as of real mistakes. A missing TABLE is found here too.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return ParseFailed(app, e, "orvalen-import", argc, argv);
  }
  std::string bytes;
  int openError = 0;
  // The size limit is handed to the reader so that an oversized file is refused here instead of
  // being parsed. openError is used only for CannotOpen.
  switch (ReadWholeFile(request.tablePath, bytes, kLargestTable, openError)) {
    case WholeFile::Read:
      break;
    case WholeFile::CannotOpen:
      return Refuse(request.tablePath, DescribeErrno(openError));
    case WholeFile::NotRegular:
      return Refuse(request.tablePath, "not a regular file");
    case WholeFile::TooLarge:
      // The 64 MiB in this text repeats kLargestTable (64 << 20 bytes); change both together.
      return Refuse(request.tablePath, "larger than 64 MiB, not a table of titrations");
  }
  ImportPlan plan;
  TableError error;
  if (!PlanImport(request, bytes, plan, error)) return Refuse(request.tablePath, error.Text());
  // Printed before the check for existing files, so the user sees how the columns and units were
  // understood even when that check refuses.
  for (const std::string& line : DescribePlan(plan)) std::cout << line << '\n';
  // An empty text means no clash. With --force the check is not made at all.
  const std::string clash = force ? "" : ExistingFileClash(plan);
  if (!clash.empty()) return Refuse(request.tablePath, clash + " (--force replaces it)");
  // A FileError from here goes to main, whose message leaves out "nothing written", since files
  // written earlier may already be in place.
  WriteImport(plan);
  for (const ImportedTitration& file : plan.files) std::cout << "wrote " << file.path << '\n';
  // By now the data files are written, so a failure status from here does not mean that the import
  // was refused.
  return StandardOutputStatus("orvalen-import");
}

}  // namespace

// Turns exceptions that escape Main into a message and exit status 1. bad_alloc is caught ahead of
// std::exception, its base class, or its own message would never be used.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const FileError& e) {
    std::cerr << "orvalen-import: " << e.what() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "orvalen-import: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "orvalen-import: " << e.what() << '\n';
  }
  return 1;
}
