// orvalen-dump: shows the records of a binary file of a run.
#include <CLI/CLI.hpp>

#include <cctype>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "cli/Usage.h"
#include "outputs/CsvTables.h"
#include "results/ValueText.h"
#include "platform/FileError.h"
#include "platform/RecordFile.h"
#include "service/ResultNames.h"

using namespace orvalen;

// Works in a fixed order: parse the arguments, settle the file's result set, then print either the
// CSV table or the plain records. Records go to standard output and every complaint to standard
// error, so redirected output holds records alone. Failures past the parsing give status 1.
static int Main(int argc, char** argv) {
  CLI::App app{"Prints the records of a binary file of an Orvalen run: record number and value (21 "
               "significant digits) for the files of reals, the words for the ranking files."};
  app.set_version_flag("--version", std::string("orvalen-dump ") + ORVALEN_VERSION);
  WrapHelp(app, "orvalen-dump");
  std::string path;
  bool csv = false;
  app.add_option("FILE", path, "a .DXY, .M1 to .M5, .M5b or .M1I to .M4I file")->required();
  app.add_flag("--csv", csv,
               "print the records as one comma-separated table with its field names: one row per pair, "
               "candidate, rank, replicate or quantity; record 0's count is the number of rows");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return ParseFailed(app, e, "orvalen-dump", argc, argv);
  }
  // The file's result set: a commit an earlier run left unfinished is finished before the file is read.
  {
    // `slash` is the index of the base name's first character, 0 without a folder. For "out/A1.M1"
    // it is 4 and `dot` is 6, which gives folder "out/" and base "A1". For "v1.2/A1" the dot at 2
    // lies before 5, so it belongs to the folder and the step is skipped.
    const size_t slash = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot >= slash) {
      // A message here is only a warning: the dump still goes on with the file as it stands.
      const std::string unfinished = FinishEarlierCommit(RunFiles{path.substr(0, slash), path.substr(slash, dot - slash)});
      if (!unfinished.empty()) std::cerr << "orvalen-dump: warning: " << unfinished << '\n';
    }
  }
  if (csv) {
    try {
      std::cout << ResultFileCsv(path);
    } catch (const FileError& e) {
      std::cerr << "orvalen-dump: " << e.what() << '\n';
      return 1;
    }
    return StandardOutputStatus("orvalen-dump");
  }
  const std::string extension = UpperExtension(path);
  // The text files of a run: read as records they would print numbers that mean nothing.
  const char* text = extension == "DAT"   ? "a data file"
                     : extension == "OUT" ? "a report"
                     : extension == "FIT" ? "the direct fit's file"
                                          : nullptr;
  if (text != nullptr) {
    std::cerr << "orvalen-dump: " << path << ": " << text << " is text, not a file of records\n";
    return 1;
  }
  const bool words = IsRankingExtension(extension);
  // The record size comes from the extension alone, since nothing in the bytes is looked at to
  // tell words from reals.
  const size_t recordSize = words ? 2 : kExtendedRecordSize;
  // The largest file of a run: 65535 candidates of a few reals each. Anything larger is not one.
  constexpr size_t kLargestRunFile = 64 << 20;
  std::string bytes;
  int openError = 0;
  try {
    switch (ReadWholeFile(path, bytes, kLargestRunFile, openError)) {
      case WholeFile::Read:
        break;
      case WholeFile::CannotOpen:
        std::cerr << "orvalen-dump: " << path << ": " << DescribeErrno(openError) << '\n';
        return 1;
      case WholeFile::NotRegular:
        std::cerr << "orvalen-dump: " << path << ": not a regular file\n";
        return 1;
      case WholeFile::TooLarge:
        std::cerr << "orvalen-dump: " << path << ": larger than 64 MiB, not a file of a run\n";
        return 1;
    }
  } catch (const FileError& e) {
    std::cerr << "orvalen-dump: " << path << ": " << e.what() << '\n';
    return 1;
  }
  // Integer division leaves out a cut last record: 7 bytes of words give 3 whole records, which
  // are printed first, and the odd byte is then reported as record 3.
  const size_t whole = bytes.size() / recordSize;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t record = 0; record < whole; ++record) {
    const unsigned char* raw = data + record * recordSize;
    if (words) {
      // The low byte comes first: bytes 34 12 (hexadecimal) give 1234, printed as 4660. Building
      // the word from single bytes keeps the result independent of the machine's byte order and of
      // alignment.
      std::cout << record << '\t' << static_cast<uint16_t>(raw[0] | (raw[1] << 8)) << '\n';
    } else {
      std::cout << record << '\t' << RecordNumber(DecodeExtended(raw)) << '\n';
    }
  }
  // Output is checked before the file's own faults, so a failed write ends the program here
  // without a message about the records.
  if (StandardOutputStatus("orvalen-dump") != 0) return 1;
  if (bytes.size() % recordSize != 0) {
    std::cerr << "orvalen-dump: " << path << ": record " << whole << " is cut short: "
              << bytes.size() % recordSize << " of " << recordSize << " bytes\n";
    return 1;
  }
  // Only an empty file gets here: one shorter than a single record has a remainder and has already
  // returned above.
  if (whole == 0) {
    std::cerr << "orvalen-dump: " << path << ": the file holds no record\n";
    return 1;
  }
  return 0;
}

// Whatever runs out (memory above all) ends the program with a message, never an abort.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "orvalen-dump: Out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "orvalen-dump: " << error.what() << '\n';
  }
  return 1;
}
