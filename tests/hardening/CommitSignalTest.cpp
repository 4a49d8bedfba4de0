// A signal that arrives once a commit has begun takes effect after it: the commit is finished, the run
// is reported as saved with its outputs, and only then does the program end by the signal's rule (exit
// 128 + the signal). A closed output stream ends a batch the same way. The signal is sent by the
// preloaded library at a chosen rename of a commit, when the commit is surely under way.
#include <algorithm>

#include "ChildProcess.h"

namespace orvalen::testing {
namespace {

const char* const kBases[] = {"a", "b", "c", "d", "e", "f"};

// The result files of each base in a folder, by base.
std::map<std::string, std::map<std::string, std::string>> SetsIn(const std::string& folder) {
  std::map<std::string, std::map<std::string, std::string>> sets;
  for (const auto& [name, content] : Snapshot(folder))
    if (name[0] != '.' && name.find(".dat") == std::string::npos && name.find(".json") == std::string::npos)
      sets[name.substr(0, name.find('.'))][name] = content;
  return sets;
}

// A folder of six data files with the results of a seed's run on each.
struct Batch {
  TempDir dir;
  explicit Batch(const char* seed) {
    std::vector<std::string> args = {"--seed", seed};
    for (const char* base : kBases) {
      WriteFile(dir / (std::string(base) + ".dat"), ReadFile(std::string(ORVALEN_REFERENCE_DIR) + "/ref1.dat"));
      args.push_back(std::string(base) + ".dat");
    }
    const Exit e = RunIn(dir.path(), Fit(args));
    EXPECT_EQ(e.code, 0) << e.err;
  }
};

bool HasStaging(const std::string& folder) {
  for (const auto& [name, content] : Snapshot(folder))
    if (name.find(".staging") != std::string::npos) return true;
  return false;
}

// Every set old or new and no staging folder left; with `e`, a set new exactly when it was reported
// finished. The sets saved.
size_t ExpectEachSetOldOrNew(const std::string& folder, const Exit* e) {
  static const Batch older("1"), newer("2");
  const auto before = SetsIn(older.dir.path()), after = SetsIn(newer.dir.path()), now = SetsIn(folder);
  size_t saved = 0;
  for (const char* base : kBases) {
    SCOPED_TRACE(base);
    const bool isNew = now.at(base) == after.at(base);
    if (!isNew) EXPECT_EQ(now.at(base), before.at(base));
    if (e != nullptr) {
      EXPECT_EQ(e->out.find(std::string(base) + ".dat: Calculations are finished") != std::string::npos, isNew)
          << e->out;
    }
    saved += isNew ? 1 : 0;
  }
  EXPECT_FALSE(HasStaging(folder));
  return saved;
}

std::function<void()> SignalAtRename(int n) {
  return [n] {
    PreloadCallLog();
    ::setenv("ORVALEN_SIGNAL_AT_RENAME", std::to_string(n).c_str(), 1);
  };
}

TEST(CommitSignals, ASignalAtTheFirstRenameLetsTheCommitFinishAndSaysSo) {
  // One run: its files are the new ones, its JSON is written, and it says so.
  {
    ResultFolder folder;
    TempDir elsewhere;
    WriteFile(elsewhere / "ref1.dat", ReadFile(folder / "ref1.dat"));
    ASSERT_EQ(RunIn(elsewhere.path(), Fit({"--seed", "2", "ref1.dat"})).code, 0);
    const Exit e = RunIn(folder.dir.path(), Fit({"--seed", "2", "--json", "r.json", "ref1.dat"}), SignalAtRename(1));
    EXPECT_EQ(e.code, 128 + SIGTERM);
    EXPECT_EQ(e.out, "Calculations are finished\n");
    EXPECT_EQ(e.err, "orvalen-fit: interrupted after the results of the run were saved\n");
    auto after = folder.Files();
    EXPECT_NE(after["r.json"].find("\"runs\""), std::string::npos);
    after.erase("r.json");
    EXPECT_EQ(after, Snapshot(elsewhere.path()));
  }
  // A batch, four at once: the runs whose commit had begun are saved and reported, the others keep the
  // earlier files. At the last rename of the last commit (13 files a run) every run is saved, and the
  // summary is written.
  for (const int at : {1, 13 * 6}) {
    SCOPED_TRACE(at);
    Batch folder("1");
    std::vector<std::string> args = {"--seed", "2", "-j", "4", "--summary", "s.csv"};
    for (const char* base : kBases) args.push_back(std::string(base) + ".dat");
    const Exit e = RunIn(folder.dir.path(), Fit(args), SignalAtRename(at));
    EXPECT_EQ(e.code, 128 + SIGTERM) << e.err;
    const size_t saved = ExpectEachSetOldOrNew(folder.dir.path(), &e);
    EXPECT_GE(saved, 1u) << e.out << e.err;
    if (saved < 6) {
      EXPECT_NE(e.err.find("the results of the " + std::to_string(saved) + " runs that had finished were saved"),
                std::string::npos)
          << e.err;
    } else {
      EXPECT_NE(e.err.find("orvalen-fit: interrupted after the results of all 6 runs were saved"), std::string::npos)
          << e.err;
      EXPECT_TRUE(FileExists(folder.dir / "s.csv"));
    }
    if (at > 1) EXPECT_EQ(saved, 6u);
  }
}

// Standard output closed (a pipe whose reader has gone): the batch stops as by an interrupt, with a
// message, where it died by SIGPIPE part-way with staging folders left.
TEST(CommitSignals, AClosedOutputEndsTheBatchCleanly) {
  const std::vector<std::string> options[] = {{}, {"--json-lines", "-"}};
  for (const std::vector<std::string>& option : options) {
    SCOPED_TRACE(option.empty() ? "the messages" : "the JSON lines");
    Batch folder("1");
    std::vector<std::string> args = option;
    args.insert(args.end(), {"--seed", "2", "-j", "2"});
    for (const char* base : kBases) args.push_back(std::string(base) + ".dat");
    const Exit e = RunIn(folder.dir.path(), Fit(args), [] {
      int ends[2];
      if (::pipe(ends) != 0 || ::dup2(ends[1], 1) < 0) std::_Exit(123);
      ::close(ends[0]);
      ::close(ends[1]);
    });
    EXPECT_EQ(e.code, 128 + SIGPIPE) << e.err;
    EXPECT_NE(e.err.find("orvalen-fit: standard output cannot be written"), std::string::npos) << e.err;
    ExpectEachSetOldOrNew(folder.dir.path(), nullptr);
  }
}

}  // namespace
}  // namespace orvalen::testing
