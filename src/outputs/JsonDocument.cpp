/*
 * Serialises finished runs to JSON, either as one indented document or as one compact line per
 * run. Both forms go through the same templates, which differ only in the writer type they are
 * given, so a run has the same members in each. Control descends from the run to its methods, fits
 * and warnings; some helpers open and close their own object, while others add members to the one
 * their caller holds open, so calls must keep that nesting. The line writer serialises a run when
 * it is added and leaves the ordering to InInputOrder.
 */
#include "outputs/JsonDocument.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "grid/Messages.h"
#include "outputs/JsonFit.h"
#include "outputs/JsonGlobal.h"
#include "outputs/JsonSignal.h"
#include "outputs/JsonText.h"
#include "results/ConcentrationUnit.h"
#include "results/Verdict.h"
#include "service/Registry.h"

namespace orvalen {
namespace {

using namespace json;

// These words are part of the document's format, so changing one affects its readers. The return
// after the switch covers a value outside the enumerators.
const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Finished:
      return "finished";
    case RunOutcome::Refused:
      return "refused";
    case RunOutcome::SetupFailed:
      return "setupFailed";
    case RunOutcome::Abandoned:
      return "abandoned";
  }
  return "abandoned";
}

template <class JsonWriter>
void WriteSettings(JsonWriter& w, const RunSettings& s) {
  w.StartObject();
  Key(w, "digits");
  w.Uint(s.Digits);
  Key(w, "tabularLength");
  w.Uint(s.TabularLength);
  Key(w, "tolerance");
  Number(w, s.Tolerance);
  Key(w, "tPearsonR2");
  Number(w, s.TPearsonR2.ToExtended());
  Key(w, "tIntercept");
  Number(w, s.TIntercept.ToExtended());
  Key(w, "tSlope");
  Number(w, s.TSlope.ToExtended());
  Key(w, "tBootstrap");
  Number(w, s.TBootstrap.ToExtended());
  Key(w, "unitPartitions");
  w.Uint(s.UnitPartitions);
  Key(w, "partitionStep");
  Number(w, s.PartitionStep);
  Key(w, "bootstrapReplications");
  w.Uint(s.BootstrapReplications);
  w.EndObject();
}

// Adds members to the method object that the caller has open. `layout` must belong to the same
// method as `m`, since it supplies the key for each field by position.
template <class JsonWriter>
void WriteCandidateMethod(JsonWriter& w, const CandidateLayout& layout, const CandidateMethodResults& m) {
  Key(w, "errorMeasure");
  w.String(layout.fields[layout.errorField]);
  Key(w, "candidates");
  w.StartArray();
  // `ranking` holds indices into the candidates, best place first as `rank` counts them. The rank
  // is counted from 1 but the candidate number stays the index from 0: a ranking of 2, 0, 1 writes
  // candidate 2 with rank 1.
  for (size_t r = 0; r < m.ranking.size(); ++r) {
    const uint16_t j = m.ranking[r];
    const Values& fields = m.file.candidates[j];
    w.StartObject();
    Key(w, "rank");
    w.Uint64(r + 1);
    Key(w, "candidate");
    w.Uint(j);
    for (size_t f = 0; f < fields.size(); ++f) {
      Key(w, layout.keys[f]);
      Number(w, fields[f]);
    }
    // The report shows the number of data used, u + 1.
    Key(w, "noData");
    // The last field is u, so a candidate must have at least one field. With u = 7 this writes 8,
    // while the field itself is still written as 7 under its own key.
    Number(w, fields.back() + 1.0L);
    w.EndObject();
  }
  w.EndArray();
  if (m.file.ranges) {
    Key(w, "ranges");
    w.StartObject();
    for (size_t k = 0; k < 4; ++k) {
      Key(w, kRangeKeys[k]);
      Number(w, (*m.file.ranges)[k]);
    }
    w.EndObject();
  }
}

template <class JsonWriter>
void WriteTriple(JsonWriter& w, const char* key, const std::array<Extended, 3>& values) {
  Key(w, key);
  w.StartObject();
  for (size_t j = 0; j < 3; ++j) {
    Key(w, kBootstrapQuantities[j]);
    Number(w, values[j]);
  }
  w.EndObject();
}

