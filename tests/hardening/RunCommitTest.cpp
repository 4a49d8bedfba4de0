// Results are never lost, mixed or hijacked: each case plants a fault beside the results of an earlier
// run, runs the real programs (as child processes where a second process, a signal or a crash is the
// point), and checks both the exit and that every earlier file is intact byte for byte.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "service/RunSequence.h"
#include "grid/data/DataSetup.h"
#include "platform/RunStaging.h"
#include "ChildProcess.h"
#include "support/TestSupport.h"

namespace orvalen::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// A file's permission bits, in octal as ls shows them.
unsigned ModeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const char* const kResultExtensions[] = {".OUT", ".DXY", ".M1", ".M1I", ".M2", ".M2I",
                                         ".M3",  ".M3I", ".M4", ".M4I", ".M5", ".M5b"};

// The regression table: what was done, what the run must answer, and the earlier files untouched (only
// the names in `changed` may differ).
struct Row {
  std::string what;
  std::function<void(const ResultFolder&)> plant;
  std::vector<std::string> command;
  int exit;
  std::string says;  // on standard output or standard error
  std::vector<std::string> changed;
};

void Nothing(const ResultFolder&) {}

std::vector<Row> RegressionRows() {
  std::vector<Row> rows = {
      {"--json names the data file", Nothing, Fit({"--json", "ref1.dat", "ref1.dat"}), 2,
       "--json ref1.dat is the data file ref1.dat", {}},
      {"--summary names the data file", Nothing, Fit({"--summary", "ref1.dat", "ref1.dat"}), 2,
       "--summary ref1.dat is the data file ref1.dat", {}},
      {"--json names a result file", Nothing, Fit({"--json", "ref1.M3", "ref1.dat"}), 2,
       "--json ref1.M3 is the result file ref1.M3", {}},
      {"--plot names the report through a link",
       [](const ResultFolder& f) { fs::create_symlink("ref1.OUT", f / "p.svg"); },
       Fit({"--plot", "p.svg", "ref1.dat"}), 2, "--plot p.svg is the result file ref1.OUT", {}},
      {"two outputs name one file", Nothing, Fit({"--json", "./a.json", "--summary", "a.json", "ref1.dat"}), 2,
       "--json ./a.json and --summary a.json are the same file", {}},
      {"a link to a file of another folder at the report's name",
       [](const ResultFolder& f) {
         fs::remove(f / "ref1.OUT");
         fs::create_symlink("secret/kept", f / "ref1.OUT");
       },
       Fit({"--seed", "1", "ref1.dat"}), 0, "Calculations are finished", {"ref1.OUT"}},
      {"a plot file that is a link to a full device",
       [](const ResultFolder& f) { fs::create_symlink("/dev/full", f / "p.svg"); },
       Fit({"--seed", "2", "--plot", "p.svg", "ref1.dat"}), 1, "--plot: p.svg: Disk full",
       {"ref1.OUT", "ref1.M5", "ref1.M5b"}},
      {"a JSON file that is a link to a full device",
       [](const ResultFolder& f) { fs::create_symlink("/dev/full", f / "r.json"); },
       Fit({"--seed", "1", "--json", "r.json", "ref1.dat"}), 1, "--json: r.json: Disk full", {}},
      {"an empty seed", Nothing, Fit({"--seed", "", "ref1.dat"}), 2, "--seed: give a whole number", {}},
      {"a mistyped data file name", Nothing, Fit({"--seed", "1", "ref2.dat"}), 1, "Error in data file", {}},
      {"a staging list that renames a link to a file of another folder over the report",
       [](const ResultFolder& f) {
         fs::create_directory(f / ".ref1.staging");
         fs::create_symlink(f / "secret/kept", f / ".ref1.staging/ref1.OUT");
         WriteFile(f / ".ref1.staging/commit", "R ref1.OUT\nend\n");
       },
       Fit({"--seed", "1", "ref1.dat"}), 0, "Calculations are finished", {".ref1.staging", "ref1.OUT"}},
  };
  for (const char* extension : kResultExtensions) {
    const std::string name = std::string("ref1") + extension;
    rows.push_back({"a pipe at " + name,
                    [name](const ResultFolder& f) {
                      fs::remove(f / name);
                      ASSERT_EQ(::mkfifo((f / name).c_str(), 0644), 0);
                    },
                    Fit({"--seed", "2", "ref1.dat"}), 1, "File access denied", {}});
  }
  rows.push_back({"a folder at ref1.M3",
                  [](const ResultFolder& f) {
                    fs::remove(f / "ref1.M3");
                    fs::create_directory(f / "ref1.M3");
                  },
                  Fit({"--seed", "2", "ref1.dat"}), 1, "File access denied", {}});
  rows.push_back({"a link to a full device at ref1.M1",
                  [](const ResultFolder& f) {
                    fs::remove(f / "ref1.M1");
                    fs::create_symlink("/dev/full", f / "ref1.M1");
                  },
                  Fit({"--seed", "1", "ref1.dat"}), 0, "Calculations are finished", {"ref1.M1"}});
  const auto dump = [](const std::string& file) { return std::vector<std::string>{ORVALEN_DUMP_BINARY, file}; };
  const auto bytes = [](const std::string& name, size_t size) {
    return [name, size](const ResultFolder& f) { WriteFile(f / name, ReadFile(f / "ref1.M2").substr(0, size)); };
  };
  rows.push_back({"orvalen-dump on a pipe", [](const ResultFolder& f) { ::mkfifo((f / "q.M1").c_str(), 0644); },
                  dump("q.M1"), 1, "q.M1: not a regular file", {"q.M1"}});
  rows.push_back({"orvalen-dump on a link to an endless device",
                  [](const ResultFolder& f) { fs::create_symlink("/dev/zero", f / "z.M5b"); }, dump("z.M5b"), 1,
                  "z.M5b: not a regular file", {"z.M5b"}});
  rows.push_back({"orvalen-dump on an empty file", bytes("e.M2", 0), dump("e.M2"), 1, "e.M2: the file holds no record",
                  {"e.M2"}});
  rows.push_back({"orvalen-dump on 5 bytes", bytes("f.M2", 5), dump("f.M2"), 1, "record 0 is cut short: 5 of 10",
                  {"f.M2"}});
  rows.push_back({"orvalen-dump on 25 bytes", bytes("g.M2", 25), dump("g.M2"), 1, "record 2 is cut short: 5 of 10",
                  {"g.M2"}});
  rows.push_back({"orvalen-dump on the data file", Nothing, dump("ref1.dat"), 1, "a data file is text", {}});
  rows.push_back({"orvalen-dump on the report", Nothing, dump("ref1.OUT"), 1, "a report is text", {}});
  rows.push_back({"orvalen-dump on the direct fit's file", Nothing, dump("ref1.FIT"), 1, "the direct fit's file is text", {}});
  return rows;
}

