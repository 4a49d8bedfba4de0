#pragma once
// Files for other programs (JSON, CSV, figures): each is written to a new temporary file beside its
// target and renamed into place only when it is complete, so a full disk or a failed write never leaves
// a cut or empty file where the earlier one was. A pipe or a terminal named as the output is written
// directly. And the check that no output is written over a data file, a result file or another output.
#include <string>
#include <utility>
#include <vector>

namespace orvalen {

// A streamed output file. Write as often as needed, then Finish(); a writer destroyed unfinished
// leaves the target as it was. Every failure throws FileError with the platform's description.
class OutputFileWriter {
 public:
  explicit OutputFileWriter(std::string path);
  ~OutputFileWriter();
  OutputFileWriter(const OutputFileWriter&) = delete;
  OutputFileWriter& operator=(const OutputFileWriter&) = delete;

  void Write(const std::string& bytes);
  // Syncs and closes the temporary file and renames it over the target.
  void Finish();

 private:
  void Discard() noexcept;
  std::string target_;   // where the file goes: the named path, or the file a link there leads to
  std::string working_;  // the temporary file beside the target
  int fd_ = -1;
  bool direct_ = false;  // a pipe or a device: written in place
  bool finished_ = false;
};

// Writes a whole output file safely (see OutputFileWriter).
void WriteOutputFile(const std::string& path, const std::string& bytes);

// An option naming a file and the file, e.g. {"--json", "a.json"}; for the files a run reads or writes,
// what the file is, e.g. {"the data file", "g09.dat"}.
using NamedPath = std::pair<std::string, std::string>;

// Compares every output with each run file and with each other output: by device and inode where the
// file exists, else by its absolute path with every link of its folder resolved. The text that refuses
// the first clash, naming both; empty when there is none.
std::string FindOutputClash(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& runFiles);

}  // namespace orvalen
