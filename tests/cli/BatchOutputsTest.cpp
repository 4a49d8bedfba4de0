// orvalen-fit's outputs beside the runs: their paths checked before any run, standard output checked and
// shared by one output, and an interrupted batch that keeps its finished runs.
#include <fcntl.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "RunFit.h"
#include "support/ExampleRun.h"

// Runs the built command-line programs in a fresh temporary folder and checks exit status, both
// output streams and the files left behind. Tests that can wait for the program use RunFit or
// RunProgram, whose arguments go through a shell, so redirections and quotes work in them. The
// interruption test needs the process id while the batch is still running, so StartFit spawns the
// program directly, with environ as its environment, and sends its messages to a file. Each test
// writes its own data files first and shares nothing with the others.
extern char** environ;

namespace orvalen::testing {
namespace {

// Counts line ends, not lines: a last line without its line end is left out, so "a\nb" gives 1.
// The interruption test leans on this, since a line still being written does not count as a
// finished one.
size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(BatchOutputs, EveryOutputPathIsCheckedBeforeAnyRun) {
  struct Case {
    const char* arguments;
    const char* said;  // the first line on standard error
  };
  // Paths are relative to the case's own folder, where a.dat is a file, out a folder and nodir
  // does not exist. The names .a.staging and .a.lock go with the data file a.dat, so another data
  // file name here would need other names in those two cases.
  const Case kCases[] = {
      {"--summary nodir/s.csv a.dat", "orvalen-fit: --summary: the folder nodir does not exist"},
      {"--json-lines nodir/l.jsonl a.dat", "orvalen-fit: --json-lines: the folder nodir does not exist"},
      {"--json nodir/a.json a.dat", "orvalen-fit: --json: the folder nodir does not exist"},
      {"--plot nodir/f.png a.dat", "orvalen-fit: --plot: the folder nodir does not exist"},
      {"--curves a.dat/c.csv a.dat", "orvalen-fit: --curves: a.dat is not a folder"},
      {"--results out a.dat", "orvalen-fit: --results: out is a folder, not a file"},
      {"--output-dir nodir a.dat", "orvalen-fit: --output-dir: the folder nodir does not exist"},
      {"--output-dir a.dat a.dat", "orvalen-fit: --output-dir: a.dat is not a folder"},
      {"--summary .a.staging a.dat", "orvalen-fit: --summary .a.staging is the staging folder .a.staging"},
      {"--summary .a.lock a.dat", "orvalen-fit: --summary .a.lock is the lock file .a.lock"},
      {"--replicates a.dat a.dat", "orvalen-fit: --replicates a.dat is the data file a.dat"},
      {"--summary - --results - a.dat",
       "orvalen-fit: --summary and --results "
       "cannot both write to standard output"},
      {"--json - --curves - a.dat", "orvalen-fit: --json and --curves cannot both write to standard output"},
  };
  // A new folder for each case, so that a file left by one case cannot decide the next.
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.dat", ExampleText());
    std::filesystem::create_directories(dir / "out");
    const Result r = RunFit(dir, c.arguments);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_EQ(r.out, "") << c.arguments;
    // Only the first line is compared. Without any line end find gives npos, and substr then takes
    // the whole text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.said) << c.arguments;
    // The report a.OUT is what a run would leave, so its absence shows that the refusal came
    // before the run.
    EXPECT_FALSE(FileExists(dir / "a.OUT")) << c.arguments;
  }
  // Leaves the test as passed, so a check added below this line would not run for the superuser.
  if (::geteuid() == 0) return;  // the superuser writes any folder
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  std::filesystem::create_directories(dir / "ro");
  ::chmod((dir / "ro").c_str(), 0555);
  // Mode 0555 lets the folder be listed and entered but not written, so the refusal comes from the
  // permission and not from a missing folder. The checks after it are EXPECT, not ASSERT, so the
  // mode is put back even when one fails.
  const Result r = RunFit(dir, "--summary ro/s.csv a.dat");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "orvalen-fit: --summary: the folder ro cannot be written");
  ::chmod((dir / "ro").c_str(), 0755);
}