// Adds two members to the open method object. The key "replicates" occurs at two levels: inside
// `summary` it is a number, beside `summary` it is the array of single results.
template <class JsonWriter>
void WriteBootstrap(JsonWriter& w, const BootstrapResults& b) {
  const BootstrapSummary& s = b.summary;
  Key(w, "summary");
  w.StartObject();
  Key(w, "replicates");
  Number(w, s.replicates);
  WriteTriple(w, "mean", s.mean);
  WriteTriple(w, "standardError", s.standardError);
  WriteTriple(w, "zScore", s.zScore);
  // A Z-score of −1 marks a quantity without spread, which the report prints as "BIG".
  Key(w, "noSpread");
  w.StartObject();
  for (size_t j = 0; j < 3; ++j) {
    Key(w, kBootstrapQuantities[j]);
    w.Bool(IsBigMarker(s.zScore[j]));
  }
  w.EndObject();
  Key(w, "interval");
  w.StartObject();
  for (size_t j = 0; j < 3; ++j) {
    Key(w, kBootstrapQuantities[j]);
    w.StartObject();
    Key(w, "low");
    Number(w, s.low[j]);
    Key(w, "high");
    Number(w, s.high[j]);
    w.EndObject();
  }
  w.EndObject();
  w.EndObject();
  Key(w, "replicates");
  w.StartArray();
  for (const ReplicateResult& r : b.replicates) {
    w.StartObject();
    Key(w, "n");
    Number(w, r.n);
    Key(w, "K");
    Number(w, r.K);
    Key(w, "R2");
    Number(w, r.R2);
    w.EndObject();
  }
  w.EndArray();
}

// Needs `record.results` to be set, which the caller checks. Each grid method of the registry gets
// an entry, in the registry's order, even when it did not run; such an entry ends after its
// status.
template <class JsonWriter>
void WriteMethods(JsonWriter& w, const RunRecord& record) {
  Key(w, "methods");
  w.StartArray();
  for (const Analysis& a : Analyses()) {
    if (a.info.kind != AnalysisKind::GridMethod) continue;
    // The registry numbers methods from 1 and the arrays here from 0. Places 0 to 3 are the
    // candidate methods and place 4 is the bootstrap, so method 5 reads status[4].
    const size_t k = static_cast<size_t>(a.info.method - 1);
    const MethodStatus status = record.results->status[k];
    w.StartObject();
    Key(w, "method");
    w.Uint(static_cast<unsigned>(k + 1));
    Key(w, "name");
    w.String(a.info.name);
    Key(w, "checkBoxLabel");
    w.String(a.info.name);
    Key(w, "reportTitle");
    w.String(a.info.reportTitle);
    Key(w, "status");
    w.String(status == MethodStatus::NotRun ? "notRun" : status == MethodStatus::Failed ? "failed" : "succeeded");
    // Written for a failed bootstrap as well as a successful one, so the seed of a failure is on
    // record too.
    if (k == 4 && status != MethodStatus::NotRun && record.report.seedUsed) {
      Key(w, "seed");
      w.Uint(*record.report.seedUsed);
    }
    if (status == MethodStatus::Failed) {
      Key(w, "message");
      w.String(kMethodFailureMessages[k]);
    } else if (status == MethodStatus::Succeeded) {
      if (k < 4) {
        // A status of Succeeded must mean that this method's results are present: neither this
        // dereference nor the bootstrap's below is checked.
        WriteCandidateMethod(w, LayoutOfMethod(static_cast<int>(k + 1)), *record.results->candidates[k]);
      } else {
        WriteBootstrap(w, *record.results->bootstrap);
      }
    }
    w.EndObject();
  }
  w.EndArray();
}

