/*
 * Turns a run's text data file into the report head and the binary copy. PrepareRun drives it:
 * ReadDataFile locates the file, loads it whole and checks it value by value, then the report head
 * is written and last the copy. Failure takes two routes: a token that does not parse throws,
 * while a missing file, an early end or a value out of bounds returns true with its reason in
 * SetupFailure. The report head converts X and Y in place, so the copy must follow it and a
 * caller's unconverted data must be taken before it.
 */
#include "grid/data/DataSetup.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <new>

#include "grid/FileNames.h"
#include "platform/FileError.h"
#include "platform/NumberText.h"
#include "platform/RecordFile.h"
#include "grid/report/ReportHead.h"

namespace orvalen {
namespace {

// An index, not a count: 200 admits 201 values, and it fits the 8 bits of DataSet::Last.
constexpr uint16_t kLargestLastIndex = 200;

// A data file of 201 pairs takes a few kilobytes; one larger than this is not a data file.
constexpr size_t kLargestDataFile = 64 << 20;

// The token as the detail shows it: bytes outside printable ASCII as \xNN, cut after 40 bytes.
std::string ShownToken(const std::string& token) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string shown;
  for (size_t i = 0; i < token.size() && i < 40; ++i) {
    // Unsigned, because a negative char would give a negative index into kHex; byte 0xEF takes
    // entries 14 and 15 and shows as \xEF.
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    }
  }
  if (token.size() > 40) shown += "...";
  return shown;
}

// "line 4, column 12: `1,5`", where the last token stands.
std::string Where(const NumberTextReader& reader, const std::string& token) {
  return "line " + std::to_string(reader.TokenLine()) + ", column " + std::to_string(reader.TokenColumn()) +
         ": `" + ShownToken(token) + "`";
}

// The end of the text, where a number was expected and none came.
std::string WhereTheFileEnds(const NumberTextReader& reader) {
  return "line " + std::to_string(reader.Line()) + ", column " + std::to_string(reader.Column()) +
         ": the file ends before ";
}

// True when the token, with each comma replaced by `stand`, reads as one number (for a point) or as
// numbers separated by blanks (for a blank).
bool IsNumberWithCommaFor(const std::string& token, char stand) {
  // Without a comma the substitution changes nothing, so a plain number must not count as a match.
  if (token.find(',') == std::string::npos) return false;
  std::string text = token;
  for (char& c : text)
    if (c == ',') c = stand;
  NumberTextReader parts(text);
  std::string part;
  Extended ignored = 0.0L;
  int count = 0;
  while (parts.NextToken(part)) {
    if (ParseRealNumber(part, ignored) != RealParse::Number) return false;
    ++count;
  }
  return stand == ' ' ? count >= 2 : count == 1;
}

// "inf", "-Infinity", "NaN" and the like, as other programs write them.
bool IsInfinityOrNan(const std::string& token) {
  // rfind from position 0 tests the prefix only, so one leading sign is skipped and the whole
  // remainder must match.
  const char* word = token.c_str() + (token.rfind('+', 0) == 0 || token.rfind('-', 0) == 0 ? 1 : 0);
  return ::strcasecmp(word, "inf") == 0 || ::strcasecmp(word, "infinity") == 0 || ::strcasecmp(word, "nan") == 0;
}

// Why a token is not a number, with the likely cause when the text shows one: a byte-order mark that an
// editor put before [DNA]_o, a decimal comma, or a line of column names.
std::string NotANumber(const NumberTextReader& reader, const std::string& token, const std::string& what,
                       bool whole) {
  std::string detail = Where(reader, token) + " is not " + (whole ? "a whole number" : "a number");
  Extended ignored = 0.0L;
  // The first cause that fits wins, so the order counts: the point is tried before the blank
  // because "1,5" satisfies both.
  if (token.rfind("\xEF\xBB\xBF", 0) == 0 && reader.TokenLine() == 1 && reader.TokenColumn() == 1) {
    detail += " (the file starts with a byte-order mark: save it as plain text)";
  } else if (IsNumberWithCommaFor(token, '.')) {
    detail += " (decimal comma?)";
  } else if (IsNumberWithCommaFor(token, ' ')) {
    detail += " (values separated by commas? separate them by blanks or tabs)";
  } else if (!whole && ParseRealNumber(token, ignored) == RealParse::OutOfRange) {
    // Replaces the sentence instead of adding to it: the token has the form of a number, so "is
    // not a number" would mislead.
    detail = Where(reader, token) + " is beyond the range of an extended real";
  } else if (IsInfinityOrNan(token)) {
    // Tested ahead of the header-line case, since "NaN" in column 1 also starts with a letter.
    detail += " (infinity and NaN are not measurements: give a finite number)";
  } else if (reader.TokenColumn() == 1 && std::isalpha(static_cast<unsigned char>(token[0]))) {
    detail += " (a header line? only numbers may stand here)";
  } else if (whole && ParseRealNumber(token, ignored) == RealParse::Number) {
    detail += " (a count has no point or exponent)";
  }
  return detail + "; " + what + " should stand here";
}