TEST(BatchOutputs, AWriteToStandardOutputThatFailsIsAnError) {
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  // Makes a.M1, which the dump cases below read. It is an ASSERT because without that file those
  // cases would fail for another reason than standard output.
  ASSERT_EQ(RunFit(dir, "--seed 1 -m 1 a.dat").status, 0);
  struct Case {
    const char* program;
    const char* arguments;
  };
  const Case kCases[] = {
      {ORVALEN_FIT_BINARY, "--help"},
      {ORVALEN_FIT_BINARY, "--version"},
      {ORVALEN_FIT_BINARY, "-m none a.dat"},  // the messages
      {ORVALEN_FIT_BINARY, "-m 1 --json - a.dat"},
      {ORVALEN_FIT_BINARY, "-m 1 --summary - a.dat"},
      {ORVALEN_FIT_BINARY, "-m 1 --json-lines - a.dat"},
      {ORVALEN_DUMP_BINARY, "--csv a.M1"},
      {ORVALEN_DUMP_BINARY, "a.M1"},
      {ORVALEN_DUMP_BINARY, "--help"},
      {ORVALEN_IMPORT_BINARY, "--version"},
  };
  for (const Case& c : kCases) {
    // On Linux each write to /dev/full fails as if the disk were full, while opening it succeeds.
    // The programs can therefore notice the failure only when they write or flush.
    const Result r = RunProgram(c.program, dir, std::string(c.arguments) + " >/dev/full");
    EXPECT_EQ(r.status, 1) << c.program << " " << c.arguments;
    const std::string program = std::filesystem::path(c.program).filename().string();
    const std::string said = program + ": standard output cannot be written\n";
    // Compares the end of standard error, as other messages may come before it. The min keeps the
    // unsigned subtraction from wrapping: with 10 characters in err and 50 in said, the start is
    // 10 - 10 = 0 and the texts simply differ.
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), said.size())), said) << c.arguments << ": " << r.err;
    // The first and the last match are the same one when the message is there once. Both are npos
    // when it is missing, so this check needs the one above.
    EXPECT_EQ(r.err.find(said), r.err.rfind(said)) << c.arguments << ": said once: " << r.err;
  }
}

TEST(BatchOutputs, ATableOnStandardOutputSendsTheMessagesToStandardError) {
  TempDir dir;
  WriteFile(dir / "a.dat", ExampleText());
  WriteFile(dir / "b.dat", ExampleText());
  const Result r = RunFit(dir, "-q --seed 1 -m 1 --summary - a.dat b.dat");
  EXPECT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 can match only there, so this asks whether the output
  // starts with the header and no message comes before it.
  EXPECT_EQ(r.out.rfind("data file,outcome,", 0), 0u) << r.out;
  // The header and one row for each of the two data files.
  EXPECT_EQ(LineCount(r.out), 3u);
  EXPECT_EQ(r.err, "a.dat: Calculations are finished\nb.dat: Calculations are finished\n");
  // A device is no file of a folder: /dev/null takes a table whoever may write /dev.
  EXPECT_EQ(RunFit(dir, "-q -m none --summary /dev/null a.dat").status, 0);
}

