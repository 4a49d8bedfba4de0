// A kill leaves the page cache as it was, so no kill test can see a flush that is missing: the order of a
// commit's flushes, journal writes and renames is recorded by a preloaded library (shim/CallLog.cpp) and
// held to what a power loss needs. Every staged file's data is on the disk before its journal is
// written, the journal (and its entry in the staging folder) before the first rename, and the folder of
// the results after the last rename. How many flushes, in what order among themselves and on which
// threads is free; a flush of the whole file system (syncfs) counts for every file on it.
#include <algorithm>
#include <sstream>

#include "ChildProcess.h"

namespace orvalen::testing {
namespace {

namespace fs = std::filesystem;

struct Call {
  std::string kind;  // "flush", "flush-all", "journal", "rename"
  std::string path;  // the file flushed or written; for a rename, the file renamed
  std::string to;    // for a rename, its new name
};

std::vector<Call> ParseCalls(const std::string& log) {
  std::vector<Call> calls;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    Call c;
    const size_t space = line.find(' ');
    c.kind = line.substr(0, space);
    c.path = line.substr(space + 1);
    if (c.kind == "rename") {
      // The programs' test folders hold no space, so the one between the two paths splits them.
      const size_t between = c.path.find(' ');
      c.to = c.path.substr(between + 1);
      c.path = c.path.substr(0, between);
    }
    calls.push_back(c);
  }
  return calls;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Each promise a commit in `calls` broke, one sentence each; the staging folders committed in `folders`.
std::vector<std::string> BrokenPromises(const std::vector<Call>& calls, std::vector<std::string>* folders = nullptr) {
  // Is `path` flushed at a call in [from, to)?
  const auto flushed = [&](const std::string& path, size_t from, size_t to) {
    for (size_t i = from; i < to && i < calls.size(); ++i)
      if (calls[i].kind == "flush-all" || (calls[i].kind == "flush" && calls[i].path == path)) return true;
    return false;
  };
  std::vector<std::string> staging;
  for (const Call& c : calls)
    if (c.kind == "rename" && EndsWith(FolderOf(c.path), ".staging") &&
        std::find(staging.begin(), staging.end(), FolderOf(c.path)) == staging.end())
      staging.push_back(FolderOf(c.path));
  if (folders != nullptr) *folders = staging;
  std::vector<std::string> broken;
  for (const std::string& s : staging) {
    const std::string journal = s + "/commit";
    size_t firstJournal = SIZE_MAX, lastJournal = 0, firstRename = SIZE_MAX, lastRename = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].kind == "journal" && calls[i].path == journal) {
        firstJournal = std::min(firstJournal, i);
        lastJournal = i;
      }
      if (calls[i].kind == "rename" && FolderOf(calls[i].path) == s) {
        firstRename = std::min(firstRename, i);
        lastRename = i;
      }
    }
    if (firstJournal > firstRename) {
      broken.push_back(s + ": a rename before its journal was written");
      continue;
    }
    for (size_t i = firstRename; i <= lastRename; ++i)
      if (calls[i].kind == "rename" && FolderOf(calls[i].path) == s && !flushed(calls[i].path, 0, firstJournal))
        broken.push_back(calls[i].path + ": not flushed before the journal was written");
    if (!flushed(journal, lastJournal + 1, firstRename)) broken.push_back(journal + ": not flushed before the first rename");
    if (!flushed(s, firstJournal, firstRename))
      broken.push_back(s + ": the folder holding the journal not flushed before the first rename");
    const std::string target = FolderOf(calls[lastRename].to);
    if (!flushed(target, lastRename + 1, calls.size()))
      broken.push_back(target + ": not flushed after the last rename from " + s);
  }
  return broken;
}

// A commit of two files as the program makes it, and the same with one promise broken each.
TEST(CommitOrder, TheCheckFindsEachFlushMissingOrLate) {
  const std::string good =
      "flush /r/.t.staging/t.OUT\nflush /r/.t.staging/t.M1\njournal /r/.t.staging/commit\n"
      "flush /r/.t.staging/commit\nflush /r/.t.staging\nrename /r/.t.staging/t.OUT /r/t.OUT\n"
      "rename /r/.t.staging/t.M1 /r/t.M1\nflush /r\n";
  const auto without = [&](const std::string& line) {
    std::string log = good;
    log.erase(log.find(line), line.size());
    return log;
  };
  const auto moved = [&](const std::string& line, const std::string& before) {
    std::string log = without(line);
    return log.insert(log.find(before), line);
  };
  struct Case {
    std::string what;
    std::string log;
    size_t broken;
  };
  const Case cases[] = {
      {"every promise kept", good, 0},
      {"the files flushed at once by syncfs",
       "flush-all /r\njournal /r/.t.staging/commit\nflush-all /r\nrename /r/.t.staging/t.OUT /r/t.OUT\n"
       "rename /r/.t.staging/t.M1 /r/t.M1\nflush-all /r\n",
       0},
      {"a staged file not flushed", without("flush /r/.t.staging/t.M1\n"), 1},
      {"a staged file flushed after the journal",
       moved("flush /r/.t.staging/t.M1\n", "flush /r/.t.staging/commit\n"), 1},
      {"the journal not flushed", without("flush /r/.t.staging/commit\n"), 1},
      {"the journal flushed after the first rename",
       moved("flush /r/.t.staging/commit\n", "rename /r/.t.staging/t.M1"), 1},
      {"the staging folder not flushed", without("flush /r/.t.staging\n"), 1},
      {"the folder of the results not flushed", without("flush /r\n"), 1},
      {"the folder of the results flushed before the last rename", moved("flush /r\n", "rename /r/.t.staging/t.M1"), 1},
      {"a rename before the journal", moved("rename /r/.t.staging/t.OUT /r/t.OUT\n", "journal"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BrokenPromises(ParseCalls(c.log)).size(), c.broken) << c.log;
  }
}

// Runs orvalen-fit with the calls recorded; the log's text.
std::string RecordedRun(const std::string& folder, const std::vector<std::string>& args, Exit& e) {
  TempDir logs;
  const std::string log = logs / "calls";
  e = RunIn(folder, Fit(args), [&] {
    PreloadCallLog();
    ::setenv("ORVALEN_CALL_LOG", log.c_str(), 1);
  });
  return FileExists(log) ? ReadFile(log) : "";
}

// The real commits: one run with its outputs, and a batch whose runs commit side by side.
TEST(CommitOrder, EveryCommitFlushesWhatAPowerLossNeeds) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    size_t sets;
  };
  const Case cases[] = {
      {"one run with its JSON", {"--seed", "1", "--json", "r.json", "a.dat"}, 1},
      {"a batch of six, four at once", {"--seed", "1", "-j", "4", "a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "f.dat"}, 6},
      {"the global fit's file after the runs", {"--seed", "1", "--global", "g", "a.dat", "b.dat"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
      WriteFile(dir / (std::string(name) + ".dat"), ReadFile(std::string(ORVALEN_REFERENCE_DIR) + "/ref1.dat"));
    Exit e;
    const std::string log = RecordedRun(dir.path(), c.args, e);
    ASSERT_EQ(e.code, 0) << e.out << e.err;
    std::vector<std::string> folders;
    const std::vector<std::string> broken = BrokenPromises(ParseCalls(log), &folders);
    EXPECT_EQ(folders.size(), c.sets) << log;
    for (const std::string& b : broken) ADD_FAILURE() << b;
  }
}

}  // namespace
}  // namespace orvalen::testing
