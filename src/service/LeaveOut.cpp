#include "service/LeaveOut.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "grid/settings/SettingsText.h"
#include "platform/FileError.h"
#include "platform/NumberText.h"
#include "platform/OutputFile.h"
#include "platform/WholeFile.h"

namespace orvalen {
namespace {

// Set-up refuses a data file larger than this before the pairs are looked at, so no original is larger.
constexpr std::size_t kLargestOriginal = 64 << 20;
// The longest name a folder entry can have.
constexpr std::size_t kLongestName = 255;

std::vector<std::size_t> Sorted(std::vector<std::size_t> pairs) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

// The items of a list of sorted pairs: a run of three or more consecutive pairs as its first, `to` and its
// last, any other pair alone.
std::vector<std::string> Items(const std::vector<std::size_t>& sorted, const char* to) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t p : sorted) {
    if (!runs.empty() && runs.back().second + 1 == p)
      runs.back().second = p;
    else
      runs.push_back({p, p});
  }
  std::vector<std::string> items;
  for (const auto& [first, last] : runs) {
    if (last >= first + 2)
      items.push_back(std::to_string(first) + to + std::to_string(last));
    else
      for (std::size_t p = first; p <= last; ++p) items.push_back(std::to_string(p));
  }
  return items;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the original's parts lie in its text, as set-up reads it: the head up to the end of the line of
// [DNA]_o, the count's token, the end of its line, and the end of the line of each pair's second number
// (each pair's text runs from the end of the one before).
struct TextLayout {
  std::size_t headEnd = 0, countStart = 0, countEnd = 0, countLineEnd = 0;
  std::vector<std::size_t> pairEnd;
};

// Walks the text as set-up does, to find the parts it read; every number read must be the one set-up
// read, so that the new file holds the pairs of the run and no others.
bool LayOut(const std::string& text, const DataSet& data, TextLayout& layout) {
  NumberTextReader reader(text);
  const auto at = [&] { return text.size() - reader.Rest().size(); };
  std::string token;
  Extended value = 0.0L;
  const auto same = [&](Extended expected) {
    return ParseRealNumber(token, value) == RealParse::Number && std::memcmp(&value, &expected, 10) == 0;
  };
  if (!reader.NextToken(token) || !same(data.DnaTotal)) return false;
  reader.SkipLine();
  layout.headEnd = at();
  if (!reader.NextToken(token)) return false;
  layout.countEnd = at();
  layout.countStart = layout.countEnd - token.size();
  reader.SkipLine();
  layout.countLineEnd = at();
  for (unsigned i = 0; i <= data.Last; ++i) {
    if (!reader.NextToken(token) || !same(data.X[i])) return false;
    if (!reader.NextToken(token) || !same(data.Y[i])) return false;
    reader.SkipLine();
    layout.pairEnd.push_back(at());
  }
  return true;
}

bool SameValues(const DataSet& a, const DataSet& b) {
  const auto same = [](Extended x, Extended y) { return std::memcmp(&x, &y, 10) == 0; };
  if (!same(a.DnaTotal, b.DnaTotal) || a.Last != b.Last || a.X.size() < a.Last + 1u || a.Y.size() < a.Last + 1u ||
      b.X.size() < b.Last + 1u || b.Y.size() < b.Last + 1u)
    return false;
  for (unsigned i = 0; i <= a.Last; ++i)
    if (!same(a.X[i], b.X[i]) || !same(a.Y[i], b.Y[i])) return false;
  return true;
}

LeaveOutOutcome Refused(std::string why) {
  LeaveOutOutcome outcome;
  outcome.error = std::move(why);
  return outcome;
}

}  // namespace

std::string PairListText(std::vector<std::size_t> pairs) {
  std::string text;
  for (const std::string& item : Items(Sorted(std::move(pairs)), "-")) text += (text.empty() ? "" : "+") + item;
  return text;
}

