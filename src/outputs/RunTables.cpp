#include "outputs/RunTables.h"

#include <cmath>

#include "results/PlotData.h"
#include "platform/NumberText.h"

namespace orvalen {

const char* const kStatusWords[8] = {"finished",  "refused",   "setup failed", "abandoned",
                                     "unreadable", "succeeded", "failed",       "not run"};

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\n";
}

std::string CsvNumber(Extended x) { return std::isfinite(x) ? ExtendedToText(x, 21) : ""; }

std::string RunTable::Of(const std::vector<RunRecord>& runs) const {
  std::string out = Header();
  for (const RunRecord& run : runs) out += Rows(run);
  return out;
}

namespace {

std::string Cell(const std::optional<Extended>& x) { return x ? CsvNumber(*x) : ""; }
std::string Cell(const std::optional<size_t>& x) { return x ? std::to_string(*x) : ""; }

// The run's own word, and the message that ended it, when it has no results to show.
const char* RunStatus(const RunRecord& run) {
  switch (run.report.outcome) {
    case RunOutcome::Finished:
      return run.results ? "finished" : "unreadable";
    case RunOutcome::Refused:
      return "refused";
    case RunOutcome::SetupFailed:
      return "setup failed";
    case RunOutcome::Abandoned:
      return "abandoned";
  }
  return "abandoned";
}

std::string RunMessage(const RunRecord& run) {
  if (run.report.outcome != RunOutcome::Finished) return run.messages.empty() ? "" : run.messages.back().text;
  return run.results ? "" : run.readError;
}

const Values& BestCandidate(const CandidateMethodResults& m) { return m.file.candidates[m.ranking.front()]; }

// The index of a field of a method's candidate group, or -1 when the method has no such field.
int FieldIndex(const CandidateLayout& layout, const std::string& field) {
  for (size_t f = 0; f < layout.fields.size(); ++f)
    if (field == layout.fields[f]) return static_cast<int>(f);
  return -1;
}

void FillCandidateMethod(const CandidateMethodResults& m, int method, AnalysisResult& a) {
  const CandidateLayout& layout = LayoutOfMethod(method);
  const Values& best = BestCandidate(m);
  a.errorMeasure = layout.fields[layout.errorField];
  a.n = best[0];
  a.K = best[layout.kField];
  a.error = best[layout.errorField];
  a.points = best.back() + 1.0L;  // the stored u is the index of the last point used
  a.accepted = m.file.candidates.size();
  if (const int f = FieldIndex(layout, "K-inf"); f >= 0) a.KLow = best[static_cast<size_t>(f)];
  if (const int f = FieldIndex(layout, "K-sup"); f >= 0) a.KHigh = best[static_cast<size_t>(f)];
  if (const int f = FieldIndex(layout, "R2"); f >= 0) a.R2 = best[static_cast<size_t>(f)];
  if (m.file.ranges) {
    a.nLow = (*m.file.ranges)[0];
    a.nHigh = (*m.file.ranges)[1];
    a.KRangeLow = (*m.file.ranges)[2];
    a.KRangeHigh = (*m.file.ranges)[3];
  }
}

void FillBootstrap(const BootstrapResults& b, AnalysisResult& a) {
  const BootstrapSummary& s = b.summary;
  a.n = s.mean[0];
  a.nLow = s.low[0];
  a.nHigh = s.high[0];
  a.nSE = s.standardError[0];
  a.K = s.mean[1];
  a.KLow = s.low[1];
  a.KHigh = s.high[1];
  a.KSE = s.standardError[1];
  a.R2 = s.mean[2];
  a.accepted = b.replicates.size();
}

}  // namespace

namespace {

AnalysisResult DirectAnalysisOf(const RunRecord& run) {
  AnalysisResult a;
  a.method = kDirectFitAnalysis;
  a.errorMeasure = "SD";
  if (run.report.outcome != RunOutcome::Finished) {
    a.status = RunStatus(run);
    a.message = RunMessage(run);
    return a;
  }
  if (!run.analysis.direct) {
    a.status = "not run";
    return a;
  }
  const fit::DirectFitResult& d = *run.analysis.direct;
  a.points = static_cast<Extended>(d.pointsUsed);
  if (!d.fitted) {
    a.status = "failed";
    a.message = "fewer than 3 usable points";
    return a;
  }
  a.status = "succeeded";
  a.n = static_cast<Extended>(d.n);
  a.K = static_cast<Extended>(d.K);
  a.error = static_cast<Extended>(d.residualSd);
  std::string open;
  const auto end = [&open](const fit::IntervalEnd& e, std::optional<Extended>& cell, const char* name) {
    if (e.open)
      open += open.empty() ? name : std::string(", ") + name;
    else
      cell = static_cast<Extended>(e.value);
  };
  end(d.profileN.low, a.nLow, "n low");
  end(d.profileN.high, a.nHigh, "n high");
  end(d.profileK.low, a.KLow, "K low");
  end(d.profileK.high, a.KHigh, "K high");
  if (!open.empty()) a.message = "not bounded by the data: " + open;
  return a;
}

}  // namespace

