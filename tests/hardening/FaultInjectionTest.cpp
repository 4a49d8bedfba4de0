// Faults a user can meet whoever runs the program, root included: a report or result file that cannot be
// written (a folder in its place) or is a link to a full device, a bad data file, and a data copy or result
// file that disagrees with its record 0. Every case runs the real code on real files in a fresh folder.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "service/RunSequence.h"
#include "grid/data/DataSetup.h"
#include "grid/methods/Bootstrap.h"
#include "grid/methods/Methods.h"
#include "platform/FileError.h"
#include "platform/RecordFile.h"
#include "support/TestSupport.h"

namespace orvalen::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeed = 12345;
const char* const kFullDevice = "/dev/full";

enum class Fault { Folder, FullDevice };

// What a folder holds: the bytes of each file, and a marker for each folder or link.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      out[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      out[name] = "folder";
    } else {
      out[name] = ReadFile(entry.path().string());
    }
  }
  return out;
}

// Puts the fault where the file was: a folder of the same name, or a link to the full device.
void PlantFault(const std::string& path, Fault fault) {
  fs::remove(path);
  if (fault == Fault::Folder) {
    fs::create_directory(path);
  } else {
    fs::create_symlink(kFullDevice, path);
  }
}

// A folder holding a copy of the reference titration (15 pairs, all five methods succeed on it).
struct RunFolder {
  TempDir dir;
  RunFiles files = FilesIn(dir, "ref1");
  RunFolder() { WriteFile(files.Path(".dat"), ReadFile(std::string(ORVALEN_REFERENCE_DIR) + "/ref1.dat")); }
  RunReport Run(RecordingSink& sink) const {
    RunRequest request;
    request.files = files;
    request.seed = kSeed;
    return RunSequence(request, DefaultSettings(), sink);
  }
};

const char* const kResultExtensions[] = {".OUT", ".DXY", ".M1", ".M1I", ".M2", ".M2I",
                                         ".M3",  ".M3I", ".M4", ".M4I", ".M5", ".M5b"};

// An earlier run left every file; the second run meets a folder where one of them was. It is refused with
// "File access denied" where the run would create that file and commits nothing: every earlier file stays
// as it was. A link to a full device at a result name is replaced, not written through: that run finishes
// and leaves the files of the earlier run (the same settings) with a plain file where the link was.
TEST(UnwritableFile, AFolderAbandonsTheRunAndALinkIsReplaced) {
  if (!fs::exists(kFullDevice)) GTEST_SKIP() << "no full device on this system";
  for (const char* extension : kResultExtensions) {
    for (const Fault fault : {Fault::Folder, Fault::FullDevice}) {
      SCOPED_TRACE(std::string(extension) + (fault == Fault::Folder ? " is a folder" : " is a link to a full device"));
      RunFolder folder;
      RecordingSink cleanSink;
      ASSERT_EQ(folder.Run(cleanSink).outcome, RunOutcome::Finished);
      const auto clean = Snapshot(folder.dir);
      const std::string faulty = "ref1" + std::string(extension);
      ASSERT_EQ(clean.count(faulty), 1u);
      PlantFault(folder.files.Path(extension), fault);
      const auto before = Snapshot(folder.dir);

      RecordingSink sink;
      const RunOutcome outcome = folder.Run(sink).outcome;
      if (fault == Fault::Folder) {
        EXPECT_EQ(outcome, RunOutcome::Abandoned);
        EXPECT_EQ(sink.messages, std::vector<std::string>{"File access denied"});
        EXPECT_EQ(Snapshot(folder.dir), before);
      } else {
        EXPECT_EQ(outcome, RunOutcome::Finished);
        EXPECT_EQ(Snapshot(folder.dir), clean);
      }
    }
  }
}

// A report that cannot take a method's section stops the section writer with the error, and the method's
// own files, which it only reads, stay as they were.
TEST(UnwritableFile, SectionWritersStopWithTheError) {
  if (!fs::exists(kFullDevice)) GTEST_SKIP() << "no full device on this system";
  RunFolder folder;
  const RunFiles& files = folder.files;
  const RunSettings settings = DefaultSettings();
  RecordingSink sink;
  ASSERT_EQ(folder.Run(sink).outcome, RunOutcome::Finished);
  const std::function<void()> writers[] = {
      [&] { WriteMethod1Section(files, settings); }, [&] { WriteMethod2Section(files, settings); },
      [&] { WriteMethod3Section(files, settings); }, [&] { WriteMethod4Section(files, settings); },
      [&] { WriteMethod5Section(files, settings); },
  };
  for (const auto& [fault, message] :
       {std::pair{Fault::Folder, "File access denied"}, std::pair{Fault::FullDevice, "Disk full"}}) {
    PlantFault(files.Path(".OUT"), fault);
    const auto before = Snapshot(folder.dir);
    for (size_t k = 0; k < std::size(writers); ++k) {
      SCOPED_TRACE(std::string(message) + ", section of method " + std::to_string(k + 1));
      try {
        writers[k]();
        ADD_FAILURE() << "no error";
      } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), message);
      }
      EXPECT_EQ(Snapshot(folder.dir), before);
    }
  }
}

