// Any bytes as a data file: set-up and Methods 1 to 4 must end in one of the run's outcomes, and every file
// they leave must be whole and agree with itself.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "FuzzTargets.h"
#include "service/RunSequence.h"
#include "grid/model/Model.h"
#include "platform/Extended.h"
#include "platform/RecordFile.h"

namespace orvalen::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr int16_t kUpperExtreme = 4;
constexpr uint16_t kUnitPartitions = 4;  // with the upper extreme 4: 13 candidates, n = 1, 1.25, ..., 4

// One folder for the whole fuzzing session, emptied after every input so that inputs stay independent.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "orvalen-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  // The error_code form keeps a failed removal from throwing out of a destructor, which would end
  // the process.
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  // The order is whatever the directory gives, so callers may rely on the number of names but not
  // on their positions.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      const std::string name = entry.path().filename().string();
      if (name.front() != '.' || !name.ends_with(".lock")) names.push_back(name);  // the lock stays
    }
    return names;
  }
  void Empty() const {
    for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
  }

 private:
  std::string path_;
};

// Reads until ReadExtended throws, which is how the end of the file shows. A partial record at the
// end would stop the loop in the same way, so callers also compare the file's size with the number
// of records they expect.
std::vector<Extended> Records(const std::string& path) {
  RecordFile file(path, kExtendedRecordSize);
  file.Reset();
  std::vector<Extended> records;
  for (;;) {
    try {
      records.push_back(file.ReadExtended());
    } catch (const std::exception&) {
      break;
    }
  }
  return records;
}

std::vector<uint16_t> Words(const std::string& path) {
  RecordFile file(path, 2);
  file.Reset();
  std::vector<uint16_t> words;
  for (;;) {
    try {
      words.push_back(file.ReadWord());
    } catch (const std::exception&) {
      break;
    }
  }
  return words;
}

uintmax_t SizeOf(const std::string& path) { return fs::file_size(path); }

// The layout of one method's result file: groups of `stride` fields, ranked by field `key`, then `trailer`
// records; fields n (0) and the used last index (stride − 1) are in every group.
struct Layout {
  const char* tag;
  unsigned stride;
  unsigned key;
  unsigned trailer;
  bool interval;               // fields 1 to 3 are K-inf, K and K-sup
  unsigned fewestPointsLess1;  // a fit needs at least this + 1 points
};
const Layout kLayouts[4] = {
    {"M1", 8, 4, 4, true, 3}, {"M2", 6, 4, 0, true, 2}, {"M3", 4, 2, 0, false, 2}, {"M4", 7, 4, 4, true, 3}};

void CheckResultFile(const RunFiles& files, const Layout& layout, uint8_t last, uint32_t candidates) {
  const std::string tag = layout.tag;
  const std::vector<Extended> r = Records(files.Path("." + tag));
  // A NaN fails here too, as it never equals its own floor. A count of 0 is refused: a method that
  // reports success must have kept at least one candidate.
  Require(!r.empty() && r[0] == std::floor(r[0]) && r[0] >= 1 && r[0] <= candidates, tag + ": bad count");
  const unsigned count = static_cast<unsigned>(r[0]);
  // The count record, the groups and the trailer: M1 with 2 candidates has 1 + 8 * 2 + 4 = 21
  // records. The indexing below relies on this size.
  const uintmax_t records = 1 + static_cast<uintmax_t>(layout.stride) * count + layout.trailer;
  Require(SizeOf(files.Path("." + tag)) == records * kExtendedRecordSize,
          tag + ": size disagrees with count");
  for (size_t i = 1; i < r.size(); ++i) Require(std::isfinite(r[i]), tag + ": a value is not finite");

  Extended previousN = 0.0L;
  for (unsigned j = 0; j < count; ++j) {
    const Extended* group = &r[1 + static_cast<size_t>(layout.stride) * j];
    // Strictly rising n also rules out the same candidate twice.
    Require(group[0] > previousN && group[0] >= 1.0L && group[0] <= kUpperExtreme, tag + ": n off the grid");
    previousN = group[0];
    // The last index counts from 0, so 3 means 4 points used. It can't pass `last`, the last index
    // in the data copy.
    const Extended used = group[layout.stride - 1];
    Require(used == std::floor(used) && used >= layout.fewestPointsLess1 && used <= last,
            tag + ": bad number of points used");
    // M3 has no interval: its field 2 is the error measure and its field 3 the points used, so
    // this comparison would mean nothing there.
    if (layout.interval)
      Require(group[1] <= group[2] && group[2] <= group[3], tag + ": K outside its interval");
    if (layout.trailer > 0) {
      // The trailer holds the lowest and highest n, then the lowest K-inf and highest K-sup. Only
      // containment is checked. Both layouts with a trailer also have intervals, so fields 1 and 3
      // are the ends of K.
      const Extended* t = &r[1 + static_cast<size_t>(layout.stride) * count];
      Require(t[0] <= group[0] && group[0] <= t[1], tag + ": n outside the range of n");
      Require(t[2] <= group[1] && group[3] <= t[3], tag + ": interval outside the range of K");
    }
  }

  const std::vector<uint16_t> ranking = Words(files.Path("." + tag + "I"));
  Require(SizeOf(files.Path("." + tag + "I")) == 2u * count, tag + "I: size disagrees with count");
  std::vector<bool> seen(count, false);
  Extended previousKey = -INFINITY;
  for (uint16_t j : ranking) {
    // With exactly `count` words in the file, being in range and unseen is enough to make them a
    // permutation: 2, 0, 1 passes for three candidates, 2, 0, 2 does not.
    Require(j < count && !seen[j], tag + "I: not a permutation of the candidates");
    seen[j] = true;
    // For M1 and candidate 2 this is record 1 + 8 * 2 + 4 = 21. Equal keys may follow each other
    // in either order.
    const Extended key = r[1 + static_cast<size_t>(layout.stride) * j + layout.key];
    Require(key >= previousKey, tag + "I: not in ascending order of the error measure");
    previousKey = key;
  }
}

}  // namespace