// Reads the next real of the data file, `what` naming it for the detail; false at the end of the text.
bool ReadReal(NumberTextReader& reader, Extended& value, const std::string& what, std::string& token) {
  // The end of the text is returned, not thrown, so that the caller can name what was still
  // expected.
  if (!reader.NextToken(token)) return false;
  if (ParseRealNumber(token, value) != RealParse::Number)
    ThrowInvalidNumericInput(NotANumber(reader, token, what, false));
  return true;
}

// Turns the index from 0 into a number from 1: i = 3 with a count of 10 gives "pair 4 of 10".
std::string PairText(unsigned i, int64_t count) {
  return "pair " + std::to_string(i + 1) + " of " + std::to_string(count);
}

// The lines of `rest` whose first two tokens read as numbers. Only counted: nothing here changes what
// set-up reads or reports.
std::size_t CountLinesLikePairs(std::string_view rest) {
  std::size_t count = 0;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    // A reader of its own for each line keeps a pair from being made up of tokens on two lines.
    NumberTextReader line(std::string(rest.substr(0, end)));
    std::string first, second;
    Extended ignored = 0.0L;
    if (line.NextToken(first) && line.NextToken(second) && ParseRealNumber(first, ignored) == RealParse::Number &&
        ParseRealNumber(second, ignored) == RealParse::Number)
      ++count;
    // The last line may have no newline. Going on would add 1 to npos, which wraps to 0, and
    // removing nothing would loop forever.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return count;
}

}  // namespace

// On success the array holds last + 1 zeros, whatever it held before; either refusal leaves it
// empty.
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

// Turns a refusal into an exception; a lack of memory gets the same message as an index too large.
void ObtainWorkArray(std::vector<Extended>& array, uint16_t last) {
  if (!AllocateWorkArray(array, last)) throw FileError("Error: the number of data overflows limit");
}

// clear alone keeps the capacity, so shrink_to_fit asks for the memory back.
void FreeWorkArray(std::vector<Extended>& array) {
  array.clear();
  array.shrink_to_fit();
}

// An exact match wins without a look at the folder, even when other spellings exist. A folder that
// cannot be opened counts as no match.
std::string FindDataFile(const RunFiles& files, std::string& clash) {
  clash.clear();
  const std::string given = files.Path(files.DataExtension);
  if (PathExists(given)) return given;
  const std::string wanted = files.BaseName + files.DataExtension;
  const std::string folder = files.DataDirectory.empty() ? "." : files.DataDirectory;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    // The name is copied at once, because the next readdir may overwrite the entry.
    if (::strcasecmp(entry->d_name, wanted.c_str()) == 0) matches.push_back(entry->d_name);
  }
  ::closedir(dir);
  // Joined without a separator: a DataDirectory that is not empty must end in its own slash.
  if (matches.size() == 1) return files.DataDirectory + matches.front();
  if (matches.size() > 1) {
    // Which of them was meant cannot be told: reading either could fit the wrong titration.
    std::sort(matches.begin(), matches.end());
    clash = "no file " + given + ", and " + std::to_string(matches.size()) +
            " files whose names differ from it only in letter case:";
    for (const std::string& name : matches) clash += " " + files.DataDirectory + name;
  }
  return "";
}