// A bad data file stops the run before anything is written: every result of an earlier run stays.
TEST(BadDataFile, LeavesEveryEarlierResult) {
  const char* const kOverflow = kOverflowMessage;
  const char* const kDataError = kDataFileErrorMessage;
  struct Case {
    const char* what;
    const char* text;  // nullptr: a folder in the data file's place
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"a folder", nullptr, {kDataError}},
      {"empty", "", {kDataError}},
      {"no pairs", "4E-5\r\n0\r\n", {kOverflow, kDataError}},
      {"202 pairs", "4E-5\r\n202\r\n1E-6 2E-7\r\n", {kOverflow, kDataError}},
      {"ends early", "4E-5\r\n3\r\n1E-6 2E-7\r\n2E-6 5E-7\r\n", {kDataError}},
      {"a decimal comma", "4E-5\r\n2\r\n1,5E-6 2E-7\r\n2E-6 5E-7\r\n", {"Invalid numeric input"}},
      {"a count that is not whole", "4E-5\r\n2.5\r\n1E-6 2E-7\r\n2E-6 5E-7\r\n", {"Invalid numeric input"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFolder folder;
    RecordingSink cleanSink;
    ASSERT_EQ(folder.Run(cleanSink).outcome, RunOutcome::Finished);
    const std::string dat = folder.files.Path(".dat");
    if (c.text == nullptr) {
      PlantFault(dat, Fault::Folder);
    } else {
      WriteFile(dat, c.text);
    }
    const auto before = Snapshot(folder.dir);

    RecordingSink sink;
    const RunOutcome outcome = folder.Run(sink).outcome;
    EXPECT_TRUE(outcome == RunOutcome::SetupFailed || outcome == RunOutcome::Abandoned);
    EXPECT_EQ(sink.messages, c.messages);
    EXPECT_EQ(Snapshot(folder.dir), before);
  }
}

// The command-line front end passes the error on and fails, saying that the earlier results were kept; a
// link to a full device at the report's name is replaced and the run finishes.
TEST(UnwritableFile, CommandLineRunShowsTheErrorAndFails) {
  if (!fs::exists(kFullDevice)) GTEST_SKIP() << "no full device on this system";
  const std::pair<Fault, const char*> cases[] = {{Fault::Folder, "File access denied"},
                                                 {Fault::FullDevice, "Disk full"}};
  for (const auto& [fault, message] : cases) {
    SCOPED_TRACE(message);
    RunFolder folder;
    PlantFault(folder.files.Path(".OUT"), fault);
    const std::string command =
        std::string(ORVALEN_FIT_BINARY) + " --seed 1 '" + folder.files.Path(".dat") + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    if (fault == Fault::Folder) {
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_EQ(output, std::string(message) + "\norvalen-fit: " + kEarlierResultsKeptDetail + "\n");
      EXPECT_FALSE(FileExists(folder.files.Path(".DXY")));
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(output, std::string(kFinishedMessage) + "\n");
      EXPECT_FALSE(fs::is_symlink(folder.files.Path(".OUT")));
    }
  }
}

void ExpectReadBeyondEnd(const std::function<void()>& read) {
  try {
    read();
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "Read beyond end of file");
  }
}

void CutFile(const std::string& path, const std::string& content, size_t size) {
  WriteFile(path, content.substr(0, size));
}