TEST(BatchOutputs, DataFilesFromAList) {
  struct Case {
    // A std::string and not a const char*, because one of the lists holds NUL bytes.
    std::string list;
    const char* arguments;
  };
  // The NUL-separated list needs its length given, or the string would end at the first NUL:
  // "a.dat" and its NUL are 6 bytes, "sub dir/b.dat" and its NUL are 14, together 20.
  const Case kCases[] = {
      {"a.dat\nsub dir/b.dat\n", "--files-from list"},
      {"a.dat\r\n\r\nsub dir/b.dat", "--files-from list"},  // CR LF, an empty line, no last line end
      {std::string("a.dat\0sub dir/b.dat\0", 20), "-0 --files-from list"},
      {"a.dat\nsub dir/b.dat\n", "--files-from - <list"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.dat", ExampleText());
    std::filesystem::create_directories(dir / "sub dir");
    WriteFile(dir / "sub dir/b.dat", ExampleText());
    WriteFile(dir / "list", c.list);
    const Result r = RunFit(dir, std::string("-q -m none ") + c.arguments);
    EXPECT_EQ(r.status, 0) << c.arguments << r.err;
    // One expected text for every form of the list. The blank in "sub dir" shows that names are
    // split at line ends or NULs and not at blanks.
    EXPECT_EQ(r.out,
              "a.dat: Calculations are finished\nsub dir/b.dat: "
              "Calculations are finished\n")
        << c.arguments;
  }
  TempDir dir;
  const Result r = RunFit(dir, "--files-from missing");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "orvalen-fit: --files-from: missing: File not found");
}

