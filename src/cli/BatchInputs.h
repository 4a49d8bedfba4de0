#pragma once
// What a batch reads beyond the data files named one by one on the command line: a list of them
// (--files-from), a titration on standard input ("-" with --name), and the result folders that
// --keep-folders mirrors under the output folder.
#include <string>
#include <vector>

namespace orvalen {

// Adds the names of the list `path` ("-": standard input) to `names`: one a line (a CR before the line
// end dropped), or NUL-separated. Empty names are skipped. Why the list cannot be read, or "".
std::string ReadFileList(const std::string& path, bool nulSeparated, std::vector<std::string>& names);

// The folder under the output folder that mirrors the data file's folder `dataDirectory` (as the data
// file's name gives it, with its trailing "/", or empty): an absolute folder without its leading "/"
// ("/a/b/" gives "a/b/"), a relative one as given, both with "." and "x/.." taken out ("./x/../y/"
// gives "y/"). Empty when `climbs` is set: the folder lies above the output folder ("../x/").
std::string MirroredFolder(const std::string& dataDirectory, bool& climbs);

// A titration on standard input: read whole, it is kept as `path` (the output folder's BASE.dat, or the
// working folder's) before the runs, so that the results lie beside the data that made them.
struct StandardInputData {
  std::string path;   // empty when no data file is "-"
  std::string bytes;  // what standard input held
};

// Replaces the data file "-" of `dataFiles` by the file `name` + ".dat" in `folder`, reading standard
// input into `data`. Why it cannot, or "": "-" without --name, twice, a name that is not a plain base
// name, or a file of that name there already with other contents.
std::string TakeStandardInput(std::vector<std::string>& dataFiles, const std::string& name, const std::string& folder,
                              StandardInputData& data);

// Writes the titration of standard input to its file (nothing when there is none, or when the file holds
// it already). Why it cannot, or "".
std::string SaveStandardInput(const StandardInputData& data);

// Makes every folder of `folders` that is not there yet, with the folders above it. Why one cannot be
// made, or "".
std::string MakeFolders(const std::vector<std::string>& folders);

}  // namespace orvalen
