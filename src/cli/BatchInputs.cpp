/*
 * Gathers what a batch needs around its runs: names from a list, one data file from standard
 * input, and the folders for the results. Except for MirroredFolder, failures come back as a text,
 * with "" for success. TakeStandardInput reads and checks the data and puts a real path in place
 * of "-"; SaveStandardInput writes the bytes there later. A list and a data file cannot both come
 * from standard input, since the first read uses it up.
 */
#include "cli/BatchInputs.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <system_error>

#include "platform/FileError.h"
#include "platform/OutputFile.h"
#include "platform/WholeFile.h"

namespace orvalen {
namespace {

// A list of data files, or a titration, of more than this is not one.
constexpr size_t kLargestInput = 64 << 20;

std::string ReadStandardInput(std::string& bytes) {
  bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  return std::cin.bad() ? "standard input cannot be read" : "";
}

}  // namespace

std::string ReadFileList(const std::string& path, bool nulSeparated, std::vector<std::string>& names) {
  if (path.empty()) return "give a file, or - for standard input";
  std::string bytes;
  if (path == "-") {
    const std::string why = ReadStandardInput(bytes);
    if (!why.empty()) return why;
  } else {
    int openError = 0;
    switch (ReadWholeFile(path, bytes, kLargestInput, openError)) {
      case WholeFile::Read:
        break;
      case WholeFile::CannotOpen:
        return path + ": " + DescribeErrno(openError);
      case WholeFile::NotRegular:
        return path + ": not a regular file";
      case WholeFile::TooLarge:
        return path + ": larger than 64 MiB, not a list of data files";
    }
  }
  const char separator = nulSeparated ? '\0' : '\n';
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find(separator, start);
    // The last name needs no separator after it; start then moves past the end and the loop stops.
    // "a\n\nb" adds a and b, and the empty line between them is skipped.
    if (end == std::string::npos) end = bytes.size();
    std::string name = bytes.substr(start, end - start);
    // A list saved on Windows ends its lines with CR LF.
    if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return "";
}

std::string MirroredFolder(const std::string& dataDirectory, bool& climbs) {
  climbs = false;
  if (dataDirectory.empty()) return "";
  // This works on the text alone, without looking at the disk. It leaves ".." only at the front of
  // a relative path: "a/../../x/" becomes "../x/", which climbs.
  std::filesystem::path folder = std::filesystem::path(dataDirectory).lexically_normal();
  if (folder.is_absolute()) folder = folder.relative_path();
  std::string mirrored;
  for (const std::filesystem::path& part : folder) {
    const std::string name = part.string();
    // A trailing "/" shows up as an empty last part, and "./" as a single "."; neither names a
    // folder.
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      climbs = true;
      // An empty result also stands for no folder at all, so callers must look at climbs to tell
      // the two apart.
      return "";
    }
    mirrored += name + "/";
  }
  return mirrored;
}

std::string TakeStandardInput(std::vector<std::string>& dataFiles, const std::string& name, const std::string& folder,
                              StandardInputData& data) {
  size_t dashes = 0;
  for (const std::string& dataFile : dataFiles) dashes += dataFile == "-" ? 1 : 0;
  if (dashes == 0) return name.empty() ? "" : "--name belongs to the data file -, read from standard input";
  if (dashes > 1) return "standard input can be read once: - is named " + std::to_string(dashes) + " times";
  if (name.empty()) return "the data file - needs --name BASE: its results are named BASE.OUT, BASE.M1, ...";
  if (name == "." || name == ".." || name.find('/') != std::string::npos || name[0] == '-')
    return "--name: '" + name + "' is not a base name (no folder, no leading -)";
  // The path is set before the remaining checks, so after a failure data must not be handed to
  // SaveStandardInput.
  data.path = folder + name + ".dat";
  std::string why = ReadStandardInput(data.bytes);
  if (!why.empty()) return why;
  if (data.bytes.size() > kLargestInput) return "standard input holds more than 64 MiB, not a titration";
  std::string earlier;
  int openError = 0;
  // A file that already holds the same bytes is accepted, so the same batch can be repeated.
  if (ReadWholeFile(data.path, earlier, kLargestInput, openError) == WholeFile::Read && earlier != data.bytes)
    return data.path + " is there already with other data; give another --name";
  // The names are replaced only after every check has passed; on a failure dataFiles is unchanged.
  for (std::string& dataFile : dataFiles)
    if (dataFile == "-") dataFile = data.path;
  return "";
}

std::string SaveStandardInput(const StandardInputData& data) {
  if (data.path.empty()) return "";
  std::string earlier;
  int openError = 0;
  if (ReadWholeFile(data.path, earlier, kLargestInput, openError) == WholeFile::Read && earlier == data.bytes)
    return "";
  try {
    WriteOutputFile(data.path, data.bytes);
  } catch (const FileError& error) {
    return data.path + ": " + error.what();
  }
  return "";
}

std::string MakeFolders(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Stops at the first failure and leaves the folders made before it. A folder that exists
    // already is no error, so duplicates do no harm.
    if (error) return "the folder " + folder + " cannot be made: " + error.message();
  }
  return "";
}

}  // namespace orvalen
