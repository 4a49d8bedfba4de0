/*
 * Turns run records into CSV text. A table here is a list of columns, each a name with a function
 * from a row to its cell, together with a function that lists the rows of one run; a new column
 * therefore brings its heading and its cells in one entry. The cells reach a summary through small
 * lookups that return nothing for a missing estimate, so a gap leaves a blank cell and does not
 * shift the row. Analyses are found by their index in AnalysisInfos(), so a record's summaries
 * must stand in that same order.
 */
#include "outputs/RunTables.h"

#include <cctype>

#include "outputs/ColumnTable.h"
#include "platform/ShownText.h"
#include "results/Analysis.h"
#include "results/ValueText.h"
#include "results/Verdict.h"
#include "service/Registry.h"

namespace orvalen {

// The text is converted first and tested afterwards, so the decision to quote rests on the
// characters that are written. A comma, a quote or a line break calls for quotes, and a quote
// inside is doubled: a,"b" becomes "a,""b""".
std::string CsvField(const std::string& field) {
  const std::string text = ShownText(field);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Commas go between fields and not after the last, so an empty field still holds its place: "x",
// "" and "y" give x,,y. An empty list gives a bare line end.
std::string CsvRow(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\n";
}

// The header is written once, even for an empty list of runs, and the rows follow in the order of
// `runs`.
std::string RunTable::Of(const std::vector<RunRecord>& runs) const {
  std::string out = Header();
  for (const RunRecord& run : runs) out += Rows(run);
  return out;
}

namespace {

// The summary of an analysis in a run's record; an empty one (every cell empty) when the record has
// none.
const AnalysisSummary& SummaryIn(const RunRecord& run, size_t analysis) {
  // Static because the function returns a reference, which has to outlive the call. A record with
  // too few summaries ends up here, so callers need no bounds check of their own.
  static const AnalysisSummary kNone;
  return analysis < run.summaries.size() ? run.summaries[analysis] : kNone;
}

// Absence is kept apart from zero: an estimate of 0 comes back as a value, a missing one as
// nothing.
std::optional<Extended> ValueOf(const AnalysisSummary& s, const char* key) {
  const SummaryEstimate* e = s.Estimate(key);
  return e ? std::optional<Extended>(e->value) : std::nullopt;
}

// Nothing comes back in two cases: the summary has no such estimate, or the estimate has no
// standard error.
std::optional<Extended> SeOf(const AnalysisSummary& s, const char* key) {
  const SummaryEstimate* e = s.Estimate(key);
  return e ? e->se : std::nullopt;
}

// An end of the interval an estimate reports, or of its interval of one kind; none where the data do not
// bound it.
std::optional<Extended> EndOf(const SummaryInterval* interval, bool low) {
  if (interval == nullptr) return std::nullopt;
  const SummaryEnd& end = low ? interval->low : interval->high;
  return end.open ? std::nullopt : std::optional<Extended>(end.value);
}
// Which interval counts is left to the estimate's Reported(); a null from it passes through EndOf
// as no end.
std::optional<Extended> ReportedEnd(const AnalysisSummary& s, const char* key, bool low) {
  const SummaryEstimate* e = s.Estimate(key);
  return e ? EndOf(e->Reported(), low) : std::nullopt;
}
// Asks for the kept range by kind, whatever interval the estimate reports, so the range columns
// can differ from the low and high ones.
std::optional<Extended> RangeEnd(const AnalysisSummary& s, const char* key, bool low) {
  const SummaryEstimate* e = s.Estimate(key);
  return e ? EndOf(e->OfKind(IntervalKind::KeptRange), low) : std::nullopt;
}

// The error model a fit weighed its pairs by, and the ratio of the errors where the model has one.
std::string ErrorModelCell(const AnalysisSummary& s) {
  return s.fit ? std::string(fit::ErrorKindKey(s.fit->errors.kind)) : std::string();
}
std::string ErrorRatioCell(const AnalysisSummary& s) {
  if (!s.fit || s.fit->errors.kind != fit::ErrorKind::Both) return "";
  return CsvNumber(static_cast<Extended>(s.fit->errors.ratio));
}

// A number of a fit's comparison with the nested model's, empty where none was made.
auto ComparisonCell(double fit::NestedComparison::*member) {
  // The pointer to member lets one function serve F, p and both AICc values. The three tests must
  // stay in this order, since each one makes the next dereference valid.
  return [member](const AnalysisSummary& s) {
    if (!s.fit || !s.fit->nested || !s.fit->nested->made) return std::string();
    return CsvNumber(static_cast<Extended>((*s.fit->nested).*member));
  };
}

// --- The summary: one row per run. ---

struct RunRow {
  // Points into the caller's record, so a row is usable just as long as that record lives.
  const RunRecord* run;
};
using SummaryTableColumn = Column<RunRow>;

// The columns that scripts have always read: the outcome, and per grid method its status cell (succeeded,
// its failure message or not run) with the best n and K, then the seed.
void AddLegacySummaryColumns(std::vector<SummaryTableColumn>& c) {
  // These names contain spaces and are matched by scripts, so a change of spelling or order here
  // breaks their readers.
  c.push_back({"data file", [](const RunRow& r) { return r.run->dataFile; }});
  c.push_back({"outcome", [](const RunRow& r) { return std::string(RunStatusWord(*r.run)); }});
  c.push_back({"message", [](const RunRow& r) { return RunEndMessage(*r.run); }});
  const auto infos = AnalysisInfos();
  for (size_t a = 0; a < infos.size(); ++a) {
    // The index still counts the analyses passed over here, because the cells below use it to find
    // the summary in the record.
    if (infos[a]->kind != AnalysisKind::GridMethod) continue;
    const std::string m = infos[a]->columns;
    c.push_back({m, [a](const RunRow& r) {
                   const AnalysisSummary& s = SummaryIn(*r.run, a);
                   // Without results the status cell stays blank, which differs from an analysis
                   // that has a status of "not run".
                   if (!r.run->results) return std::string();
                   // A failure message takes the place of the word "failed", so this cell can hold
                   // free text; other statuses appear as they are.
                   return s.status == "failed" ? s.message : s.status;
                 }});
    c.push_back({m + " n", [a](const RunRow& r) { return Cell(ValueOf(SummaryIn(*r.run, a), "n")); }});
    c.push_back({m + " K", [a](const RunRow& r) { return Cell(ValueOf(SummaryIn(*r.run, a), "K")); }});
  }
  // Tests whether a seed is present, not its value, so a seed of 0 is printed as "0" and a run
  // without one gets a blank.
  c.push_back({"seed", [](const RunRow& r) {
                 return r.run->report.seedUsed ? std::to_string(*r.run->report.seedUsed) : std::string();
               }});
}

// The columns of one analysis that follow the legacy ones, as its registry entry lists them. An analysis
// with words of its own for them (`columns`: "method 1", "direct") keeps the names scripts have read
// since; one without is named in snake case after its key ("cooperative_n_profile_low").
void AddAnalysisSummaryColumns(std::vector<SummaryTableColumn>& c, size_t a, const AnalysisInfo& info) {
  // The null test must come first, as the second reads the first character. An empty string counts
  // as having no words of its own.
  const bool legacy = info.columns != nullptr && info.columns[0] != '\0';
  const std::string prefix = legacy ? std::string(info.columns) + " " : std::string(info.key) + "_";
  // Takes both endings because they differ in more than their separators: with the prefix "direct
  // " the lower end of n is "direct n low", while a key "cooperative" gives
  // "cooperative_n_profile_low".
  const auto named = [&](const std::string& spaced, const std::string& snake) {
    return prefix + (legacy ? spaced : snake);
  };
  // A lowered copy for the snake case heading; the spaced one keeps the registry's spelling. The
  // cast to unsigned char is needed because std::tolower is undefined for negative values other
  // than EOF.
  std::string errorName = info.errorName;
  for (char& ch : errorName) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const SummaryColumn& column : info.summaryColumns) {
    // Null for a column that concerns no parameter, hence the guard before a string is made of it.
    // The cells capture this pointer and not a copy of the text, so the registry's strings must
    // outlive the table.
    const char* key = column.parameter;
    const std::string p = key == nullptr ? "" : key;
    // Lifts a function of a summary to one of a row. Both the index and the function are captured
    // by value, since the columns are used after this function has returned.
    const auto cell = [a](auto get) { return [a, get](const RunRow& r) { return get(SummaryIn(*r.run, a)); }; };
    // The columns come out in the order of the registry's list, not of these cases. There is no
    // default, so a kind without a case would add no column.
    switch (column.kind) {
      case SummaryColumn::Status:
        c.push_back({prefix + "status", cell([](const AnalysisSummary& s) { return s.status; })});
        break;
      case SummaryColumn::Message:
        c.push_back({prefix + "message", cell([](const AnalysisSummary& s) { return s.message; })});
        break;
      case SummaryColumn::Value:
        c.push_back({prefix + p, cell([key](const AnalysisSummary& s) { return Cell(ValueOf(s, key)); })});
        break;
      case SummaryColumn::Low:
        c.push_back({named(p + " low", p + "_profile_low"),
                     cell([key](const AnalysisSummary& s) { return Cell(ReportedEnd(s, key, true)); })});
        break;
      case SummaryColumn::High:
        c.push_back({named(p + " high", p + "_profile_high"),
                     cell([key](const AnalysisSummary& s) { return Cell(ReportedEnd(s, key, false)); })});
        break;
      case SummaryColumn::StandardError:
        c.push_back({named(p + " SE", p + "_se"), cell([key](const AnalysisSummary& s) { return Cell(SeOf(s, key)); })});
        break;
      case SummaryColumn::ErrorMeasure:
        c.push_back({named(info.errorName, errorName), cell([](const AnalysisSummary& s) { return Cell(s.error); })});
        break;
      case SummaryColumn::R2:
        c.push_back({named("R2", "r2"), cell([](const AnalysisSummary& s) { return Cell(s.R2); })});
        break;
      case SummaryColumn::Points:
        c.push_back({prefix + "points", cell([](const AnalysisSummary& s) { return Cell(s.points); })});
        break;
      // Columns added later are named in snake case after the analysis's key.
      case SummaryColumn::ErrorModel:
        c.push_back({std::string(info.key) + "_error_model", cell(ErrorModelCell)});
        break;
      case SummaryColumn::ErrorRatio:
        c.push_back({std::string(info.key) + "_error_ratio", cell(ErrorRatioCell)});
        break;
      case SummaryColumn::FStatistic:
        c.push_back({std::string(info.key) + "_f", cell(ComparisonCell(&fit::NestedComparison::F))});
        break;
      case SummaryColumn::PValue:
        c.push_back({std::string(info.key) + "_p", cell(ComparisonCell(&fit::NestedComparison::p))});
        break;
      case SummaryColumn::Aicc:
        c.push_back({std::string(info.key) + "_aicc", cell(ComparisonCell(&fit::NestedComparison::aiccFull))});
        break;
      case SummaryColumn::NestedAicc:
        c.push_back({std::string(info.key) + "_aicc_noncooperative",
                     cell(ComparisonCell(&fit::NestedComparison::aiccNested))});
        break;
      case SummaryColumn::Verdict:
        // The verdict is worked out from the fit when the cell is asked for, here as its word and
        // in the next case as its recommendation. Without a fit both cells are blank.
        c.push_back({std::string(info.key) + "_verdict", cell([](const AnalysisSummary& s) {
                       return s.fit ? std::string(VerdictOfFit(*s.fit).word) : std::string();
                     })});
        break;
      case SummaryColumn::Recommended:
        c.push_back({std::string(info.key) + "_recommended", cell([](const AnalysisSummary& s) {
                       return s.fit ? std::string(VerdictOfFit(*s.fit).recommended) : std::string();
                     })});
        break;
    }
  }
}

std::unique_ptr<RunTable> MakeSummaryTable() {
  std::vector<SummaryTableColumn> columns;
  // The legacy columns go first and the unit columns last, so an analysis added to the registry's
  // end does not move the legacy columns that are not per method.
  AddLegacySummaryColumns(columns);
  const auto infos = AnalysisInfos();
  // The same `a` selects the registry entry now and the summary in each record later.
  for (size_t a = 0; a < infos.size(); ++a) AddAnalysisSummaryColumns(columns, a, *infos[a]);
  AddUnitColumns(columns);
  // Gives one row for each run, whatever its outcome, so a refused or failed run still shows its
  // message.
  return std::make_unique<ColumnTable<RunRow>>(std::move(columns),
                                               [](const RunRecord& run) { return std::vector<RunRow>{{&run}}; });
}

// --- The results: one row per run and analysis. ---

struct ResultRow {
  const RunRecord* run;
  // Points at an element of the run's own `summaries`, so that vector must not change while rows
  // are in use.
  const AnalysisSummary* s;
};

std::unique_ptr<RunTable> MakeResultsTable() {
  using Get = std::function<std::optional<Extended>(const AnalysisSummary&)>;
  // Wraps a lookup so that it takes a row, with Cell turning the optional into text. `Get` is one
  // named type for lambdas that each have a type of their own.
  auto value = [](Get get) { return [get](const ResultRow& r) { return Cell(get(*r.s)); }; };
  auto reported = [](const char* key, bool low) {
    return [key, low](const ResultRow& r) { return Cell(ReportedEnd(*r.s, key, low)); };
  };
  std::vector<Column<ResultRow>> columns = {
      {"data_file", [](const ResultRow& r) { return r.run->dataFile; }},
      {"method", [](const ResultRow& r) { return std::string(1, r.s->info->digit); }},
      {"status", [](const ResultRow& r) { return r.s->status; }},
      {"n", value([](const AnalysisSummary& s) { return ValueOf(s, "n"); })},
      {"n_low", reported("n", true)},
      {"n_high", reported("n", false)},
      {"n_se", value([](const AnalysisSummary& s) { return SeOf(s, "n"); })},
      {"K", value([](const AnalysisSummary& s) { return ValueOf(s, "K"); })},
      {"K_low", reported("K", true)},
      {"K_high", reported("K", false)},
      {"K_se", value([](const AnalysisSummary& s) { return SeOf(s, "K"); })},
      {"K_range_low", value([](const AnalysisSummary& s) { return RangeEnd(s, "K", true); })},
      {"K_range_high", value([](const AnalysisSummary& s) { return RangeEnd(s, "K", false); })},
      {"error_measure", [](const ResultRow& r) { return std::string(r.s->info->errorName); }},
      {"error", value([](const AnalysisSummary& s) { return s.error; })},
      {"R2", value([](const AnalysisSummary& s) { return s.R2; })},
      {"points", value([](const AnalysisSummary& s) { return s.points; })},
      {"accepted", [](const ResultRow& r) { return Cell(r.s->accepted); }},
      {"message", [](const ResultRow& r) { return r.s->message; }},
      {"error_model", [](const ResultRow& r) { return ErrorModelCell(*r.s); }},
      {"error_ratio", [](const ResultRow& r) { return ErrorRatioCell(*r.s); }},
  };
  // The parameters of the analyses beyond n and K (ω of the cooperative fit), each once, at the end.
  std::vector<const char*> more;
  for (const AnalysisInfo* info : AnalysisInfos())
    for (const SummaryColumn& column : info->summaryColumns) {
      // Tested before the string is made, because columns of other kinds may have a null
      // parameter.
      if (column.kind != SummaryColumn::Value) continue;
      const std::string key = column.parameter;
      bool seen = key == "n" || key == "K";
      // Since `key` is a string, this compares text and not addresses, so two analyses that spell
      // a parameter alike share its columns. With Value columns n, K, w, n, w the list ends up as
      // just w.
      for (const char* m : more) seen = seen || key == m;
      if (!seen) more.push_back(column.parameter);
    }
  // Each further parameter brings four columns: k, k_low, k_high and k_se. Rows of analyses
  // without it leave them blank.
  for (const char* key : more) {
    const std::string k = key;
    columns.push_back({k, value([key](const AnalysisSummary& s) { return ValueOf(s, key); })});
    columns.push_back({k + "_low", reported(key, true)});
    columns.push_back({k + "_high", reported(key, false)});
    columns.push_back({k + "_se", value([key](const AnalysisSummary& s) { return SeOf(s, key); })});
  }
  AddUnitColumns(columns);
  return std::make_unique<ColumnTable<ResultRow>>(std::move(columns), [](const RunRecord& run) {
    std::vector<ResultRow> rows;
    // No summary is filtered out, so failed analyses and those not run have rows too, and a run
    // without summaries has none. The loop variable must remain a reference, or the stored pointer
    // would address a copy that is gone.
    for (const AnalysisSummary& s : run.summaries) rows.push_back({&run, &s});
    return rows;
  });
}

}  // namespace

// With no default in the switch, compilers can warn when a new kind lacks a case. The return after
// it serves a value that matches none of them.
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

// This and the functions below build their table afresh for each call; it is freed once the text
// has been made, and the returned string does not depend on it.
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