// A data copy shorter than its record 0 says stops every method at its first read past the end.
TEST(TruncatedFile, DataCopyStopsEveryMethod) {
  RunFolder folder;
  const RunFiles& files = folder.files;
  const RunSettings settings = DefaultSettings();
  SetupFailure failure;
  ASSERT_FALSE(PrepareRun(files, 9, settings, failure));
  const std::string copy = ReadFile(files.Path(".DXY"));
  ASSERT_EQ(copy.size(), 310u);
  const std::function<void()> methods[] = {
      [&] { RunMethod1(files, 9, settings); },        [&] { RunMethod2(files, 9, settings); },
      [&] { RunMethod3(files, 9, settings); },        [&] { RunMethod4(files, 9, settings); },
      [&] { RunMethod5(files, 9, settings, kSeed); },
  };
  // Empty, within record 0, record 0 alone, within a pair, one record short, one byte short.
  for (size_t size : {size_t{0}, size_t{5}, size_t{10}, size_t{155}, copy.size() - 10, copy.size() - 1}) {
    for (size_t k = 0; k < std::size(methods); ++k) {
      SCOPED_TRACE("data copy of " + std::to_string(size) + " bytes, method " + std::to_string(k + 1));
      CutFile(files.Path(".DXY"), copy, size);
      ExpectReadBeyondEnd(methods[k]);
    }
  }
}

// A data copy whose record 0 says more than 201 points (last index 250, with all 251 pairs present) is
// not one that set-up writes: every method stops with the overflow message, and none crashes. Each method
// runs in a child process, so a crash fails this test alone.
TEST(OversizedDataCopy, EveryMethodStopsWithTheOverflowMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunFolder folder;
  const RunFiles& files = folder.files;
  const RunSettings settings = DefaultSettings();
  {
    RecordFile copy(files.Path(".DXY"), kExtendedRecordSize);
    copy.Rewrite();
    copy.WriteExtended(250.0L);
    for (int i = 0; i <= 250; ++i) {
      copy.WriteExtended(0.01L + 0.001L * i);  // ν
      copy.WriteExtended(1000.0L - i);         // ν/L
    }
    copy.Close();
  }
  const std::function<bool()> methods[] = {
      [&] { return RunMethod1(files, 9, settings); },
      [&] { return RunMethod2(files, 9, settings); },
      [&] { return RunMethod3(files, 9, settings); },
      [&] { return RunMethod4(files, 9, settings); },
      [&] { return RunMethod5(files, 9, settings, kSeed, nullptr, 1); },
  };
  for (size_t k = 0; k < std::size(methods); ++k) {
    SCOPED_TRACE("method " + std::to_string(k + 1));
    // The child exits with 0 only when the method stopped with the overflow message.
    EXPECT_EXIT(
        {
          try {
            methods[k]();
          } catch (const FileError& error) {
            std::_Exit(std::string(error.what()) == kOverflowMessage ? 0 : 2);
          }
          std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A result or ranking file shorter than its record 0 says stops the step that reads it.
TEST(TruncatedFile, ResultFilesStopTheirReaders) {
  RunFolder folder;
  const RunFiles& files = folder.files;
  const RunSettings settings = DefaultSettings();
  RecordingSink sink;
  ASSERT_EQ(folder.Run(sink).outcome, RunOutcome::Finished);
  struct Reader {
    const char* extension;
    size_t recordSize;
    bool readsAll;  // Methods 2 and 3 show their ten best candidates only
    std::function<void()> read;
  };
  const Reader readers[] = {
      {".M1", 10, true, [&] { WriteMethod1Section(files, settings); }},
      {".M1I", 2, true, [&] { WriteMethod1Section(files, settings); }},
      {".M2", 10, false, [&] { WriteMethod2Section(files, settings); }},
      {".M2I", 2, false, [&] { WriteMethod2Section(files, settings); }},
      {".M3", 10, false, [&] { WriteMethod3Section(files, settings); }},
      {".M3I", 2, false, [&] { WriteMethod3Section(files, settings); }},
      {".M4", 10, true, [&] { WriteMethod4Section(files, settings); }},
      {".M4I", 2, true, [&] { WriteMethod4Section(files, settings); }},
      {".M5b", 10, true, [&] { SummariseBootstrap(files, settings); }},
      {".M5", 10, true, [&] { WriteMethod5Section(files, settings); }},
  };
  for (const Reader& r : readers) {
    const std::string path = files.Path(r.extension);
    const std::string whole = ReadFile(path);
    ASSERT_GE(whole.size(), 2 * r.recordSize) << r.extension;
    // The first record cut in half, the second cut in half, and one record short.
    std::vector<size_t> sizes = {r.recordSize / 2, r.recordSize + r.recordSize / 2};
    if (r.readsAll) sizes.push_back(whole.size() - r.recordSize);
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(r.extension) + " of " + std::to_string(size) + " bytes");
      CutFile(path, whole, size);
      ExpectReadBeyondEnd(r.read);
    }
    WriteFile(path, whole);
  }
}

}  // namespace
}  // namespace orvalen::testing