TEST(ResultSafety, RegressionTable) {
  for (const Row& row : RegressionRows()) {
    SCOPED_TRACE(row.what);
    ResultFolder folder;
    fs::create_directory(folder / "secret");
    WriteFile(folder / "secret/kept", "root's own file\n");
    ::chmod((folder / "secret/kept").c_str(), 0600);
    const auto clean = folder.Files();
    row.plant(folder);
    const auto before = folder.Files();

    const Exit e = RunIn(folder.dir.path(), row.command);
    EXPECT_EQ(e.code, row.exit) << e.out << e.err;
    EXPECT_NE((e.out + e.err).find(row.says), std::string::npos) << e.out << e.err;

    const auto after = folder.Files();
    EXPECT_EQ(ReadFile(folder / "secret/kept"), "root's own file\n");
    EXPECT_EQ(ModeOf(folder / "secret/kept"), 0600u);
    for (const auto& [name, content] : before) {
      if (std::find(row.changed.begin(), row.changed.end(), name) != row.changed.end()) continue;
      EXPECT_EQ(after.count(name), 1u) << name << " is gone";
      if (after.count(name) == 1) {
        EXPECT_EQ(after.at(name), content) << name << " changed";
      }
    }
    for (const auto& [name, content] : after) EXPECT_EQ(before.count(name), 1u) << name << " was left behind";
    // A link at a result name is replaced by the run's own file, equal to the earlier run's.
    if (e.code == 0) {
      EXPECT_EQ(after.at("ref1.OUT"), clean.at("ref1.OUT"));
    }
  }
}

