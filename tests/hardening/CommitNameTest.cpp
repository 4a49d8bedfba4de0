// A result set's hidden files (its lock, its staging folder, its commit list) for any name a file system
// allows, and a staging folder that no run of the program could have left: planted or wedged, it is
// refused with the folder named, and nothing is touched.
#include <sys/file.h>
#include <sys/stat.h>

#include "ChildProcess.h"
#include "platform/RunStaging.h"
#include "platform/FileError.h"
#include "service/ResultNames.h"
#include "service/RunSequence.h"

namespace orvalen::testing {
namespace {

namespace fs = std::filesystem;

RunRequest RequestFor(const RunFiles& files, uint32_t seed, int32_t upperExtreme = 9) {
  RunRequest request;
  request.files = files;
  request.seed = seed;
  request.upperExtreme = upperExtreme;
  return request;
}

// Killed after five renames, a commit is finished by the next run on its base, whatever the base's name;
// before, a base starting with a dot or holding a newline had its complete list thrown away.
TEST(CommitNames, ACommitStoppedPartWayIsFinishedForAnyBase) {
  const std::string bases[] = {".hidden", "new\nline", "", "back\\slash", std::string(247, 'x'), std::string(251, 'y')};
  for (const std::string& base : bases) {
    SCOPED_TRACE(base.size() > 20 ? std::to_string(base.size()) + " bytes" : "'" + base + "'");
    TempDir dir;
    const RunFiles files = FilesIn(dir, base);
    WriteFile(dir / (base + ".dat"), ReadFile(std::string(ORVALEN_REFERENCE_DIR) + "/ref1.dat"));
    RecordingSink sink;
    const RunRequest newer = RequestFor(files, 5, 7);
    ASSERT_EQ(RunSequence(newer, DefaultSettings(), sink).outcome, RunOutcome::Finished) << sink.details.back();
    const auto newFiles = Snapshot(dir.path());
    ASSERT_EQ(RunSequence(RequestFor(files, 1), DefaultSettings(), sink).outcome, RunOutcome::Finished);
    const auto oldFiles = Snapshot(dir.path());
    ASSERT_NE(oldFiles, newFiles);

    const int status = RunStoppedInChild(newer, StopAfterRenames<5>);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);

    // The next run (whose data file is bad, so that it writes nothing of its own) finishes the commit.
    const std::string data = dir / (base + ".dat");
    const std::string good = ReadFile(data);
    WriteFile(data, "");
    EXPECT_EQ(RunSequence(RequestFor(files, 2), DefaultSettings(), sink).outcome, RunOutcome::SetupFailed);
    WriteFile(data, good);
    EXPECT_EQ(Snapshot(dir.path()), newFiles);
  }
}

// Every file a run stages is one that a recovery would put in place: a new kind of file whose extension
// was not added to the list fails where it is made, not after a crash.
TEST(CommitNames, AFileNoRecoveryWouldPutInPlaceIsRefusedWhereItIsMade) {
  TempDir dir;
  const RunFiles files = FilesIn(dir, "t");
  RunStaging staging(files, 0, &ResultExtensions());
  for (const std::string& extension : ResultExtensions()) ::close(CreateRunFile(staging.Files().Path(extension)));
  EXPECT_THROW(CreateRunFile(staging.Files().Path(".NEW")), FileError);
  EXPECT_THROW(CreateRunFile(staging.Files().StagingDirectory + "u.OUT"), FileError);
}

// What is planted in (or wedges) the staging folder, and the words that must name it.
TEST(CommitNames, AStagingFolderNoRunLeftIsRefusedAndNamed) {
  struct Case {
    std::string what;
    std::function<void(const ResultFolder&, const std::string& staging)> plant;
    std::string says;
  };
  const auto list = [](const std::string& text) {
    return [text](const ResultFolder&, const std::string& staging) {
      fs::create_directory(staging);
      WriteFile(staging + "/commit", text);
    };
  };
  const Case cases[] = {
      {"a list that erases the data file", list("E ref1.dat\nend\n"), "naming ref1.dat, no result file of ref1"},
      {"a list that renames over the data file",
       [](const ResultFolder& f, const std::string& staging) {
         fs::create_directory(staging);
         WriteFile(staging + "/ref1.dat", "planted\n");
         WriteFile(staging + "/commit", "R ref1.dat\nend\n");
       },
       "naming ref1.dat"},
      {"a list that erases another base's report", list("E ref12.OUT\nend\n"), "naming ref12.OUT"},
      {"a list that leaves the folder", list("E ../ref1.OUT\nend\n"), "naming ../ref1.OUT"},
      {"a list with a line no commit writes", list("R ref1.OUT\nX\nend\n"), "with the line \"X\""},
      {"a list whose staged file is a folder",
       [](const ResultFolder&, const std::string& staging) {
         fs::create_directories(staging + "/ref1.OUT");
         WriteFile(staging + "/commit", "R ref1.OUT\nend\n");
       },
       "holds ref1.OUT, which is not a file"},
      {"a list that erases a result that is a folder",
       [](const ResultFolder& f, const std::string& staging) {
         fs::remove(f / "ref1.M1");
         fs::create_directory(f / "ref1.M1");
         fs::create_directory(staging);
         WriteFile(staging + "/commit", "E ref1.M1\nend\n");
       },
       "ref1.M1, which is a folder"},
      {"a folder inside the staging folder",
       [](const ResultFolder&, const std::string& staging) { fs::create_directories(staging + "/sub"); },
       "holds a folder sub"},
      {"a file at the staging folder's name",
       [](const ResultFolder&, const std::string& staging) { WriteFile(staging, ""); }, "is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResultFolder folder;
    WriteFile(folder / "ref12.OUT", "another base's report\n");
    const std::string staging = folder / ".ref1.staging";
    c.plant(folder, staging);
    const auto before = folder.Files();
    const auto planted = fs::is_directory(staging) ? Snapshot(staging) : std::map<std::string, std::string>{};
    RecordingSink sink;
    EXPECT_EQ(RunSequence(RequestFor(folder.files, 2), DefaultSettings(), sink).outcome, RunOutcome::Abandoned);
    ASSERT_EQ(sink.messages, std::vector<std::string>{"File access denied"});
    EXPECT_NE(sink.details[0].find("the staging folder " + staging + " "), std::string::npos) << sink.details[0];
    EXPECT_NE(sink.details[0].find(c.says), std::string::npos) << sink.details[0];
    EXPECT_NE(sink.details[0].find("remove " + staging + " to go on"), std::string::npos) << sink.details[0];
    EXPECT_EQ(folder.Files(), before);
    if (fs::is_directory(staging)) EXPECT_EQ(Snapshot(staging), planted);
  }
}

// The lock gives others no access (anyone who may open it may hold it), the group what the creation mask
// allows; a lock an earlier version left open to others is closed to them.
TEST(CommitNames, TheLockGivesOthersNoAccess) {
  struct Case {
    mode_t mask;
    unsigned earlier;  // the mode of a lock already there, or 0
    unsigned mode;
  };
  const Case cases[] = {{022, 0, 0640}, {002, 0, 0660}, {077, 0, 0600}, {022, 0644, 0640}, {022, 0666, 0660}};
  for (const auto& [mask, earlier, mode] : cases) {
    SCOPED_TRACE(std::to_string(mask) + " " + std::to_string(earlier));
    TempDir dir;
    if (earlier != 0) {
      WriteFile(dir / ".t.lock", "");
      ::chmod((dir / ".t.lock").c_str(), earlier);
    }
    const mode_t was = ::umask(mask);
    { RunLock lock(FilesIn(dir, "t"), std::chrono::milliseconds(0)); }
    ::umask(was);
    struct stat st{};
    ASSERT_EQ(::stat((dir / ".t.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
  }
}

// The temporary files of outputs that killed runs left are removed by the next run in their folder: only
// the program's own (by their pattern), never a link, nor one a live writer holds.
TEST(CommitNames, TemporaryFilesOfKilledRunsAreRemoved) {
  ResultFolder folder;
  TempDir elsewhere;
  WriteFile(elsewhere / "kept", "kept\n");
  WriteFile(folder / ".c.csv.AbC123.csv", "left by a killed run\n");
  WriteFile(folder / ".r.json.q1W2e3.json", "left by a killed run\n");
  WriteFile(folder / ".r.json.HELD01.json", "being written\n");
  fs::create_symlink(elsewhere / "kept", folder / ".c.csv.Link01.csv");
  for (const char* own : {".notes.backup", ".a.tar.backup.gz", ".c.csv.toolong1.csv", ".csv.AbC123.csv"})
    WriteFile(folder / own, "the user's own\n");
  // A live writer's file: locked by a process that lives through the run.
  const int held = ::open((folder / ".r.json.HELD01.json").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::pause();
    std::_Exit(0);
  }
  ::close(held);

  const Exit e = RunIn(folder.dir.path(), Fit({"--seed", "1", "ref1.dat"}));
  EXPECT_EQ(e.code, 0) << e.err;
  const auto after = folder.Files();
  EXPECT_EQ(after.count(".c.csv.AbC123.csv"), 0u);
  EXPECT_EQ(after.count(".r.json.q1W2e3.json"), 0u);
  for (const char* stays : {".r.json.HELD01.json", ".c.csv.Link01.csv", ".notes.backup", ".a.tar.backup.gz",
                            ".c.csv.toolong1.csv", ".csv.AbC123.csv"})
    EXPECT_EQ(after.count(stays), 1u) << stays;
  EXPECT_EQ(ReadFile(elsewhere / "kept"), "kept\n");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

// orvalen-dump (and its tables) meets an unfinished commit: it finishes it before reading, or says that
// the files may mix two runs.
TEST(CommitNames, AReaderFinishesAnUnfinishedCommitOrSaysSo) {
  for (const bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "a list it may not carry out" : "a commit stopped after two renames");
    ResultFolder folder;
    RecordingSink sink;
    const RunRequest newer = RequestFor(folder.files, 5, 7);
    ASSERT_EQ(RunSequence(newer, DefaultSettings(), sink).outcome, RunOutcome::Finished);
    const auto newFiles = folder.Files();
    ASSERT_EQ(RunSequence(RequestFor(folder.files, 1), DefaultSettings(), sink).outcome, RunOutcome::Finished);
    if (foreign) {
      fs::create_directory(folder / ".ref1.staging");
      WriteFile(folder / ".ref1.staging/commit", "E ref1.dat\nend\n");
    } else {
      ASSERT_NE(RunStoppedInChild(newer, StopAfterRenames<2>), -1);
    }
    const auto before = folder.Files();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"ref1.M5"}, {"--csv", "ref1.M5"}}) {
      std::vector<std::string> command = args;
      command.insert(command.begin(), ORVALEN_DUMP_BINARY);
      const Exit e = RunIn(folder.dir.path(), command);
      EXPECT_EQ(e.code, 0) << e.err;
      if (foreign) {
        EXPECT_NE(e.err.find("orvalen-dump: warning: the results of ref1 may mix two runs: an unfinished commit lies "
                             "in .ref1.staging"),
                  std::string::npos)
            << e.err;
        EXPECT_EQ(folder.Files(), before);
      } else {
        EXPECT_EQ(e.err, "");
        EXPECT_EQ(folder.Files(), newFiles);
      }
    }
  }
}

}  // namespace
}  // namespace orvalen::testing