void FuzzRun(const uint8_t* data, size_t size) {
  static const Folder folder;
  const RunFiles files{folder.path() + "/", "f"};
  {
    TextWriter dat(files.Path(".dat"));
    dat.Create();
    dat.Write(std::string(reinterpret_cast<const char*>(data), size));
    dat.Close();
  }
  RunSettings settings = DefaultSettings();
  settings.UnitPartitions = kUnitPartitions;
  // Must agree with UnitPartitions: 4 partitions make a step of 0.25.
  settings.PartitionStep = 1.0L / kUnitPartitions;
  RunRequest request;
  request.files = files;
  request.upperExtreme = kUpperExtreme;
  request.methods = {true, true, true, true, false};

  struct Sink : MessageSink {
    std::vector<std::string> messages;
    void Show(const std::string& text, const std::string&) override { messages.push_back(text); }
  } sink;
  const RunReport report = RunSequence(request, settings, sink);

  const std::vector<std::string> names = folder.Names();
  switch (report.outcome) {
    case RunOutcome::SetupFailed:
    case RunOutcome::Abandoned: {
      // The whole list is compared, so an extra, missing or reordered message fails as well. An
      // overflow is announced before the data file error, never alone.
      const bool setupFailure =
          sink.messages == std::vector<std::string>{kDataFileErrorMessage} ||
          sink.messages == std::vector<std::string>{kOverflowMessage, kDataFileErrorMessage};
      const bool invalidNumber = sink.messages == std::vector<std::string>{"Invalid numeric input"};
      Require(report.outcome == RunOutcome::SetupFailed ? setupFailure : invalidNumber,
              "unexpected messages for a failed set-up: " + (sink.messages.empty() ? "" : sink.messages[0]));
      // The one name left is the data file written above; Names leaves out the lock.
      Require(names.size() == 1, "a failed set-up wrote files");
      break;
    }
    case RunOutcome::Finished: {
      std::vector<std::string> expected;
      // A run can finish although methods failed. If Methods 2 and 4 found nothing, the list is
      // their two messages in that order, then the closing one.
      for (int k = 0; k < 4; ++k)
        if (!report.succeeded[static_cast<size_t>(k)]) expected.push_back(kMethodFailureMessages[k]);
      expected.push_back(kFinishedMessage);
      Require(sink.messages == expected, "unexpected messages for a finished run");

      const std::vector<Extended> copy = Records(files.Path(".DXY"));
      Require(!copy.empty(), "no data copy");
      // Record 0 is the last point's index. Comparing the byte with it catches fractions and
      // values above 255. The size is record 0 plus two records a point: index 11 means 12 points
      // and 1 + 24 = 2 * 11 + 3 = 25 records.
      const uint8_t last = TruncToByte(copy[0]);
      Require(copy[0] == last && SizeOf(files.Path(".DXY")) == (2u * last + 3u) * kExtendedRecordSize,
              "the data copy disagrees with its record 0");

      const uint32_t candidates = CandidateGrid(settings, kUpperExtreme).Count();
      Require(fs::is_regular_file(files.Path(".OUT")), "no report");
      for (int k = 0; k < 4; ++k) {
        const Layout& layout = kLayouts[k];
        const bool exists = fs::exists(files.Path(std::string(".") + layout.tag));
        if (report.succeeded[static_cast<size_t>(k)]) {
          Require(exists, std::string(layout.tag) + ": missing after success");
          CheckResultFile(files, layout, last, candidates);
        } else {
          // A method without results may leave neither its result file nor its ranking.
          Require(!exists && !fs::exists(files.Path(std::string(".") + layout.tag + "I")),
                  std::string(layout.tag) + ": left behind by a method without results");
        }
      }
      break;
    }
    case RunOutcome::Refused:
      // The grid is fixed and valid whatever the input bytes are, so a refusal can't be blamed on
      // the data.
      Require(false, "a run on a valid grid was refused");
  }
  // Results kept for the next input would break its checks: a failed set-up expects a single file,
  // and a failed method expects none of its own.
  folder.Empty();
}

}  // namespace orvalen::fuzz
