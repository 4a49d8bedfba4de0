/*
 * Reads a run's binary files into records and throws a FileError that starts with the path when
 * one does not fit. Files of extended values are fetched by ReadRecordBytes and decoded by
 * ReadExtendedFile; their length is then checked, against record 0 or, for the summary, a fixed
 * number, before the records are indexed. Rankings are 16-bit words without a count and are
 * checked as a permutation instead. ReadRunResults calls the readers in turn, with LayoutOfMethod
 * telling where a method's fields lie, and the first failure ends the whole reading.
 */
#include "results/ResultFiles.h"

#include <cmath>
#include <cstdint>

#include "grid/FileNames.h"
#include "grid/model/Ranking.h"
#include "platform/FileError.h"
#include "platform/RecordFile.h"

namespace orvalen {

const char* const kRangeFields[4] = {"n-low", "n-high", "K-low", "K-high"};
const char* const kRangeKeys[4] = {"nLow", "nHigh", "KLow", "KHigh"};
const char* const kBootstrapQuantities[3] = {"n", "K", "R2"};

// The method must be 1 to 4, as it indexes the table directly. The table is built once, so the
// reference stays valid for the rest of the program.
const CandidateLayout& LayoutOfMethod(int method) {
  // The two numbers are zero-based places in the field list, errorField before kField: for Method
  // 1, 4 is "ECM" and 2 is "K". A change to a field list must keep them and the keys in step.
  static const CandidateLayout kLayouts[4] = {
      {1, "m1", {"n", "K-inf", "K", "K-sup", "ECM", "a", "R2", "u"},
       {"n", "KInf", "K", "KSup", "ECM", "a", "R2", "u"}, 4, 2, true},
      {2, "m2", {"n", "K-inf", "K", "K-sup", "ECM", "u"}, {"n", "KInf", "K", "KSup", "ECM", "u"}, 4, 2, false},
      {3, "m3", {"n", "K", "EAM", "u"}, {"n", "K", "EAM", "u"}, 2, 1, false},
      {4, "m4", {"n", "K-inf", "K", "K-sup", "ECM", "R2", "u"}, {"n", "KInf", "K", "KSup", "ECM", "R2", "u"}, 4,
       2, true},
  };
  return kLayouts[method - 1];
}

std::optional<uint16_t> CandidateLayout::Field(std::string_view name) const {
  for (size_t f = 0; f < fields.size(); ++f)
    if (name == fields[f]) return static_cast<uint16_t>(f);
  return std::nullopt;
}

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) { throw FileError(path + ": " + why); }

// The whole file as bytes; the length must be a whole number of records.
std::string ReadRecordBytes(const std::string& path, size_t recordSize) {
  std::string bytes;
  int openError = 0;
  WholeFile read;
  // An error from the read itself is thrown again through Refuse, so that its message also starts
  // with the path.
  try {
    read = ReadWholeFile(path, bytes, SIZE_MAX, openError);
  } catch (const FileError& error) {
    Refuse(path, error.what());
  }
  if (read == WholeFile::CannotOpen) Refuse(path, DescribeErrno(openError));
  if (read != WholeFile::Read) Refuse(path, "not a regular file");
  // An empty file passes, 0 being a multiple of any record size; what it means is left to the
  // caller.
  if (bytes.size() % recordSize != 0)
    Refuse(path, std::to_string(bytes.size()) + " bytes are not a whole number of " +
                     std::to_string(recordSize) + "-byte records");
  return bytes;
}

Values ReadExtendedFile(const std::string& path) {
  const std::string bytes = ReadRecordBytes(path, kExtendedRecordSize);
  Values records(bytes.size() / kExtendedRecordSize);
  for (size_t i = 0; i < records.size(); ++i)
    records[i] = DecodeExtended(reinterpret_cast<const unsigned char*>(bytes.data()) + i * kExtendedRecordSize);
  return records;
}

// Record 0 of a file is a count; it must be a whole number within [0, largest].
size_t CountInRecord0(const std::string& path, const Values& records, Extended largest, const char* what) {
  if (records.empty()) Refuse(path, "the file is empty");
  const Extended c = records[0];
  // Written as a negated "in range" so that a NaN, for which every comparison is false, is refused
  // too. The check comes before the cast, which is undefined for values that size_t cannot hold.
  if (!(c >= 0.0L && c <= largest && c == std::truncl(c)))
    Refuse(path, std::string("record 0 does not hold a count of ") + what);
  return static_cast<size_t>(c);
}

// The count is passed only for the message; the caller works out the expected number of records
// from it.
void ExpectRecords(const std::string& path, const Values& records, size_t expected, size_t count,
                   const char* what) {
  if (records.size() != expected)
    Refuse(path, "record 0 announces " + std::to_string(count) + " " + what + ", so " +
                     std::to_string(expected) + " records, but the file holds " + std::to_string(records.size()));
}

}  // namespace

DataCopy ReadDataCopyFile(const std::string& path) {
  const Values records = ReadExtendedFile(path);
  // Here record 0 holds the index of the last pair, not the number of pairs: 9 means 10 pairs, so
  // 2 · 10 + 1 = 21 records. A data copy therefore has at least one pair and at most 201.
  const size_t last = CountInRecord0(path, records, 200.0L, "pairs");
  ExpectRecords(path, records, 2 * (last + 1) + 1, last + 1, "pairs");
  DataCopy copy;
  for (size_t i = 0; i <= last; ++i) {
    copy.nu.push_back(records[1 + 2 * i]);
    copy.nuOverL.push_back(records[2 + 2 * i]);
  }
  return copy;
}