// A file name that is not UTF-8 reads alike in the messages, the tables and the JSON, and as its bytes
// in the report.
TEST(BatchOutputs, ANameThatIsNotUtf8IsShownOneWayEverywhere) {
  TempDir dir;
  WriteFile(dir / "caf\xE9.dat", ExampleText());
  WriteFile(dir / "b.dat", ExampleText());
  // The byte E9 would start a longer sequence in UTF-8, and the dot after it cannot continue one.
  // The single quotes let the shell hand the byte on unchanged.
  const Result r =
      RunFit(dir, "-q -m 1 --seed 1 --results r.csv --json j.json --json-lines l.jsonl 'caf\xE9.dat' b.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  // The doubled backslash makes this plain ASCII text: a backslash, an x and two hex digits in
  // place of the one byte.
  const std::string shown = "caf\\xE9.dat";
  EXPECT_EQ(r.out, shown + ": Calculations are finished\nb.dat: Calculations are finished\n");
  const std::string results = ReadFile(dir / "r.csv");
  EXPECT_NE(results.find("\n" + shown + ",1,"), std::string::npos) << results;
  rapidjson::Document doc;
  doc.Parse(ReadFile(dir / "j.json").c_str());
  ASSERT_FALSE(doc.HasParseError());
  // Compared after parsing, so the backslash that JSON has to escape in the file is a single one
  // again here.
  EXPECT_EQ(doc["runs"][0]["dataFile"].GetString(), shown);
  const std::string lines = ReadFile(dir / "l.jsonl");
  // Each JSON line is a document of its own, so only the text up to the first line end is parsed.
  doc.Parse(lines.substr(0, lines.find('\n')).c_str());
  ASSERT_FALSE(doc.HasParseError());
  EXPECT_EQ(doc["run"]["dataFile"].GetString(), shown);
  // The report keeps the raw byte and shows the extension in capitals.
  EXPECT_NE(ReadFile(dir / "caf\xE9.OUT").find("caf\xE9.DAT"), std::string::npos);
}

// Starts orvalen-fit in `dir` and returns its process.
pid_t StartFit(const TempDir& dir, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = ORVALEN_FIT_BINARY;
  argv.push_back(program.data());
  // argv needs writable pointers, and the caller's strings are const. The copies are complete
  // before their addresses are taken and must live until posix_spawn returns.
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Standard error goes to a file, which the test can read after the process has ended; a pipe
  // would need a reader while the batch runs.
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // There is no shell in between, so the pid is that of orvalen-fit itself and a signal sent to it
  // reaches the program.
  posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ctrl-C in the middle of a batch: the JSON Lines have grown a line per finished run while it ran, and after
// it every finished run is in the lines and in the table, whole, and nothing of the others.
TEST(BatchOutputs, AnInterruptedBatchKeepsItsFinishedRuns) {
  const std::pair<int, const char*> kCases[] = {{SIGINT, "1"}, {SIGTERM, "3"}};  // the signal, the jobs at once
  for (const auto& [signalNumber, jobs] : kCases) {
    TempDir dir;
    std::vector<std::string> arguments = {
        "-q",   "-j",           jobs,      "--seed",    "1",     "-m",     "5",     "--replications",
        "4000", "--json-lines", "l.jsonl", "--summary", "s.csv", "--json", "j.json"};
    constexpr int kFiles = 40;
    // The files are added in the order f0 to f39, so the index in a JSON line is also the number
    // in the file name. The checks below rely on that.
    for (int i = 0; i < kFiles; ++i) {
      WriteFile(dir / ("f" + std::to_string(i) + ".dat"), ExampleText());
      arguments.push_back("f" + std::to_string(i) + ".dat");
    }
    // The earlier JSON Lines file counts as one line, so the wait for two lines cannot be met by
    // old content. If either text survived, the parsing or the line counts below would fail.
    WriteFile(dir / "l.jsonl", "an earlier file\n");
    WriteFile(dir / "s.csv", "an earlier table\n");
    const pid_t pid = StartFit(dir, arguments);
    // Must stop the test before kill, for which a pid of -1 means every process the caller may
    // signal.
    ASSERT_GT(pid, 0);
    // The lines are there while the batch runs: wait for two.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The time limit keeps a stuck batch from hanging the test. After it the signal is still sent,
    // and the check for at least two kept lines reports the failure.
    while (LineCount(ReadFile(dir / "l.jsonl")) < 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, signalNumber);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The program must end by its own exit, after finishing its outputs; a process killed by the
    // signal would not count as exited.
    ASSERT_TRUE(WIFEXITED(status)) << jobs;
    // The shell's convention: 130 for SIGINT (2) and 143 for SIGTERM (15).
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
    const std::string lines = ReadFile(dir / "l.jsonl");
    const std::string table = ReadFile(dir / "s.csv");
    const size_t kept = LineCount(lines);
    EXPECT_GE(kept, 2u) << jobs;
    // Fewer than all files, or the batch had ended before the signal and nothing was interrupted.
    // The 4000 replications and 40 files are there to make it last.
    EXPECT_LT(kept, static_cast<size_t>(kFiles)) << jobs;
    // The table has a header, so 5 kept runs make 6 lines.
    EXPECT_EQ(LineCount(table), kept + 1) << table;
    rapidjson::Document all;
    all.Parse(ReadFile(dir / "j.json").c_str());
    ASSERT_FALSE(all.HasParseError()) << jobs;
    EXPECT_EQ(all["runs"].Size(), kept) << jobs;
    // Every line is a whole run that was committed, in input order; a file without a line has no results.
    std::istringstream in(lines);
    // Starts below 0 so that the first file's index passes. Indexes must rise strictly, which
    // rules out a run written twice, but gaps are allowed, as with several jobs a later file can
    // finish before an earlier one.
    int64_t previous = -1;
    size_t committed = 0;
    for (std::string line; std::getline(in, line);) {
      rapidjson::Document doc;
      doc.Parse(line.c_str());
      ASSERT_FALSE(doc.HasParseError()) << line;
      const int64_t index = doc["index"].GetInt64();
      EXPECT_GT(index, previous) << jobs;
      previous = index;
      EXPECT_STREQ(doc["run"]["outcome"].GetString(), "finished");
      // With -m 5 a finished run leaves a .M5 file.
      EXPECT_TRUE(FileExists(dir / ("f" + std::to_string(index) + ".M5"))) << index;
    }
    // The loop above shows that each line has its result file; this count shows the reverse, that
    // no result file lacks a line.
    for (int i = 0; i < kFiles; ++i) committed += FileExists(dir / ("f" + std::to_string(i) + ".M5")) ? 1 : 0;
    EXPECT_EQ(committed, kept) << jobs;
    EXPECT_NE(ReadFile(dir / "stderr.txt").find("interrupted; " + std::to_string(kept) + " of 40 runs"),
              std::string::npos)
        << ReadFile(dir / "stderr.txt");
  }
}

}  // namespace
}  // namespace orvalen::testing
