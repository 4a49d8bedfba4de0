// orvalen-dump: shows the records of a binary file of a run.
#include <CLI/CLI.hpp>

#include <cctype>
#include <iostream>
#include <string>

#include "export/CsvTables.h"
#include "platform/FileError.h"
#include "platform/NumberText.h"
#include "platform/RecordFile.h"

using namespace orvalen;

int main(int argc, char** argv) {
  CLI::App app{"Prints the records of a binary file of an Orvalen run: record number and value (21 "
               "significant digits) for the files of reals, the words for the ranking files."};
  app.set_version_flag("--version", std::string("orvalen-dump ") + ORVALEN_VERSION);
  std::string path;
  bool csv = false;
  app.add_option("FILE", path, "a .DXY, .M1 to .M5, .M5b or .M1I to .M4I file")->required();
  app.add_flag("--csv", csv,
               "print the records as comma-separated tables with their field names: the count of record 0, "
               "one row per candidate, pair or replicate, and the trailer, each block after an empty line");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (csv) {
    try {
      std::cout << ResultFileCsv(path) << std::flush;
    } catch (const FileError& e) {
      std::cerr << "orvalen-dump: " << e.what() << '\n';
      return 1;
    }
    return 0;
  }
  const bool words = IsRankingExtension(UpperExtension(path));
  try {
    RecordFile file(path, words ? 2 : kExtendedRecordSize);
    file.Reset();
    for (uint64_t record = 0;; ++record) {
      try {
        if (words) {
          const uint16_t w = file.ReadWord();
          std::cout << record << '\t' << w << '\n';
        } else {
          const Extended x = file.ReadExtended();
          std::cout << record << '\t' << ExtendedToText(x, 21) << '\n';
        }
      } catch (const FileError& e) {
        if (std::string(e.what()) == "Read beyond end of file") break;
        throw;
      }
    }
    file.Close();
  } catch (const FileError& e) {
    std::cerr << "orvalen-dump: " << path << ": " << e.what() << '\n';
    return 1;
  }
  return 0;
}