CandidateFile ReadCandidateFile(const std::string& path, const CandidateLayout& layout) {
  const Values records = ReadExtendedFile(path);
  const size_t count = CountInRecord0(path, records, 65535.0L, "candidates");
  const size_t stride = layout.Stride();
  // One count, the groups, then the trailer if the method has one: 3 candidates of Method 1 take 1
  // + 8 · 3 + 4 = 29 records.
  ExpectRecords(path, records, 1 + stride * count + (layout.hasRanges ? 4 : 0), count, "candidates");
  CandidateFile file;
  // Group j starts just after the count and the j groups before it: with a stride of 8, candidate
  // 1 is records 9 to 16.
  for (size_t j = 0; j < count; ++j)
    file.candidates.emplace_back(records.begin() + static_cast<std::ptrdiff_t>(1 + stride * j),
                                 records.begin() + static_cast<std::ptrdiff_t>(1 + stride * (j + 1)));
  if (layout.hasRanges) {
    std::array<Extended, 4> ranges{};
    for (size_t k = 0; k < 4; ++k) ranges[k] = records[1 + stride * count + k];
    file.ranges = ranges;
  }
  return file;
}

std::vector<uint16_t> ReadRankingFile(const std::string& path, std::optional<size_t> expected) {
  const std::string bytes = ReadRecordBytes(path, 2);
  const size_t count = bytes.size() / 2;
  if (expected && count != *expected)
    Refuse(path, "the ranking holds " + std::to_string(count) + " candidates, the result file " +
                     std::to_string(*expected));
  // A 16-bit word can number 65536 candidates, 0 to 65535; a longer file could not name each one
  // once.
  if (count > 65536) Refuse(path, "the ranking holds more than 65536 candidates");
  std::vector<uint16_t> ranking(count);
  std::vector<bool> seen(count, false);
  for (size_t r = 0; r < count; ++r) {
    // The low byte comes first: the bytes 1, 2 give 1 + 2 · 256 = 513. The casts to unsigned char
    // keep a byte above 127 from being sign-extended.
    const uint16_t j = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * r]) |
                                             (static_cast<unsigned char>(bytes[2 * r + 1]) << 8));
    // As many words as candidates, each in range and none repeated, can only be a complete order,
    // so a ranking entry can index the candidates directly.
    if (j >= count || seen[j]) Refuse(path, "the ranking is not an order of the candidates");
    seen[j] = true;
    ranking[r] = j;
  }
  return ranking;
}

std::vector<ReplicateResult> ReadReplicateFile(const std::string& path) {
  const Values records = ReadExtendedFile(path);
  const size_t count = CountInRecord0(path, records, 65535.0L, "replicates");
  ExpectRecords(path, records, 1 + 3 * count, count, "replicates");
  std::vector<ReplicateResult> replicates(count);
  for (size_t r = 0; r < count; ++r)
    replicates[r] = ReplicateResult{records[1 + 3 * r], records[2 + 3 * r], records[3 + 3 * r]};
  return replicates;
}

BootstrapSummary ReadSummaryFile(const std::string& path) {
  const Values records = ReadExtendedFile(path);
  // One count, three groups of three (means, standard errors, z-scores) and three pairs of limits:
  // 1 + 9 + 6 = 16.
  if (records.size() != 16) Refuse(path, "the summary holds " + std::to_string(records.size()) + " records, not 16");
  BootstrapSummary s{};
  s.replicates = records[0];
  for (size_t j = 0; j < 3; ++j) {
    s.mean[j] = records[1 + j];
    s.standardError[j] = records[4 + j];
    s.zScore[j] = records[7 + j];
    // Unlike the groups above, the limits are stored as low and high side by side: for K (j = 1)
    // they are records 12 and 13.
    s.low[j] = records[10 + 2 * j];
    s.high[j] = records[11 + 2 * j];
  }
  return s;
}

RunResults ReadRunResults(const RunFiles& files, const std::array<bool, 5>& selected,
                          const std::array<bool, 5>& succeeded) {
  RunResults results;
  // Not being selected is tested first, so a method that was not asked for is NotRun whatever its
  // success flag says.
  for (size_t k = 0; k < 5; ++k)
    results.status[k] = !selected[k]    ? MethodStatus::NotRun
                        : succeeded[k] ? MethodStatus::Succeeded
                                       : MethodStatus::Failed;
  // The data copy is read whichever methods succeeded, so a run without a readable one gives no
  // results at all.
  results.converted = ReadDataCopyFile(files.Path(kDataCopyExtension));
  for (int method = 1; method <= 4; ++method) {
    if (results.status[static_cast<size_t>(method - 1)] != MethodStatus::Succeeded) continue;
    const CandidateLayout& layout = LayoutOfMethod(method);
    CandidateMethodResults m;
    m.file = ReadCandidateFile(files.Path(ResultExtension(layout.tag)), layout);
    // The candidate file is read first because its count is what the ranking's length is held to.
    m.ranking = ReadRankingFile(files.Path(RankingExtension(layout.tag)), m.file.candidates.size());
    results.candidates[static_cast<size_t>(method - 1)] = std::move(m);
  }
  if (results.status[4] == MethodStatus::Succeeded) {
    BootstrapResults b;
    b.replicates = ReadReplicateFile(files.Path(kReplicateExtension));
    b.summary = ReadSummaryFile(files.Path(kBootstrapSummaryExtension));
    // Each file can be sound in itself and still belong to another bootstrap; comparing the counts
    // catches a mismatch in number.
    if (b.summary.replicates != static_cast<Extended>(b.replicates.size()))
      Refuse(files.Path(kBootstrapSummaryExtension), "the summary counts other replicates than " + files.Path(kReplicateExtension));
    results.bootstrap = std::move(b);
  }
  return results;
}

}  // namespace orvalen