// The test of cooperativity: the cooperative fit's comparison with the non-cooperative fit on the same
// points, the verdict and the analysis whose fit stands.
template <class JsonWriter>
void WriteComparison(JsonWriter& w, const fit::FitResult& f) {
  // The caller passes only a fit whose `nested` is set.
  const fit::NestedComparison& c = *f.nested;
  const CooperativityVerdict verdict = VerdictOfFit(f);
  w.StartObject();
  Key(w, "made");
  w.Bool(c.made);
  // A comparison that was not made leaves out its statistics, but the verdict, its text and the
  // recommended analysis are still written.
  if (c.made) {
    const auto real = [&w](const char* key, double x) {
      Key(w, key);
      Real(w, x);
    };
    Key(w, "points");
    w.Uint64(c.points);
    // In the members of `c`, "nested" is the non-cooperative model and "full" the cooperative one;
    // the keys use the latter words. `extra` and `dof` are the two degrees of freedom of F.
    Key(w, "dfNumerator");
    w.Uint64(c.extra);
    Key(w, "dfDenominator");
    w.Uint64(c.dof);
    real("sumOfSquaresNonCooperative", c.sumNested);
    real("sumOfSquaresCooperative", c.sumFull);
    real("F", c.F);
    real("p", c.p);
    real("aiccNonCooperative", c.aiccNested);
    real("aiccCooperative", c.aiccFull);
    real("level", c.level);
    Key(w, "fTestRejects");
    w.Bool(c.rejectsNested);
    Key(w, "aiccPrefersCooperative");
    w.Bool(c.aiccPrefersFull);
  }
  Key(w, "verdict");
  w.String(verdict.word);
  Key(w, "verdictText");
  Text(w, verdict.text);
  Key(w, "recommended");
  w.String(verdict.recommended);
  w.EndObject();
}

// Each fit of the registry under its key: null when it did not run. Then the comparison of a fit with
// its nested model's (null when no such fit ran).
template <class JsonWriter>
void WriteFits(JsonWriter& w, const RunRecord& record) {
  const fit::FitResult* compared = nullptr;
  for (const Analysis& a : Analyses()) {
    if (a.info.kind != AnalysisKind::Fit) continue;
    // The key comes before the test for a result, so a reader finds every fit of the registry,
    // with null for one that did not run.
    Key(w, a.info.key);
    const fit::FitResult* fit = record.analysis.FitOf(a.info);
    if (fit == nullptr)
      w.Null();
    else
      WriteFit(w, *fit);
    // Should several fits carry a comparison, the last one in the registry's order is the one
    // written.
    if (fit != nullptr && fit->nested) compared = fit;
  }
  Key(w, "comparison");
  if (compared == nullptr)
    w.Null();
  else
    WriteComparison(w, *compared);
}

template <class JsonWriter>
void WriteWarnings(JsonWriter& w, const RunRecord& record) {
  WriteWarningList(w, record.analysis.warnings);
}

// One run as a complete object. Data, unit and conversion are null when absent, so their keys can
// be relied on; `readError`, `methods` and a message's `detail` are left out instead, and a reader
// must test for them.
template <class JsonWriter>
void WriteRun(JsonWriter& w, const RunRecord& record) {
  w.StartObject();
  Key(w, "dataFile");
  Text(w, record.dataFile);
  Key(w, "upperExtreme");
  w.Int(record.request.upperExtreme);
  Key(w, "methodsSelected");
  w.StartArray();
  // Selected methods are listed by number from 1: flags set at places 0 and 4 give [1, 5].
  for (size_t k = 0; k < 5; ++k)
    if (record.request.methods[k]) w.Uint(static_cast<unsigned>(k + 1));
  w.EndArray();
  Key(w, "outcome");
  w.String(OutcomeName(record.report.outcome));
  Key(w, "messages");
  w.StartArray();
  for (const ShownMessage& m : record.messages) {
    w.StartObject();
    Key(w, "text");
    Text(w, m.text);
    if (!m.detail.empty()) {
      Key(w, "detail");
      Text(w, m.detail);
    }
    w.EndObject();
  }
  w.EndArray();

  Key(w, "dataAsRead");
  if (record.asRead) {
    w.StartObject();
    Key(w, "dnaTotal");
    Number(w, record.asRead->DnaTotal);
    Key(w, "bound");
    Numbers(w, record.asRead->X);
    Key(w, "free");
    Numbers(w, record.asRead->Y);
    w.EndObject();
  } else {
    w.Null();
  }
  // The unit the user named for the data (none: the data file names none) and K's, its reciprocal.
  Key(w, "concentrationUnit");
  if (record.request.concentrationUnit.empty()) {
    w.Null();
  } else {
    Text(w, record.request.concentrationUnit);
  }
  Key(w, "KUnit");
  if (record.request.concentrationUnit.empty()) {
    w.Null();
  } else {
    Text(w, KUnitText(record.request.concentrationUnit));
  }
  Key(w, "dataConverted");
  if (record.results) {
    w.StartObject();
    Key(w, "nu");
    Numbers(w, record.results->converted.nu);
    Key(w, "nuOverL");
    Numbers(w, record.results->converted.nuOverL);
    w.EndObject();
  } else {
    w.Null();
  }
  if (!record.readError.empty()) {
    Key(w, "readError");
    Text(w, record.readError);
  }
  // The methods' statuses live in the results, so a run without results has no `methods` member at
  // all.
  if (record.results) WriteMethods(w, record);
  WriteFits(w, record);
  WriteWarnings(w, record);
  w.EndObject();
}

