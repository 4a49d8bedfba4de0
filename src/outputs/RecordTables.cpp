// The tables of what the grid methods keep (every ranked candidate, every bootstrap replicate) and of
// each analysis's best isotherm with the residuals of the data from it.
#include "outputs/ColumnTable.h"
#include "results/Curves.h"

namespace orvalen {
namespace {

// --- The candidates: every ranked candidate of Methods 1 to 4. ---

struct CandidateRow {
  const RunRecord* run;
  int method;
  size_t rank;           // 1 for the best
  uint16_t candidate;    // its number in the result file, counted from 0 in grid order
  const Values* fields;  // its group of the result file
};

}  // namespace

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
                         const auto f = LayoutOfMethod(r.method).Field(fieldName);
                         return f ? CsvNumber((*r.fields)[*f]) : std::string();
                       }});
  }
  columns.push_back({"points", [](const CandidateRow& r) { return CsvNumber(r.fields->back() + 1.0L); }});
  AddUnitColumns(columns);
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

namespace {

// --- The bootstrap replicates. ---

struct ReplicateRow {
  const RunRecord* run;
  size_t replicate;  // counted from 1, in the order of the replicate file
  const ReplicateResult* result;
};

}  // namespace

std::unique_ptr<RunTable> MakeReplicatesTable() {
  std::vector<Column<ReplicateRow>> columns = {
      {"data_file", [](const ReplicateRow& r) { return r.run->dataFile; }},
      {"replicate", [](const ReplicateRow& r) { return std::to_string(r.replicate); }},
      {"n", [](const ReplicateRow& r) { return CsvNumber(r.result->n); }},
      {"K", [](const ReplicateRow& r) { return CsvNumber(r.result->K); }},
      {"R2", [](const ReplicateRow& r) { return CsvNumber(r.result->R2); }},
  };
  AddUnitColumns(columns);
  return std::make_unique<ColumnTable<ReplicateRow>>(std::move(columns), [](const RunRecord& run) {
    std::vector<ReplicateRow> rows;
    if (!run.results || !run.results->bootstrap) return rows;
    const auto& replicates = run.results->bootstrap->replicates;
    for (size_t i = 0; i < replicates.size(); ++i) rows.push_back({&run, i + 1, &replicates[i]});
    return rows;
  });
}

namespace {

// --- The curves: each analysis's isotherm, and each point's residuals from it. ---

struct CurveRow {
  const RunRecord* run;
  char digit;
  const char* series;  // "isotherm" or "data"
  size_t point;        // counted from 1 within the series
  std::optional<Extended> nu, nuOverL, nuOverLFit, nuOverLResidual, freeLigand, bound, boundFit, boundResidual;
};

void AddCurveRows(const RunRecord& run, const AnalysisSummary& s, std::vector<CurveRow>& rows) {
  const std::vector<PlotPoint> curve = IsothermCurve(s);
  for (size_t i = 0; i < curve.size(); ++i) {
    CurveRow row{&run, s.info->digit, "isotherm", i + 1, {}, {}, {}, {}, {}, {}, {}, {}};
    row.nu = curve[i].x;
    row.nuOverL = curve[i].y;
    rows.push_back(row);
  }
  // The residuals are those of the figures: measured minus fitted, ν/L at the point's ν, and [E]_b at
  // the point's [E]_f.
  const std::vector<PointResidual> residuals =
      ResidualsOf(s, run.results->converted, run.asRead ? &*run.asRead : nullptr);
  for (size_t i = 0; i < residuals.size(); ++i) {
    const PointResidual& p = residuals[i];
    rows.push_back({&run, s.info->digit, "data", i + 1, p.nu, p.nuOverL, p.nuOverLFit, p.nuOverLResidual,
                    p.freeLigand, p.bound, p.boundFit, p.boundResidual});
  }
}

}  // namespace

std::unique_ptr<RunTable> MakeCurvesTable() {
  auto value = [](std::optional<Extended> CurveRow::*field) {
    return [field](const CurveRow& r) { return Cell(r.*field); };
  };
  std::vector<Column<CurveRow>> columns = {
      {"data_file", [](const CurveRow& r) { return r.run->dataFile; }},
      {"method", [](const CurveRow& r) { return std::string(1, r.digit); }},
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
  AddUnitColumns(columns);
  return std::make_unique<ColumnTable<CurveRow>>(std::move(columns), [](const RunRecord& run) {
    std::vector<CurveRow> rows;
    if (!run.results) return rows;
    for (const AnalysisSummary& s : run.summaries)
      if (s.HasCurve()) AddCurveRows(run, s, rows);
    return rows;
  });
}

}  // namespace orvalen