AnalysisResult AnalysisOf(const RunRecord& run, int method) {
  if (method == kDirectFitAnalysis) return DirectAnalysisOf(run);
  AnalysisResult a;
  a.method = method;
  const size_t k = static_cast<size_t>(method - 1);
  if (method <= 4) a.errorMeasure = LayoutOfMethod(method).fields[LayoutOfMethod(method).errorField];
  if (!run.results) {
    a.status = RunStatus(run);
    a.message = RunMessage(run);
    return a;
  }
  switch (run.results->status[k]) {
    case MethodStatus::NotRun:
      a.status = "not run";
      break;
    case MethodStatus::Failed:
      a.status = "failed";
      a.message = kMethodFailureMessages[k];
      break;
    case MethodStatus::Succeeded:
      a.status = "succeeded";
      if (method <= 4) {
        FillCandidateMethod(*run.results->candidates[k], method, a);
      } else {
        FillBootstrap(*run.results->bootstrap, a);
      }
      break;
  }
  return a;
}

namespace {

// A table whose rows are made from each run, and whose cells are the columns' cells of a row.
template <class Row>
class ColumnTable : public RunTable {
 public:
  ColumnTable(std::vector<Column<Row>> columns, std::function<std::vector<Row>(const RunRecord&)> rowsOf)
      : columns_(std::move(columns)), rowsOf_(std::move(rowsOf)) {}
  std::string Header() const override {
    std::vector<std::string> names;
    for (const Column<Row>& c : columns_) names.push_back(c.name);
    return CsvRow(names);
  }
  std::string Rows(const RunRecord& run) const override {
    std::string out;
    for (const Row& row : rowsOf_(run)) {
      std::vector<std::string> cells;
      for (const Column<Row>& c : columns_) cells.push_back(c.cell(row));
      out += CsvRow(cells);
    }
    return out;
  }