// Adds the leading members to the object the caller has open. Both forms call it, so each line of
// JSON Lines can be read without the others.
template <class JsonWriter>
void WriteProgram(JsonWriter& w, const RunSettings& settings, const std::string& programVersion) {
  Key(w, "schema");
  w.Int(kJsonSchemaVersion);
  Key(w, "program");
  w.StartObject();
  Key(w, "name");
  w.String("orvalen");
  Key(w, "version");
  Text(w, programVersion);
  w.EndObject();
  Key(w, "settings");
  WriteSettings(w, settings);
}

// The writers' buffers grow through this allocator: a buffer that cannot grow is "Out of memory", where
// the library's own allocator would go on writing through a null pointer.
class CheckedAllocator {
 public:
  // RapidJSON reads this constant to learn that blocks must be given back through Free.
  static const bool kNeedFree = true;
  void* Malloc(size_t size) {
    if (size == 0) return nullptr;
    void* p = std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  void* Realloc(void* original, size_t, size_t newSize) {
    // Handled apart because what realloc does with a size of zero differs between C libraries;
    // here the block is freed and null returned.
    if (newSize == 0) {
      std::free(original);
      return nullptr;
    }
    void* p = std::realloc(original, newSize);
    // A failed realloc leaves the original block valid and with its owner, which still has to free
    // it.
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  static void Free(void* p) { std::free(p); }
};

using JsonBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, CheckedAllocator>;
using JsonPrettyWriter = rapidjson::PrettyWriter<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, CheckedAllocator>;
using JsonLineWriter = rapidjson::Writer<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, CheckedAllocator>;

}  // namespace

// Builds the whole document in memory before returning it. A null `global` or `signal` leaves its
// member out rather than writing null.
std::string RunsJson(const std::vector<RunRecord>& runs, const RunSettings& settings,
                     const std::string& programVersion, const GlobalRecord* global, const SignalRecord* signal) {
  JsonBuffer buffer;
  JsonPrettyWriter w(buffer);
  w.SetIndent(' ', 2);
  w.StartObject();
  WriteProgram(w, settings, programVersion);
  Key(w, "runs");
  w.StartArray();
  for (const RunRecord& record : runs) WriteRun(w, record);
  w.EndArray();
  if (global != nullptr) WriteGlobal(w, *global);
  if (signal != nullptr) WriteSignal(w, *signal);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// The compact writer puts no line breaks between tokens, and JSON escapes those inside strings, so
// the only line end is the one appended here.
std::string RunJsonLine(const RunRecord& record, size_t index, const RunSettings& settings,
                        const std::string& programVersion) {
  JsonBuffer buffer;
  JsonLineWriter w(buffer);
  w.StartObject();
  WriteProgram(w, settings, programVersion);
  Key(w, "index");
  w.Uint64(index);
  Key(w, "run");
  WriteRun(w, record);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// The settings and version are kept as copies, because lines are made in later calls to Add.
JsonLinesWriter::JsonLinesWriter(std::function<void(const std::string&)> emit, const RunSettings& settings,
                                 std::string programVersion)
    : lines_(std::move(emit)), settings_(settings), programVersion_(std::move(programVersion)) {}

void JsonLinesWriter::Add(size_t index, const RunRecord& record) {
  if (index < lines_.Written()) return;  // written already: not serialised again
  lines_.Add(index, RunJsonLine(record, index, settings_, programVersion_));
}

}  // namespace orvalen
