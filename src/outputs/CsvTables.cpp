/*
 * Turns one binary result file of a run into a single CSV text. ResultFileCsv picks the converter
 * from the capitalised extension; the converter has the file read whole into records, writes a
 * header line and then adds one row per record. Numbers go through RecordNumber, and nothing is
 * kept between calls. A failure to read is left to the readers, while an unknown extension is
 * refused here.
 */
#include "outputs/CsvTables.h"

#include <cctype>

#include "platform/FileError.h"
#include "results/ValueText.h"

namespace orvalen {

namespace {

std::vector<std::string> Numbers(const Values& values) {
  std::vector<std::string> fields;
  for (Extended v : values) fields.push_back(RecordNumber(v));
  return fields;
}

// The first list is taken by value, so it can be extended without changing the caller's.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A field of a result file under the name the long tables give it: snake case, with the ranges of all
// kept candidates named as in --results ("K-low" of the trailer is K_range_low, not the K_low of a
// candidate's interval).
std::string TableName(const std::string& field) {
  static const std::pair<const char*, const char*> kRenamed[] = {
      {"n-low", "n_range_low"}, {"n-high", "n_range_high"}, {"K-low", "K_range_low"}, {"K-high", "K_range_high"}};
  for (const auto& [from, to] : kRenamed)
    if (field == from) return to;
  std::string name = field;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

std::string CandidateFileCsv(const std::string& path, int method) {
  // The method number selects the layout, which names the columns and also tells the reader how
  // the records are built.
  const CandidateLayout& layout = LayoutOfMethod(method);
  const CandidateFile file = ReadCandidateFile(path, layout);
  // The trailer describes the whole file; it is repeated on every row so that the table has one width.
  std::vector<std::string> head = {"candidate"};
  for (const char* field : layout.fields) head.push_back(TableName(field));
  std::vector<std::string> trailer;
  // Header names and trailer values are added under the same condition. Without ranges both stay
  // out and the rows keep the header's width.
  if (file.ranges) {
    for (const char* field : kRangeFields) head.push_back(TableName(field));
    trailer = Numbers(Values(file.ranges->begin(), file.ranges->end()));
  }
  std::string out = CsvRow(head);
  // Candidates are numbered from 0 here, while the ranks, pairs and replicates of the other tables
  // count from 1.
  for (size_t j = 0; j < file.candidates.size(); ++j)
    out += CsvRow(Joined(Joined({std::to_string(j)}, Numbers(file.candidates[j])), trailer));
  return out;
}

std::string RankingCsv(const std::string& path) {
  const std::vector<uint16_t> ranking = ReadRankingFile(path);
  std::string out = "rank,candidate\n";
  // The place in the file is the rank: the first word gives the row of rank 1, and its value is
  // written unchanged as the candidate.
  for (size_t r = 0; r < ranking.size(); ++r) out += std::to_string(r + 1) + "," + std::to_string(ranking[r]) + "\n";
  return out;
}

std::string DataCopyCsv(const std::string& path) {
  const DataCopy copy = ReadDataCopyFile(path);
  std::string out = "pair,nu,nu_over_L\n";
  for (size_t i = 0; i < copy.nu.size(); ++i)
    out += CsvRow({std::to_string(i + 1), RecordNumber(copy.nu[i]), RecordNumber(copy.nuOverL[i])});
  return out;
}

std::string ReplicateFileCsv(const std::string& path) {
  const std::vector<ReplicateResult> replicates = ReadReplicateFile(path);
  std::string out = "replicate,n,K,R2\n";
  for (size_t i = 0; i < replicates.size(); ++i)
    out += CsvRow({std::to_string(i + 1), RecordNumber(replicates[i].n), RecordNumber(replicates[i].K), RecordNumber(replicates[i].R2)});
  return out;
}

std::string SummaryFileCsv(const std::string& path) {
  const BootstrapSummary s = ReadSummaryFile(path);
  std::string out = "quantity,replicates,mean,se,z_score,low,high\n";
  for (size_t j = 0; j < 3; ++j)
    out += CsvRow({kBootstrapQuantities[j], RecordNumber(s.replicates), RecordNumber(s.mean[j]), RecordNumber(s.standardError[j]),
                   RecordNumber(s.zScore[j]), RecordNumber(s.low[j]), RecordNumber(s.high[j])});
  return out;
}

}  // namespace

std::string UpperExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "a.b/run" has no extension, while
  // "a.b/run.m5b" gives "M5B".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

bool IsRankingExtension(const std::string& ext) {
  return ext.size() == 3 && ext[0] == 'M' && ext[1] >= '1' && ext[1] <= '4' && ext[2] == 'I';
}

std::string ResultFileCsv(const std::string& path) {
  const std::string ext = UpperExtension(path);
  if (ext == "DXY") return DataCopyCsv(path);
  // The digit's distance from '0' is the method, so "M3" gives 3. M5 is outside the range and
  // falls through to the summary below.
  if (ext.size() == 2 && ext[0] == 'M' && ext[1] >= '1' && ext[1] <= '4') return CandidateFileCsv(path, ext[1] - '0');
  if (IsRankingExtension(ext)) return RankingCsv(path);
  if (ext == "M5B") return ReplicateFileCsv(path);
  if (ext == "M5") return SummaryFileCsv(path);
  throw FileError(path + ": not a file of a run (.DXY, .M1 to .M5, .M5b, .M1I to .M4I)");
}

}  // namespace orvalen