// Two runs at once on one data file: the second waits for the first, and both leave exactly what one
// run leaves. A run on another data file of the folder never waits.
TEST(ResultSafety, RunsOnOneDataFileTakeTurns) {
  ResultFolder folder;
  const auto single = folder.Files();
  Child a(folder.dir.path(), Fit({"--seed", "1", "ref1.dat"}));
  Child b(folder.dir.path(), Fit({"--seed", "1", "ref1.dat"}));
  const Exit ea = a.Wait();
  const Exit eb = b.Wait();
  EXPECT_EQ(ea.code, 0) << ea.out << ea.err;
  EXPECT_EQ(eb.code, 0) << eb.out << eb.err;
  EXPECT_EQ(ea.out, "Calculations are finished\n");
  EXPECT_EQ(eb.out, "Calculations are finished\n");
  EXPECT_EQ(folder.Files(), single);
}

// While another process holds the lock, a run on the same data file refuses after its wait and changes
// nothing, and a run on another base goes on at once.
TEST(ResultSafety, AHeldLockRefusesTheSecondRun) {
  ResultFolder folder;
  WriteFile(folder / "other.dat", ReadFile(folder / "ref1.dat"));
  const auto before = folder.Files();
  // The holder is a real second process: it takes the lock, says so through a file, and keeps it until
  // the pipe from the test closes.
  TempDir signal;
  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(release[1]);
    const int fd = ::open((folder / ".ref1.lock").c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) std::_Exit(1);
    WriteFile(signal / "held", "");
    char c;
    while (::read(release[0], &c, 1) < 0) {
    }
    std::_Exit(0);
  }
  ::close(release[0]);
  ASSERT_TRUE(AppearsSoon(signal / "held"));

  const Exit other = RunIn(folder.dir.path(), Fit({"--seed", "1", "other.dat"}));
  EXPECT_EQ(other.code, 0) << other.err;
  const Exit refused = RunIn(folder.dir.path(), Fit({"--seed", "2", "ref1.dat"}));
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out, std::string(kBusyMessage) + "\n");
  for (const auto& [name, content] : before) EXPECT_EQ(ReadFile(folder / name), content) << name;

  ::close(release[1]);
  int status = 0;
  ::waitpid(holder, &status, 0);
}

