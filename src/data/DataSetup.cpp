/*
 * Finds a run's data file, reads and checks it, then writes the head of the report and a binary
 * copy of the pairs. PrepareRun drives the steps, and nothing is written until ReadDataFile has
 * accepted the whole file. Failures leave in two ways: a file that is absent, short or out of
 * range returns true with a detail text, while text that is not a number throws. Sizes are passed
 * as the last index, not as a count.
 */
#include "data/DataSetup.h"

#include <dirent.h>
#include <strings.h>

#include <new>

#include "platform/FileError.h"
#include "platform/NumberText.h"
#include "platform/RecordFile.h"
#include "report/ReportHead.h"

namespace orvalen {
namespace {

// An index, not a count: elements 0 to 200 make at most 201 pairs.
constexpr uint16_t kLargestLastIndex = 200;

// A data file of 201 pairs takes a few kilobytes; one larger than this is not a data file.
constexpr size_t kLargestDataFile = 64 << 20;

// Reads the next real of the data file; false at the end of the text.
bool ReadReal(NumberTextReader& reader, Extended& value) {
  // A token that is not a number throws, so false can be reported as a file that ends too early.
  std::string token;
  if (!reader.NextToken(token)) return false;
  if (ParseRealNumber(token, value) != RealParse::Number) ThrowInvalidNumericInput();
  return true;
}

std::string LineText(const NumberTextReader& reader) { return "line " + std::to_string(reader.TokenLine()); }

}  // namespace

// Fills the array with last + 1 zeros, so last = 200 gives 201 elements. When the limit or the
// memory refuses, the array is left empty.
bool AllocateWorkArray(std::vector<Extended>& array, uint16_t last) {
  if (last > kLargestLastIndex) {
    array.clear();
    return false;
  }
  try {
    array.assign(static_cast<size_t>(last) + 1, 0.0L);
  } catch (const std::bad_alloc&) {
    array.clear();
    return false;
  }
  return true;
}

void ObtainWorkArray(std::vector<Extended>& array, uint16_t last) {
  if (!AllocateWorkArray(array, last)) throw FileError("Error: the number of data overflows limit");
}

// clear() alone keeps the capacity; shrink_to_fit() asks for the memory to be given back.
void FreeWorkArray(std::vector<Extended>& array) {
  array.clear();
  array.shrink_to_fit();
}

// The exact name wins; otherwise the first entry that differs only in letter case is taken, in
// directory order. DataDirectory is joined to the name as it stands, so it must be empty or end in
// a separator.
std::string FindDataFile(const RunFiles& files) {
  const std::string exact = files.Path(".dat");
  if (PathExists(exact)) return exact;
  const std::string wanted = files.BaseName + ".dat";
  const std::string folder = files.DataDirectory.empty() ? "." : files.DataDirectory;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, wanted.c_str()) == 0) {
      found = files.DataDirectory + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

bool ReadDataFile(const RunFiles& files, DataSet& data, SetupFailure& failure) {
  const std::string path = FindDataFile(files);
  std::string content;
  int openError = 0;
  const WholeFile read = path.empty() ? WholeFile::CannotOpen : ReadWholeFile(path, content, kLargestDataFile, openError);
  if (read != WholeFile::Read) {
    const char* why = read == WholeFile::NotRegular ? "is not a regular file"
                      : read == WholeFile::TooLarge ? "is larger than 64 MiB"
                                                    : "cannot be opened";
    failure.detail = "the data file " + (path.empty() ? files.Path(".dat") : path) + " " + why;
    return true;
  }
  NumberTextReader reader(std::move(content));

  if (!ReadReal(reader, data.DnaTotal)) {
    failure.detail = "the file ends before [DNA]_o";
    return true;
  }
  reader.SkipLine();

  std::string token;
  if (!reader.NextToken(token)) {
    failure.detail = "the file ends before the number of pairs";
    return true;
  }
  int64_t count = 0;
  if (!ParseWholeNumber(token, count)) ThrowInvalidNumericInput();
  reader.SkipLine();
  if (count < 1 || count > kLargestLastIndex + 1) {
    failure.countOverflow = true;
    failure.detail = LineText(reader) + ": the number of pairs is " + token + ", not 1 to 201";
    return true;
  }
  // The check above leaves 1 to 201, so the last index is 0 to 200 and fits in 8 bits.
  data.Last = static_cast<uint8_t>(count - 1);
  if (!AllocateWorkArray(data.X, data.Last) || !AllocateWorkArray(data.Y, data.Last)) {
    failure.countOverflow = true;
    failure.detail = "no memory for the data";
    return true;
  }
  // Written as a negation so that a NaN is refused as well.
  if (!(data.DnaTotal > 0.0L)) {
    failure.detail = "[DNA]_o is not above 0";
    return true;
  }
  for (unsigned i = 0; i <= data.Last; ++i) {
    if (!ReadReal(reader, data.X[i]) || !ReadReal(reader, data.Y[i])) {
      failure.detail = "the file ends before pair " + std::to_string(i + 1) + " of " + std::to_string(count);
      return true;
    }
    if (data.Y[i] == 0.0L) {
      failure.detail = LineText(reader) + ": [E]_f of pair " + std::to_string(i + 1) + " is 0";
      return true;
    }
    reader.SkipLine();
  }
  return false;
}

// Record 0 holds the last index, then X and Y alternate: 3 pairs give the value 2 and six more
// records.
void WriteBinaryCopy(const RunFiles& files, const DataSet& data) {
  RecordFile copy(files.Path(".DXY"), kExtendedRecordSize);
  copy.Rewrite();
  copy.WriteExtended(static_cast<Extended>(data.Last));
  for (unsigned i = 0; i <= data.Last; ++i) {
    copy.WriteExtended(data.X[i]);
    copy.WriteExtended(data.Y[i]);
  }
  copy.Close();
}

bool PrepareRun(const RunFiles& files, int16_t upperExtreme, const RunSettings& settings,
                SetupFailure& failure, DataSet* asRead) {
  DataSet data;
  if (ReadDataFile(files, data, failure)) return true;
  // Copied before the report header is written, so the caller gets the values as the file gave
  // them, whatever later steps do to `data`.
  if (asRead != nullptr) *asRead = data;
  TextWriter report(files.Path(".OUT"));
  WriteReportHeader(files, report, data.DnaTotal, data.X, data.Y, data.Last, settings);
  WriteIntervalLine(report, upperExtreme);
  report.Close();
  WriteBinaryCopy(files, data);
  FreeWorkArray(data.X);
  FreeWorkArray(data.Y);
  return false;
}

}  // namespace orvalen