std::string PairWords(std::vector<std::size_t> pairs) {
  const std::vector<std::size_t> sorted = Sorted(std::move(pairs));
  const std::vector<std::string> items = Items(sorted, " to ");
  std::string text = sorted.size() == 1 ? "pair " : "pairs ";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string WithoutPath(const std::string& original, const std::vector<std::size_t>& pairs) {
  const RunFiles files = SplitDataFileName(original);
  return files.DataDirectory + files.BaseName + "-without-" + PairListText(pairs) + files.DataExtension;
}

LeaveOutOutcome WriteWithout(const std::string& original, const std::vector<std::size_t>& pairs,
                             const DataSet* expected) {
  const RunFiles files = SplitDataFileName(original);
  const std::string name = FileNameOf(original);
  if (!RunFiles::IsDataExtension(files.DataExtension))
    return Refused(name + " is not a data file: its name does not end in .dat.");
  const std::vector<std::size_t> left = Sorted(pairs);
  if (left.empty()) return Refused("No pair to leave out is named.");

  DataSet data;
  SetupFailure failure;
  try {
    if (ReadDataFile(files, data, failure))
      return Refused(name + " cannot be read as a data file (" + failure.detail + "), so no pair was left out.");
  } catch (const FileError& error) {
    return Refused(name + " cannot be read as a data file (" + error.what() +
                   (error.detail().empty() ? "" : ": " + error.detail()) + "), so no pair was left out.");
  }
  if (expected != nullptr && !SameValues(data, *expected))
    return Refused(name + " has changed since the run: its pairs are no longer the ones shown. Execute it "
                          "again, then leave pairs out.");
  const std::size_t count = static_cast<std::size_t>(data.Last) + 1;
  if (left.front() < 1 || left.back() > count)
    return Refused(name + " has no pair " + std::to_string(left.front() < 1 ? left.front() : left.back()) +
                   ": its pairs are numbered 1 to " + std::to_string(count) + ".");
  const std::size_t kept = count - left.size();
  if (kept < kFewestPairsKept)
    return Refused("Leaving out " + std::to_string(left.size()) + " of the " + std::to_string(count) +
                   " pairs would keep " + std::to_string(kept) + ", and a fit needs at least " +
                   std::to_string(kFewestPairsKept) + " (n, K and something to judge them by). No file was written.");

  LeaveOutOutcome outcome;
  outcome.path = WithoutPath(original, left);
  if (FileNameOf(outcome.path).size() > kLongestName)
    return Refused("The name listing these " + std::to_string(left.size()) +
                   " pairs would be too long for a file name: leave fewer pairs out at a time.");

  // The file set-up read: the path as given, or the one spelt otherwise in letter case.
  std::string clash;
  const std::string path = FindDataFile(files, clash);
  std::string text;
  int openError = 0;
  if (path.empty() || ReadWholeFile(path, text, kLargestOriginal, openError) != WholeFile::Read)
    return Refused(name + " cannot be read again.");
  TextLayout layout;
  if (!LayOut(text, data, layout)) return Refused(name + " changed while it was read; try again.");

  // The original's line ends, for the note.
  const std::size_t firstEnd = text.find('\n');
  const bool crlf = firstEnd != std::string::npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
  const std::string lineEnd = crlf ? "\r\n" : "\n";
  std::string made = text.substr(0, layout.headEnd);
  made += text.substr(layout.headEnd, layout.countStart - layout.headEnd) + std::to_string(kept) +
          text.substr(layout.countEnd, layout.countLineEnd - layout.countEnd);
  std::size_t from = layout.countLineEnd;
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::binary_search(left.begin(), left.end(), i + 1)) made += text.substr(from, layout.pairEnd[i] - from);
    from = layout.pairEnd[i];
  }
  if (!made.empty() && made.back() != '\n') made += lineEnd;
  made += "Made from " + FileNameOf(path) + " by leaving out its " + PairWords(left) + " (numbered from 1)." + lineEnd;
  made += text.substr(from);

  // A file of that name is never written over: the same contents are this very file, made before.
  std::string there;
  struct stat status {};
  if (::lstat(outcome.path.c_str(), &status) == 0) {
    if (ReadWholeFile(outcome.path, there, made.size() + 1, openError) == WholeFile::Read && there == made) {
      outcome.reused = true;
      return outcome;
    }
    return Refused(FileNameOf(outcome.path) + " exists already with other contents; it was left as it is. "
                   "Move or rename it to leave these pairs out of " + name + ".");
  }
  try {
    WriteOutputFile(outcome.path, made);
  } catch (const FileError& error) {
    return Refused(FileNameOf(outcome.path) + " cannot be written: " + error.what() + ".");
  }
  return outcome;
}

}  // namespace orvalen