// Ctrl-C and SIGTERM stop a long run cleanly: one line on standard error, exit 130 and 143, the staging
// folder removed and every earlier file as it was.
TEST(ResultSafety, AnInterruptStopsTheRunAndKeepsTheEarlierFiles) {
  for (const auto& [signal, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(code);
    ResultFolder folder;
    const auto before = folder.Files();
    // A long run: close to 65535 candidates in each of Methods 1 to 4.
    Child run(folder.dir.path(), Fit({"--seed", "2", "-u", "300", "--unit-partitions", "200", "ref1.dat"}));
    ASSERT_TRUE(AppearsSoon(folder / ".ref1.staging/ref1.DXY"));
    ::kill(run.pid(), signal);
    const Exit e = run.Wait();
    EXPECT_EQ(e.code, code);
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
    EXPECT_EQ(folder.Files(), before);
  }
}

// A killed run leaves at worst its staging folder: the earlier files stand, and the next run discards
// the folder and runs as usual.
TEST(ResultSafety, AKilledRunLeavesOnlyItsStagingFolder) {
  ResultFolder folder;
  const auto before = folder.Files();
  Child run(folder.dir.path(), Fit({"--seed", "2", "-u", "300", "--unit-partitions", "200", "ref1.dat"}));
  ASSERT_TRUE(AppearsSoon(folder / ".ref1.staging/ref1.DXY"));
  ::kill(run.pid(), SIGKILL);
  EXPECT_EQ(run.Wait().code, 128 + SIGKILL);
  auto after = folder.Files();
  EXPECT_EQ(after.erase(".ref1.staging"), 1u);
  EXPECT_EQ(after, before);

  const Exit next = RunIn(folder.dir.path(), Fit({"--seed", "1", "ref1.dat"}));
  EXPECT_EQ(next.code, 0) << next.err;
  EXPECT_EQ(folder.Files(), before);
}

// A commit stopped part-way in a child process: between two renames the next run finishes it, before its
// list was written the next run discards it. Never a mix of old and new files.

TEST(ResultSafety, ACommitStoppedPartWayIsFinishedOrDiscarded) {
  for (const bool listWritten : {true, false}) {
    SCOPED_TRACE(listWritten ? "stopped between two renames" : "stopped before the list");
    ResultFolder folder;
    RunRequest newer;
    newer.files = folder.files;
    newer.upperExtreme = 7;
    newer.seed = 5;
    RecordingSink sink;
    ASSERT_EQ(RunSequence(newer, DefaultSettings(), sink).outcome, RunOutcome::Finished);
    const auto newFiles = folder.Files();
    ASSERT_EQ(RunIn(folder.dir.path(), Fit({"--seed", "1", "ref1.dat"})).code, 0);
    const auto oldFiles = folder.Files();

    const int status = RunStoppedInChild(newer, listWritten ? StopAfterRenames<2> : StopBeforeTheList);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
    auto stopped = folder.Files();
    EXPECT_EQ(stopped.erase(".ref1.staging"), 1u);
    if (listWritten) {
      EXPECT_NE(stopped, oldFiles);
      EXPECT_NE(stopped, newFiles);
    } else {
      EXPECT_EQ(stopped, oldFiles);
    }

    // The next run on this data file recovers first; one whose data file is bad then changes nothing.
    WriteFile(folder / "ref1.dat.good", ReadFile(folder / "ref1.dat"));
    WriteFile(folder / "ref1.dat", "");
    RunRequest next;
    next.files = folder.files;
    EXPECT_EQ(RunSequence(next, DefaultSettings(), sink).outcome, RunOutcome::SetupFailed);
    fs::rename(folder / "ref1.dat.good", folder / "ref1.dat");
    EXPECT_EQ(folder.Files(), listWritten ? newFiles : oldFiles);
  }
}

// The data file is read once: the data handed back are set-up's, even when the file is replaced while the
// run goes on.
TEST(ResultSafety, TheDataHandedBackAreThoseSetUpRead) {
  ResultFolder folder;
  DataSet original;
  SetupFailure failure;
  ASSERT_FALSE(ReadDataFile(folder.files, original, failure));
  RunRequest request;
  request.files = folder.files;
  request.seed = 1;
  RecordingSink sink;
  const RunReport report = RunSequence(request, DefaultSettings(), sink, [&](const RunFiles& staged, const RunReport&) {
    EXPECT_NE(staged.Path(".OUT"), folder.files.Path(".OUT"));
    WriteFile(folder / "ref1.dat", "1E-5\r\n1\r\n1E-6 4E-7\r\n");
  });
  ASSERT_EQ(report.outcome, RunOutcome::Finished);
  ASSERT_TRUE(report.asRead);
  EXPECT_EQ(report.asRead->DnaTotal, original.DnaTotal);
  EXPECT_EQ(report.asRead->X, original.X);
  EXPECT_EQ(report.asRead->Y, original.Y);
}

// Does `what` in a child process, as the other user unless `drop` is false; true when it succeeded.
bool AsOtherUser(const std::function<bool()>& what, bool drop = true) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (drop && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(3);
    std::_Exit(what() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the other user can reach and write into `folder`. Under a root folder closed to others (some
// sandboxes make one) the tests that run as that user have nothing to try.
bool OtherUserCanWriteIn(const std::string& folder) {
  return AsOtherUser([&] { return ::access(folder.c_str(), W_OK | X_OK) == 0; });
}

// The run on the folder's data file abandons with "File access denied" alone.
bool RunIsRefused(const ResultFolder& folder) {
  RunRequest request;
  request.files = folder.files;
  request.seed = 2;
  RecordingSink sink;
  const RunOutcome outcome = RunSequence(request, DefaultSettings(), sink).outcome;
  return outcome == RunOutcome::Abandoned && sink.messages == std::vector<std::string>{"File access denied"};
}

constexpr const char* kClosedToOthers = "the other user cannot reach the temporary folder: a parent folder is closed to it";

// A result file that the user may not write is refused where the run would open it, and nothing of the
// run is committed. As root the run drops to another user in a child process.
TEST(ResultSafety, AResultFileTheUserMayNotWriteIsRefused) {
  ResultFolder folder;
  const bool root = ::geteuid() == 0;
  ::chmod(folder.dir.path().c_str(), 0777);
  if (root && !OtherUserCanWriteIn(folder.dir.path())) GTEST_SKIP() << kClosedToOthers;
  // The other files are that user's own, so the run gets as far as Method 2's result file.
  if (root) {
    for (const char* extension : kResultExtensions)
      ASSERT_EQ(::chown((folder / std::string("ref1") + extension).c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chown((folder / "ref1.M2").c_str(), ::geteuid(), ::getegid()), 0);
  ::chmod((folder / "ref1.M2").c_str(), 0444);
  const auto before = folder.Files();
  EXPECT_TRUE(AsOtherUser([&] { return RunIsRefused(folder); }, root));
  EXPECT_EQ(folder.Files(), before);
}

// In a folder that anyone may write, another user plants a link to a file of root's: at the report's
// name, root's run replaces the link; at an output's name, the output is refused, as the system refuses
// opening a file through another user's link there. Root's file stays as it was.
TEST(ResultSafety, ALinkPlantedByAnotherUserIsReplacedOrRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to plant the link as another user";
  struct Case {
    std::string name;
    std::vector<std::string> options;
    int exit;
    std::string says;  // on standard error, when the run is refused
  };
  const Case cases[] = {
      {"ref1.OUT", {}, 0, ""},
      {"r.json", {"--json", "r.json"}, 1, "--json: r.json: File access denied"},
      {"p.svg", {"--plot", "p.svg"}, 1, "--plot: p.svg: File access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResultFolder folder;
    ::chmod(folder.dir.path().c_str(), 01777);
    if (!OtherUserCanWriteIn(folder.dir.path())) GTEST_SKIP() << kClosedToOthers;
    TempDir elsewhere;
    WriteFile(elsewhere / "own", "root's own file\n");
    ::chmod((elsewhere / "own").c_str(), 0600);
    const auto clean = folder.Files();
    fs::remove(folder / c.name);
    ASSERT_TRUE(AsOtherUser([&] { return ::symlink((elsewhere / "own").c_str(), (folder / c.name).c_str()) == 0; }));
    const auto planted = folder.Files();
    std::vector<std::string> command = c.options;
    command.insert(command.end(), {"--seed", "1", "ref1.dat"});
    const Exit e = RunIn(folder.dir.path(), Fit(command));
    EXPECT_EQ(e.code, c.exit) << e.err;
    EXPECT_NE(e.err.find(c.says), std::string::npos) << e.err;
    EXPECT_EQ(ReadFile(elsewhere / "own"), "root's own file\n");
    EXPECT_EQ(ModeOf(elsewhere / "own"), 0600u);
    // The run's own files are those of the earlier run (the same seed); a refused output's link stays.
    EXPECT_EQ(folder.Files(), c.exit == 0 ? clean : planted);
  }
}

// In a folder that anyone may write, another user plants a staging folder whose complete list would
// rename a link to a file of root's over the report: root's run refuses it, and neither root's file nor
// its bits change.
TEST(ResultSafety, AStagingFolderPlantedByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to plant the folder as another user";
  ResultFolder folder;
  ::chmod(folder.dir.path().c_str(), 01777);
  if (!OtherUserCanWriteIn(folder.dir.path())) GTEST_SKIP() << kClosedToOthers;
  TempDir elsewhere;
  WriteFile(elsewhere / "own", "root's own file\n");
  ::chmod((elsewhere / "own").c_str(), 0600);
  const auto clean = folder.Files();
  ASSERT_TRUE(AsOtherUser([&] {
    const std::string staging = folder / ".ref1.staging";
    const int list = ::mkdir(staging.c_str(), 0755) == 0 &&
                             ::symlink((elsewhere / "own").c_str(), (staging + "/ref1.OUT").c_str()) == 0
                         ? ::open((staging + "/commit").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)
                         : -1;
    return list >= 0 && ::write(list, "R ref1.OUT\nend\n", 15) == 15;
  }));
  const Exit e = RunIn(folder.dir.path(), Fit({"--seed", "2", "ref1.dat"}));
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(e.out, "File access denied\n");
  EXPECT_EQ(ReadFile(elsewhere / "own"), "root's own file\n");
  EXPECT_EQ(ModeOf(elsewhere / "own"), 0600u);
  auto after = folder.Files();
  EXPECT_EQ(after.erase(".ref1.staging"), 1u);
  EXPECT_EQ(after, clean);
}

// In a folder that anyone may write, a user's run meets result files of root's that anyone may write: it
// could not rename over them, so it is refused where it would create the first, not part-way through its
// commit, and nothing changes.
TEST(ResultSafety, FilesOfAnotherUserInASharedFolderAreRefusedBeforeTheCommit) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  ResultFolder folder;
  ::chmod(folder.dir.path().c_str(), 01777);
  if (!OtherUserCanWriteIn(folder.dir.path())) GTEST_SKIP() << kClosedToOthers;
  for (const char* extension : kResultExtensions) ::chmod((folder / std::string("ref1") + extension).c_str(), 0666);
  ::chmod((folder / ".ref1.lock").c_str(), 0666);
  const auto before = folder.Files();
  EXPECT_TRUE(AsOtherUser([&] { return RunIsRefused(folder); }));
  EXPECT_EQ(folder.Files(), before);
}

// A disk that fills up mid-run: the run says "Disk full" and commits nothing, a plot that cannot be
// written whole leaves the earlier one, and no temporary file stays behind.
TEST(ResultSafety, AFullDiskKeepsTheEarlierFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs";
  TempDir mountPoint;
  if (::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mountPoint.path()};
  const std::string folder = mountPoint / "results";
  fs::create_directory(folder);
  WriteFile(folder + "/ref1.dat", ReadFile(std::string(ORVALEN_REFERENCE_DIR) + "/ref1.dat"));
  const Exit first = RunIn(folder, Fit({"--seed", "1", "--plot", "p.svg", "ref1.dat"}));
  ASSERT_EQ(first.code, 0) << first.err;
  const auto before = Snapshot(folder);

  // Fill the disk, then free two pages: the report and the data copy fit, the rest does not.
  {
    const int fd = ::open((mountPoint / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    off_t size = 0;
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) size += 4096;
    ASSERT_EQ(::ftruncate(fd, size - 2 * 4096), 0);
    ::close(fd);
  }
  const Exit run = RunIn(folder, Fit({"--seed", "2", "ref1.dat"}));
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "Disk full\n");
  EXPECT_EQ(Snapshot(folder), before);

  ASSERT_EQ(::truncate((mountPoint / "filler").c_str(), 0), 0);
  {
    // Now a plot alone overfills the disk: the run commits, the figure fails and the old one stays.
    const int fd = ::open((mountPoint / "filler").c_str(), O_WRONLY, 0600);
    const std::string block(4096, 'x');
    off_t size = 0;
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) size += 4096;
    ::close(fd);
    // Room for the run's files and its list (16 pages) but not for the figure.
    ASSERT_EQ(::truncate((mountPoint / "filler").c_str(), size - 24 * 4096), 0);
  }
  const Exit plot = RunIn(folder, Fit({"--seed", "1", "--plot", "p.svg", "ref1.dat"}));
  EXPECT_EQ(plot.code, 1);
  EXPECT_NE(plot.err.find("--plot: p.svg: Disk full"), std::string::npos) << plot.err;
  EXPECT_EQ(Snapshot(folder), before);
}

}  // namespace
}  // namespace orvalen::testing
