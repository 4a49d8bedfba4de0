/*
 * Fits the signal of one titration read from a table and reports the outcome. RunSignalCommand has
 * ReadSignalTable turn the file into parallel lists of total ligand, total DNA and signal, gives
 * them to RunSignal with a request built from the command, then prints the estimates and warnings
 * and writes the JSON document if asked. The helpers return false with a reason, which becomes a
 * message and exit status 1. command.signal must be set, since it is dereferenced without a test.
 */
#include "cli/SignalCommand.h"

#include "cli/Usage.h"

#include <iostream>

#include "outputs/JsonDocument.h"
#include "platform/FileError.h"
#include "platform/OutputFile.h"
#include "platform/WholeFile.h"
#include "results/ValueText.h"
#include "service/SignalRun.h"
#include "tables/Columns.h"
#include "tables/DataImport.h"

namespace orvalen {
namespace {

// 16 * 1,048,576 = 16,777,216 bytes, the limit given to ReadWholeFile, since the table is held in
// memory whole.
constexpr size_t kLargestTable = 16u << 20;

// The column of a role: the one the user named, or the one its name says.
bool ColumnFor(const Table& table, const std::string& given, ColumnRole role, int& column, TableError& error) {
  if (!given.empty()) return ChooseColumn(table, given, role, column, error);
  std::string why;
  // A negative index means that no column was picked. The message then names the option that
  // settles it; a role other than total ligand or signal is taken to be DNA.
  column = GuessColumn(table, role, &why);
  if (column >= 0) return true;
  error = TableError{};
  error.reason = "no column of " + RoleName(role) + " is named as one" + (why.empty() ? "" : " (" + why + ")") +
                 "; name it with --" + (role == ColumnRole::TotalLigand ? "ligand" : role == ColumnRole::Signal ? "reading" : "dna");
  return false;
}

// A constant [DNA] given as a value with its unit: "40 uM", "4E-5 M", "4E-5" (mol/L).
bool DnaValue(const std::string& text, double& value, std::string& why) {
  // The text is cut at the first character that cannot belong to a number: "40 uM" gives "40" and
  // " uM", whose leading space is skipped below, while "4E-5" has no such character and is wholly
  // the number.
  const size_t end = text.find_first_not_of("0123456789.,+-eE");
  const std::string number = text.substr(0, end), unitText = end == std::string::npos ? "" : text.substr(end);
  ColumnUnit unit;
  const size_t first = unitText.find_first_not_of(' ');
  if (first != std::string::npos) {
    unit = ParseUnit(unitText.substr(first));
    if (unit.kind != UnitKind::Concentration) {
      why = "'" + text + "' is not a concentration with its unit, such as 40 uM";
      return false;
    }
  }
  std::string converted;
  Extended x = 0.0L;
  // Written as a negation so that a value that is not a number is refused along with zero and
  // negatives.
  if (number.empty() || !ConvertedText(number, false, unit.exponent, converted, x, why) || !(x > 0.0L)) {
    why = "'" + text + "' is not a concentration with its unit, such as 40 uM";
    return false;
  }
  value = static_cast<double>(x);
  return true;
}

// The titration of the table: its total ligand, total DNA and signal, every concentration in mol/L.
bool ReadSignalTable(const SignalCommand& s, fit::SignalInput& input, std::string& found, std::string& error) {
  std::string bytes;
  int openError = 0;
  const WholeFile read = ReadWholeFile(s.table, bytes, kLargestTable, openError);
  if (read != WholeFile::Read) {
    error = read == WholeFile::CannotOpen ? DescribeErrno(openError) : read == WholeFile::NotRegular ? "not a file" : "too large";
    return false;
  }
  TableFormat format;
  Table table;
  TableError fault;
  std::vector<TableTitration> titrations;
  int ligand = -1, dna = -1, reading = -1;
  double dnaConstant = 0.0;
  // The text of --dna is tried as a constant first and otherwise left to ColumnFor. The reason
  // DnaValue puts in error is then of no account: a later failure overwrites it, and the caller
  // does not read error on success.
  const bool dnaGiven = !s.dna.empty() && DnaValue(s.dna, dnaConstant, error);
  // The order matters: ReadTable fills the table that the later steps search, and the chain stops
  // at the first failure, so fault holds the reason of that step.
  const bool read_ok = ReadTable(bytes, format, table, fault) && ColumnFor(table, s.ligand, ColumnRole::TotalLigand, ligand, fault) &&
                       ColumnFor(table, s.reading, ColumnRole::Signal, reading, fault) &&
                       (dnaGiven || ColumnFor(table, s.dna, ColumnRole::TotalDna, dna, fault)) &&
                       SplitTitrations(table, -1, titrations, fault);
  if (!read_ok) {
    error = fault.Text();
    return false;
  }
  if (titrations.size() != 1) {
    error = "the table holds " + std::to_string(titrations.size()) + " titrations; a signal fit takes one";
    return false;
  }
  ColumnUnit ligandUnit, dnaUnit;
  ColumnValues ligandValues, dnaValues, signalValues;
  // Each concentration is read with the exponent of its own column's unit, and the signal with 0
  // because it has no unit to convert. A constant DNA has no column to read, so its two steps are
  // skipped.
  const bool values_ok =
      ConcentrationUnit(table, ligand, ColumnUnit{}, ligandUnit, fault) &&
      ColumnOfTitration(table, format, titrations[0], ligand, ligandUnit.exponent, CellRule::Concentration, ligandValues, fault) &&
      ColumnOfTitration(table, format, titrations[0], reading, 0, CellRule::AnyNumber, signalValues, fault) &&
      (dnaGiven || (ConcentrationUnit(table, dna, ColumnUnit{}, dnaUnit, fault) &&
                    ColumnOfTitration(table, format, titrations[0], dna, dnaUnit.exponent, CellRule::Concentration, dnaValues, fault)));
  if (!values_ok) {
    error = fault.Text();
    return false;
  }
  // The ligand's index walks the other columns too, so they must hold a value for each of its
  // rows.
  for (size_t i = 0; i < ligandValues.values.size(); ++i) {
    input.totalLigand.push_back(static_cast<double>(ligandValues.values[i]));
    input.totalDna.push_back(dnaGiven ? dnaConstant : static_cast<double>(dnaValues.values[i]));
    input.signal.push_back(static_cast<double>(signalValues.values[i]));
    // The test is made on the converted doubles, so a value too small for a double, which becomes
    // 0, is refused as well.
    if (!(input.totalLigand.back() > 0.0) || !(input.totalDna.back() > 0.0)) {
      error = CellError(table, ligandValues.lines[i], input.totalLigand.back() > 0.0 ? dna : ligand,
                        "a signal fit needs a total ligand and DNA above 0")
                  .Text();
      return false;
    }
  }
  found = DescribeFormat(format) + "; total ligand: " + ShownColumnName(table, ligand) + ", total DNA: " +
          (dnaGiven ? s.dna : ShownColumnName(table, dna)) + ", signal: " + ShownColumnName(table, reading) +
          "; " + std::to_string(input.signal.size()) + " rows";
  return true;
}

}  // namespace

int RunSignalCommand(const FitCommand& command) {
  const SignalCommand& s = *command.signal;
  // When an output goes to standard output, the messages move to standard error so that they do
  // not mix with it.
  std::ostream& messages = command.OutputOnStandardOutput() ? std::cerr : std::cout;
  fit::SignalInput input;
  std::string found, error;
  if (!ReadSignalTable(s, input, found, error)) {
    std::cerr << "orvalen-fit: " << s.table << ": " << error << '\n';
    return 1;
  }
  messages << s.table << ": " << found << '\n';
  SignalRequest request = MakeSignalRequest(s.table, command.outputDir);
  request.binding = command.model;
  request.freeSignal = s.freeSignal;
  request.offset = s.offset;
  request.level = command.request.fitLevel;
  const SignalRecord record = RunSignal(request, input);
  if (record.fit && record.fit->fit.fitted) {
    const fit::FitResult& f = record.fit->fit;
    std::string line = "Signal fit " + s.table + ":";
    // The reading order gives indices that serve both the parameters and the estimates, so the two
    // lists must run in parallel. A space precedes the first entry and a comma the others.
    for (std::size_t j : f.model->ReadingOrder())
      line += std::string(j == f.model->ReadingOrder().front() ? " " : ", ") + f.model->Parameters()[j].text + " = " +
              FitNumber(f.estimates[j].value);
    // The path is added only if the files were written, as a fit can succeed without that; the
    // exit status below comes from Succeeded.
    messages << line << (record.written ? "; " + request.files.FinalPath(kSignalExtension) : std::string()) << '\n';
  } else {
    messages << "Signal fit " << s.table << ": no fit: " << record.failure << '\n';
  }
  for (const fit::Warning& warning : record.warnings)
    std::cerr << "orvalen-fit: " << s.table << ": warning: " << warning.text << " [" << warning.code << "]\n";
  int status = record.Succeeded() ? 0 : 1;
  // The document is written after a failed fit too, so its reader gets the record of the failure.
  // A refused table has already returned above and leaves no document.
  if (!command.json.empty()) {
    const std::string document = RunsJson({}, command.settings, ORVALEN_VERSION, nullptr, &record);
    try {
      if (command.json == "-") {
        std::cout << document << std::flush;
      } else {
        WriteOutputFile(command.json, document);
      }
    } catch (const FileError& e) {
      std::cerr << "orvalen-fit: --json " << command.json << ": " << e.what() << '\n';
      status = 1;
    }
  }
  // Asked after the last write to standard output; max keeps a failure found earlier.
  status = std::max(status, StandardOutputStatus("orvalen-fit"));
  // Status 3 replaces only a 0, so a failure still gives 1 when there are warnings as well.
  if (status == 0 && command.strict && !record.warnings.empty()) return 3;
  return status;
}

}  // namespace orvalen
