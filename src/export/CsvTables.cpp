/*
 * Turns the binary files of a run, and the records of many runs, into comma-separated text.
 * ResultFileCsv picks a converter by the extension alone; each converter reads the whole file
 * through its reader and builds the text in memory, so an error thrown while reading leaves no
 * partial table. SummaryCsv reads no files: it works from results already held in each RunRecord.
 * Rows that may hold free text go through Row, which quotes fields where needed.
 */
#include "export/CsvTables.h"

#include <cctype>

#include "export/JsonDocument.h"
#include "platform/FileError.h"
#include "platform/NumberText.h"

namespace orvalen {

// Quotes inside a quoted field are doubled: a"b becomes "a""b". Text without special characters is
// returned unchanged.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

namespace {

std::string Number(Extended x) { return ExtendedToText(x, 21); }

// Empty fields keep their commas, so columns stay aligned.
std::string Row(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\n";
}

std::string NumberRow(const Values& values) {
  std::vector<std::string> fields;
  for (Extended v : values) fields.push_back(Number(v));
  return Row(fields);
}

// The method's layout sets both how the file is read and the column names, so header and values
// agree. The ranges follow as a block of their own only when the file has them.
std::string CandidatesCsv(const std::string& path, int method) {
  const CandidateLayout& layout = LayoutOfMethod(method);
  const CandidateFile file = ReadCandidateFile(path, layout);
  std::string out = "count\n" + std::to_string(file.candidates.size()) + "\n\n";
  out += Row(std::vector<std::string>(layout.fields.begin(), layout.fields.end()));
  for (const Values& candidate : file.candidates) out += NumberRow(candidate);
  if (file.ranges) {
    out += "\n" + Row({kRangeFields[0], kRangeFields[1], kRangeFields[2], kRangeFields[3]});
    out += NumberRow(Values(file.ranges->begin(), file.ranges->end()));
  }
  return out;
}

// Ranks count from 1, while the candidate numbers are printed as stored; SummaryCsv uses such
// numbers as indices from 0.
std::string RankingCsv(const std::string& path) {
  const std::vector<uint16_t> ranking = ReadRankingFile(path);
  std::string out = "count\n" + std::to_string(ranking.size()) + "\n\nrank,candidate\n";
  for (size_t r = 0; r < ranking.size(); ++r) out += std::to_string(r + 1) + "," + std::to_string(ranking[r]) + "\n";
  return out;
}

// The first block gives the last index, as record 0 does, not the count: 3 pairs show 2.
std::string DataCopyCsv(const std::string& path) {
  const DataCopy copy = ReadDataCopy(path);
  std::string out = "last\n" + std::to_string(copy.nu.size() - 1) + "\n\nnu,nu/L\n";
  for (size_t i = 0; i < copy.nu.size(); ++i) out += NumberRow({copy.nu[i], copy.nuOverL[i]});
  return out;
}

std::string ReplicatesCsv(const std::string& path) {
  const std::vector<ReplicateResult> replicates = ReadReplicateFile(path);
  std::string out = "count\n" + std::to_string(replicates.size()) + "\n\nn,K,R2\n";
  for (const ReplicateResult& r : replicates) out += NumberRow({r.n, r.K, r.R2});
  return out;
}

// Statistics are the rows and quantities the columns; the empty first heading stands above the row
// labels.
std::string SummaryFileCsv(const std::string& path) {
  const BootstrapSummary s = ReadSummaryFile(path);
  std::string out = "replicates\n" + Number(s.replicates) + "\n\n";
  out += Row({"", kBootstrapQuantities[0], kBootstrapQuantities[1], kBootstrapQuantities[2]});
  auto labelled = [](const char* label, const std::array<Extended, 3>& v) {
    return Row({label, Number(v[0]), Number(v[1]), Number(v[2])});
  };
  out += labelled("mean", s.mean);
  out += labelled("SE", s.standardError);
  out += labelled("Z-score", s.zScore);
  out += labelled("lower limit", s.low);
  out += labelled("upper limit", s.high);
  return out;
}

}  // namespace

// A dot before the last slash belongs to a folder: "runs.1/data" gives "", while "runs.1/data.m1i"
// gives "M1I". The cast to unsigned char is needed because toupper is undefined for negative
// values other than EOF.
std::string UpperExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// Expects capitals, as UpperExtension returns them; "m1i" is not recognised.
bool IsRankingExtension(const std::string& ext) {
  return ext.size() == 3 && ext[0] == 'M' && ext[1] >= '1' && ext[1] <= '4' && ext[2] == 'I';
}

std::string ResultFileCsv(const std::string& path) {
  const std::string ext = UpperExtension(path);
  if (ext == "DXY") return DataCopyCsv(path);
  // The length test keeps M1I to M4I out of this branch, and M5 has its own reader below.
  if (ext.size() == 2 && ext[0] == 'M' && ext[1] >= '1' && ext[1] <= '4') return CandidatesCsv(path, ext[1] - '0');
  if (IsRankingExtension(ext)) return RankingCsv(path);
  if (ext == "M5B") return ReplicatesCsv(path);
  if (ext == "M5") return SummaryFileCsv(path);
  throw FileError(path + ": not a file of a run (.DXY, .M1 to .M5, .M5b, .M1I to .M4I)");
}

std::string SummaryCsv(const std::vector<RunRecord>& runs) {
  std::vector<std::string> head = {"data file", "outcome", "message"};
  // Three columns per method make 3 + 15 + 1 = 19 in all; the rows below must add their fields in
  // the same order and number.
  for (int k = 1; k <= 5; ++k) {
    const std::string m = "method " + std::to_string(k);
    head.insert(head.end(), {m, m + " n", m + " K"});
  }
  head.push_back("seed");
  std::string out = Row(head);

  for (const RunRecord& run : runs) {
    std::vector<std::string> row = {run.dataFile};
    const bool finished = run.report.outcome == RunOutcome::Finished;
    if (!finished) {
      row.push_back(run.report.outcome == RunOutcome::Refused       ? "refused"
                    : run.report.outcome == RunOutcome::SetupFailed ? "setup failed"
                                                                    : "abandoned");
      // The last message is taken as the one that ended the run.
      row.push_back(run.messages.empty() ? "" : run.messages.back().text);
    } else if (!run.results) {
      row.push_back("unreadable");
      row.push_back(run.readError);
    } else {
      row.push_back("finished");
      row.push_back("");
    }
    // k counts from 0 here, so method k + 1 is meant. Without results the three fields stay empty,
    // which differs from "not run".
    for (size_t k = 0; k < 5; ++k) {
      std::string status, n, K;
      if (run.results) {
        const RunResults& r = *run.results;
        switch (r.status[k]) {
          case MethodStatus::NotRun:
            status = "not run";
            break;
          case MethodStatus::Failed:
            status = kMethodFailureMessages[k];
            break;
          case MethodStatus::Succeeded:
            status = "succeeded";
            if (k < 4) {
              const CandidateMethodResults& m = *r.candidates[k];
              // The ranking's first entry is an index into the candidates, so a method that
              // succeeded must have at least one of each. Field 0 is n, but the place of K depends
              // on the method's layout.
              const Values& best = m.file.candidates[m.ranking.front()];
              n = Number(best[0]);
              K = Number(best[LayoutOfMethod(static_cast<int>(k + 1)).kField]);
            } else {
              n = Number(r.bootstrap->summary.mean[0]);
              K = Number(r.bootstrap->summary.mean[1]);
            }
            break;
        }
      }
      row.insert(row.end(), {status, n, K});
    }
    // An empty field means that no seed was used, so it cannot be mistaken for a seed of 0.
    row.push_back(run.report.seedUsed ? std::to_string(*run.report.seedUsed) : "");
    out += Row(row);
  }
  return out;
}

}  // namespace orvalen