// Expects [DNA]_o, then the count, then the pairs, and skips the rest of the line after each. The
// failure is only ever set, never reset, so the caller passes a fresh one.
bool ReadDataFile(const RunFiles& files, DataSet& data, SetupFailure& failure) {
  std::string clash;
  const std::string path = FindDataFile(files, clash);
  // A clash also comes with an empty path, so it is tested first; otherwise the detail would say
  // only that the file cannot be opened.
  if (!clash.empty()) {
    failure.detail = clash;
    return true;
  }
  std::string content;
  int openError = 0;
  const WholeFile read = path.empty() ? WholeFile::CannotOpen : ReadWholeFile(path, content, kLargestDataFile, openError);
  if (read != WholeFile::Read) {
    const char* why = read == WholeFile::NotRegular ? "is not a regular file"
                      : read == WholeFile::TooLarge ? "is larger than 64 MiB"
                                                    : "cannot be opened";
    failure.detail = "the data file " + (path.empty() ? files.Path(files.DataExtension) : path) + " " + why;
    return true;
  }
  NumberTextReader reader(std::move(content));

  std::string token;
  if (!ReadReal(reader, data.DnaTotal, "[DNA]_o", token)) {
    failure.detail = WhereTheFileEnds(reader) + "[DNA]_o";
    return true;
  }
  // Kept while the reader still stands at this token: [DNA]_o is judged only after the count is
  // read, when Where would point at the count.
  const std::string dnaWhere = Where(reader, token);
  reader.SkipLine();

  if (!reader.NextToken(token)) {
    failure.detail = WhereTheFileEnds(reader) + "the number of pairs";
    return true;
  }
  int64_t count = 0;
  if (!ParseWholeNumber(token, count))
    ThrowInvalidNumericInput(NotANumber(reader, token, "the number of pairs", true));
  // Checked while still 64 bits wide: a count of 300 would narrow to a Last of 43, whereas 201
  // gives 200, the largest allowed.
  if (count < 1 || count > kLargestLastIndex + 1) {
    failure.countOverflow = true;
    failure.detail = Where(reader, token) + ": the number of pairs must be 1 to 201";
    return true;
  }
  reader.SkipLine();
  data.Last = static_cast<uint8_t>(count - 1);
  // Last is at most 200 here, so a refusal can only mean that memory ran out.
  if (!AllocateWorkArray(data.X, data.Last) || !AllocateWorkArray(data.Y, data.Last)) {
    failure.countOverflow = true;
    failure.detail = "no memory for the data";
    return true;
  }
  if (!(data.DnaTotal > 0.0L)) {
    failure.detail = dnaWhere + ": [DNA]_o must be above 0";
    return true;
  }
  for (unsigned i = 0; i <= data.Last; ++i) {
    if (!ReadReal(reader, data.X[i], "[E]_b of " + PairText(i, count), token)) {
      failure.detail = WhereTheFileEnds(reader) + PairText(i, count);
      return true;
    }
    if (!ReadReal(reader, data.Y[i], "[E]_f of " + PairText(i, count), token)) {
      failure.detail = WhereTheFileEnds(reader) + "[E]_f of " + PairText(i, count);
      return true;
    }
    // [E]_f is the divisor of ν/L; zero of either sign compares equal here.
    if (data.Y[i] == 0.0L) {
      failure.detail = Where(reader, token) + ": [E]_f of " + PairText(i, count) + " is 0, so ν/L has no value";
      return true;
    }
    reader.SkipLine();
  }
  // Must follow the loop: Rest is then what remains after the line of the last pair.
  data.LinesLikePairsBeyond = CountLinesLikePairs(reader.Rest());
  return false;
}

// Writes X and Y as they stand, so they must already be converted. The file holds 1 + 2(Last + 1)
// records: a Last of 2 gives 7.
void WriteBinaryCopy(const RunFiles& files, const DataSet& data) {
  RecordFile copy(files.Path(kDataCopyExtension), kExtendedRecordSize);
  copy.Rewrite();
  // Stored as an extended real because the records of the file share one size.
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
  // Copied before WriteReportHeader, which overwrites the pairs of the local set.
  if (asRead != nullptr) *asRead = data;
  TextWriter report(files.Path(kReportExtension));
  WriteReportHeader(files, report, data.DnaTotal, data.X, data.Y, data.Last, settings);
  WriteIntervalLine(report, upperExtreme);
  report.Close();
  WriteBinaryCopy(files, data);
  FreeWorkArray(data.X);
  FreeWorkArray(data.Y);
  return false;
}

}  // namespace orvalen