 private:
  std::vector<Column<Row>> columns_;
  std::function<std::vector<Row>(const RunRecord&)> rowsOf_;
};

// --- The summary: one row per run. ---

struct SummaryRow {
  const RunRecord* run;
  std::vector<AnalysisResult> analyses;  // Methods 1 to 5
};

// The columns that scripts have always read: the outcome, and per method its status cell (succeeded, its
// failure message or not run) with the best n and K, then the seed.
void AddLegacySummaryColumns(std::vector<Column<SummaryRow>>& c) {
  c.push_back({"data file", [](const SummaryRow& r) { return r.run->dataFile; }});
  c.push_back({"outcome", [](const SummaryRow& r) { return std::string(RunStatus(*r.run)); }});
  c.push_back({"message", [](const SummaryRow& r) { return RunMessage(*r.run); }});
  for (size_t k = 0; k < 5; ++k) {
    const std::string m = "method " + std::to_string(k + 1);
    c.push_back({m, [k](const SummaryRow& r) {
                   const AnalysisResult& a = r.analyses[k];
                   if (!r.run->results) return std::string();
                   return a.status == "failed" ? a.message : a.status;
                 }});
    c.push_back({m + " n", [k](const SummaryRow& r) { return Cell(r.analyses[k].n); }});
    c.push_back({m + " K", [k](const SummaryRow& r) { return Cell(r.analyses[k].K); }});
  }
  c.push_back({"seed", [](const SummaryRow& r) {
                 return r.run->report.seedUsed ? std::to_string(*r.run->report.seedUsed) : std::string();
               }});
}

// The columns of one analysis that follow the legacy ones: its status word apart from its message, its
// intervals, its error measure, R2 and the points used, where the method has them.
void AddAnalysisSummaryColumns(std::vector<Column<SummaryRow>>& c, int method) {
  const size_t k = static_cast<size_t>(method - 1);
  const std::string m = "method " + std::to_string(method) + " ";
  auto value = [k](std::optional<Extended> AnalysisResult::*field) {
    return [k, field](const SummaryRow& r) { return Cell(r.analyses[k].*field); };
  };
  c.push_back({m + "status", [k](const SummaryRow& r) { return r.analyses[k].status; }});
  c.push_back({m + "message", [k](const SummaryRow& r) { return r.analyses[k].message; }});
  if (method == 1 || method >= 4) {
    c.push_back({m + "n low", value(&AnalysisResult::nLow)});
    c.push_back({m + "n high", value(&AnalysisResult::nHigh)});
  }
  if (method != 3) {
    c.push_back({m + "K low", value(&AnalysisResult::KLow)});
    c.push_back({m + "K high", value(&AnalysisResult::KHigh)});
  }
  if (method <= 4) {
    c.push_back({m + LayoutOfMethod(method).fields[LayoutOfMethod(method).errorField], value(&AnalysisResult::error)});
  } else {
    c.push_back({m + "n SE", value(&AnalysisResult::nSE)});
    c.push_back({m + "K SE", value(&AnalysisResult::KSE)});
  }
  if (method == 1 || method >= 4) c.push_back({m + "R2", value(&AnalysisResult::R2)});
  if (method <= 4) c.push_back({m + "points", value(&AnalysisResult::points)});
}

std::unique_ptr<RunTable> MakeSummaryTable() {
  std::vector<Column<SummaryRow>> columns;
  AddLegacySummaryColumns(columns);
  for (int method = 1; method <= kTableMethods; ++method) AddAnalysisSummaryColumns(columns, method);
  // The direct fit's columns, from the analyses' sixth entry.
  auto direct = [](std::optional<Extended> AnalysisResult::*field) {
    return [field](const SummaryRow& r) { return Cell(r.analyses[kDirectFitAnalysis - 1].*field); };
  };
  columns.push_back({"direct status", [](const SummaryRow& r) { return r.analyses[kDirectFitAnalysis - 1].status; }});
  columns.push_back({"direct message", [](const SummaryRow& r) { return r.analyses[kDirectFitAnalysis - 1].message; }});
  columns.push_back({"direct n", direct(&AnalysisResult::n)});
  columns.push_back({"direct n low", direct(&AnalysisResult::nLow)});
  columns.push_back({"direct n high", direct(&AnalysisResult::nHigh)});
  columns.push_back({"direct K", direct(&AnalysisResult::K)});
  columns.push_back({"direct K low", direct(&AnalysisResult::KLow)});
  columns.push_back({"direct K high", direct(&AnalysisResult::KHigh)});
  columns.push_back({"direct SD", direct(&AnalysisResult::error)});
  columns.push_back({"direct points", direct(&AnalysisResult::points)});
  return std::make_unique<ColumnTable<SummaryRow>>(std::move(columns), [](const RunRecord& run) {
    SummaryRow row{&run, {}};
    for (int method = 1; method <= kTableAnalyses; ++method) row.analyses.push_back(AnalysisOf(run, method));
    return std::vector<SummaryRow>{std::move(row)};
  });
}

// --- The results: one row per run and analysis. ---

struct ResultRow {
  const RunRecord* run;
  AnalysisResult a;
};

std::unique_ptr<RunTable> MakeResultsTable() {
  auto value = [](std::optional<Extended> AnalysisResult::*field) {
    return [field](const ResultRow& r) { return Cell(r.a.*field); };
  };
  std::vector<Column<ResultRow>> columns = {
      {"data_file", [](const ResultRow& r) { return r.run->dataFile; }},
      {"method", [](const ResultRow& r) { return std::to_string(r.a.method); }},
      {"status", [](const ResultRow& r) { return r.a.status; }},
      {"n", value(&AnalysisResult::n)},
      {"n_low", value(&AnalysisResult::nLow)},
      {"n_high", value(&AnalysisResult::nHigh)},
      {"n_se", value(&AnalysisResult::nSE)},
      {"K", value(&AnalysisResult::K)},
      {"K_low", value(&AnalysisResult::KLow)},
      {"K_high", value(&AnalysisResult::KHigh)},
      {"K_se", value(&AnalysisResult::KSE)},
      {"K_range_low", value(&AnalysisResult::KRangeLow)},
      {"K_range_high", value(&AnalysisResult::KRangeHigh)},
      {"error_measure", [](const ResultRow& r) { return r.a.errorMeasure; }},
      {"error", value(&AnalysisResult::error)},
      {"R2", value(&AnalysisResult::R2)},
      {"points", value(&AnalysisResult::points)},
      {"accepted", [](const ResultRow& r) { return Cell(r.a.accepted); }},
      {"message", [](const ResultRow& r) { return r.a.message; }},
  };
  return std::make_unique<ColumnTable<ResultRow>>(std::move(columns), [](const RunRecord& run) {
    std::vector<ResultRow> rows;
    for (int method = 1; method <= kTableAnalyses; ++method) rows.push_back({&run, AnalysisOf(run, method)});
    return rows;
  });
}

// --- The candidates: every ranked candidate of Methods 1 to 4. ---

struct CandidateRow {
  const RunRecord* run;
  int method;
  size_t rank;           // 1 for the best
  uint16_t candidate;    // its number in the result file, counted from 0 in grid order
  const Values* fields;  // its group of the result file
};

std::unique_ptr<RunTable> MakeCandidatesTable() {
  std::vector<Column<CandidateRow>> columns = {
      {"data_file", [](const CandidateRow& r) { return r.run->dataFile; }},
      {"method", [](const CandidateRow& r) { return std::to_string(r.method); }},
      {"rank", [](const CandidateRow& r) { return std::to_string(r.rank); }},
      {"candidate", [](const CandidateRow& r) { return std::to_string(r.candidate); }},
  };
  // Every field any method stores, under one name; a method without it leaves the cell empty.
  const std::pair<const char*, const char*> kFields[] = {{"n", "n"},     {"K_inf", "K-inf"}, {"K", "K"},
                                                         {"K_sup", "K-sup"}, {"ECM", "ECM"}, {"EAM", "EAM"},
                                                         {"a", "a"},     {"R2", "R2"},       {"u", "u"}};
  for (const auto& [name, field] : kFields) {
    const std::string fieldName = field;
    columns.push_back({name, [fieldName](const CandidateRow& r) {
                         const int f = FieldIndex(LayoutOfMethod(r.method), fieldName);
                         return f < 0 ? std::string() : CsvNumber((*r.fields)[static_cast<size_t>(f)]);
                       }});
  }
  columns.push_back({"points", [](const CandidateRow& r) { return CsvNumber(r.fields->back() + 1.0L); }});
  return std::make_unique<ColumnTable<CandidateRow>>(std::move(columns), [](const RunRecord& run) {
    std::vector<CandidateRow> rows;
    if (!run.results) return rows;
    for (int method = 1; method <= 4; ++method) {
      const auto& m = run.results->candidates[static_cast<size_t>(method - 1)];
      if (!m) continue;
      for (size_t r = 0; r < m->ranking.size(); ++r)
        rows.push_back({&run, method, r + 1, m->ranking[r], &m->file.candidates[m->ranking[r]]});
    }
    return rows;
  });
}

// --- The bootstrap replicates. ---

struct ReplicateRow {
  const RunRecord* run;
  size_t replicate;  // counted from 1, in the order of the replicate file
  const ReplicateResult* result;
};

std::unique_ptr<RunTable> MakeReplicatesTable() {
  std::vector<Column<ReplicateRow>> columns = {
      {"data_file", [](const ReplicateRow& r) { return r.run->dataFile; }},
      {"replicate", [](const ReplicateRow& r) { return std::to_string(r.replicate); }},
      {"n", [](const ReplicateRow& r) { return CsvNumber(r.result->n); }},
      {"K", [](const ReplicateRow& r) { return CsvNumber(r.result->K); }},
      {"R2", [](const ReplicateRow& r) { return CsvNumber(r.result->R2); }},
  };
  return std::make_unique<ColumnTable<ReplicateRow>>(std::move(columns), [](const RunRecord& run) {
    std::vector<ReplicateRow> rows;
    if (!run.results || !run.results->bootstrap) return rows;
    const auto& replicates = run.results->bootstrap->replicates;
    for (size_t i = 0; i < replicates.size(); ++i) rows.push_back({&run, i + 1, &replicates[i]});
    return rows;
  });
}

// --- The curves: each fit's isotherm, and each point's residuals from it. ---

struct CurveRow {
  const RunRecord* run;
  int method;
  const char* series;  // "isotherm" or "data"
  size_t point;        // counted from 1 within the series
  std::optional<Extended> nu, nuOverL, nuOverLFit, nuOverLResidual, freeLigand, bound, boundFit, boundResidual;
};

// True when the data as read are the pairs the data copy was converted from, so [E]_b and [E]_f belong
// to the run's points.
bool SameData(const DataSet& asRead, const DataCopy& copy) {
  if (asRead.X.size() != copy.nu.size() || asRead.Y.size() != copy.nu.size()) return false;
  for (size_t i = 0; i < copy.nu.size(); ++i)
    if (asRead.X[i] / asRead.DnaTotal != copy.nu[i]) return false;
  return true;
}

void AddCurveRows(const RunRecord& run, const BestFit& fit, std::vector<CurveRow>& rows) {
  const std::vector<PlotPoint> curve = IsothermCurve(fit.n, fit.K, kCurveIntervals);
  for (size_t i = 0; i < curve.size(); ++i) {
    CurveRow row{&run, fit.method, "isotherm", i + 1, {}, {}, {}, {}, {}, {}, {}, {}};
    row.nu = curve[i].x;
    row.nuOverL = curve[i].y;
    rows.push_back(row);
  }
  // The residuals are those of the figures: measured minus fitted, ν/L at the point's ν, and [E]_b at
  // the point's [E]_f.
  const DataCopy& copy = run.results->converted;
  const bool asRead = run.asRead && SameData(*run.asRead, copy);
  for (size_t i = 0; i < copy.nu.size(); ++i) {
    CurveRow row{&run, fit.method, "data", i + 1, {}, {}, {}, {}, {}, {}, {}, {}};
    const Extended nu = copy.nu[i];
    row.nu = nu;
    row.nuOverL = copy.nuOverL[i];
    if (InsideIsotherm(fit.n, nu)) {
      const Extended fitted = IsothermNuOverL(fit.n, fit.K, nu);
      row.nuOverLFit = fitted;
      row.nuOverLResidual = copy.nuOverL[i] - fitted;
    }
    if (asRead) {
      const DataSet& data = *run.asRead;
      row.freeLigand = data.Y[i];
      row.bound = data.X[i];
      Extended predicted = 0.0L;
      if (NuAtFreeLigand(fit.n, fit.K, data.Y[i], predicted)) {
        const Extended boundFit = predicted * data.DnaTotal;
        row.boundFit = boundFit;
        row.boundResidual = data.X[i] - boundFit;
      }
    }
    rows.push_back(row);
  }
}

std::unique_ptr<RunTable> MakeCurvesTable() {
  auto value = [](std::optional<Extended> CurveRow::*field) {
    return [field](const CurveRow& r) { return Cell(r.*field); };
  };
  std::vector<Column<CurveRow>> columns = {
      {"data_file", [](const CurveRow& r) { return r.run->dataFile; }},
      {"method", [](const CurveRow& r) { return std::to_string(r.method); }},
      {"series", [](const CurveRow& r) { return std::string(r.series); }},
      {"point", [](const CurveRow& r) { return std::to_string(r.point); }},
      {"nu", value(&CurveRow::nu)},
      {"nu_over_L", value(&CurveRow::nuOverL)},
      {"nu_over_L_fit", value(&CurveRow::nuOverLFit)},
      {"nu_over_L_residual", value(&CurveRow::nuOverLResidual)},
      {"E_f", value(&CurveRow::freeLigand)},
      {"E_b", value(&CurveRow::bound)},
      {"E_b_fit", value(&CurveRow::boundFit)},
      {"E_b_residual", value(&CurveRow::boundResidual)},
  };
  return std::make_unique<ColumnTable<CurveRow>>(std::move(columns), [](const RunRecord& run) {
    std::vector<CurveRow> rows;
    if (!run.results) return rows;
    for (const BestFit& fit : BestFits(*run.results)) AddCurveRows(run, fit, rows);
    if (const auto fit = DirectBestFit(run.analysis.direct ? &*run.analysis.direct : nullptr))
      AddCurveRows(run, *fit, rows);
    return rows;
  });
}

}  // namespace

std::unique_ptr<RunTable> MakeRunTable(RunTableKind kind) {
  switch (kind) {
    case RunTableKind::Summary:
      return MakeSummaryTable();
    case RunTableKind::Results:
      return MakeResultsTable();
    case RunTableKind::Candidates:
      return MakeCandidatesTable();
    case RunTableKind::Replicates:
      return MakeReplicatesTable();
    case RunTableKind::Curves:
      return MakeCurvesTable();
  }
  return MakeSummaryTable();
}

std::string SummaryCsv(const std::vector<RunRecord>& runs) { return MakeRunTable(RunTableKind::Summary)->Of(runs); }
std::string ResultsCsv(const std::vector<RunRecord>& runs) { return MakeRunTable(RunTableKind::Results)->Of(runs); }
std::string CandidatesCsv(const std::vector<RunRecord>& runs) {
  return MakeRunTable(RunTableKind::Candidates)->Of(runs);
}
std::string ReplicatesCsv(const std::vector<RunRecord>& runs) {
  return MakeRunTable(RunTableKind::Replicates)->Of(runs);
}
std::string CurvesCsv(const std::vector<RunRecord>& runs) { return MakeRunTable(RunTableKind::Curves)->Of(runs); }

}  // namespace orvalen
