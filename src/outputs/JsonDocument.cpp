#include "outputs/JsonDocument.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "platform/NumberText.h"

namespace orvalen {

const char* const kMethodNames[5] = {"Minimum mean square error", "Mean of logarithmic deviations",
                                     "Median of logarithmic deviations", "Jackknife based methodology",
                                     "Bootstrap based methodology"};

std::string JsonNumberText(Extended x) {
  if (!std::isfinite(x)) return "null";
  return ExtendedToText(x, 21);
}

namespace {

// Every writer below is a template over the rapidjson writer, so that the document is pretty and each
// line of JSON Lines compact, from one description of the fields.

// True when the bytes are well-formed UTF-8.
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07u;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3Fu);
    }
    const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// File names and messages are 8-bit text; a text that is not UTF-8 is taken as Latin-1, so the document
// stays valid JSON whatever bytes a file name holds.
template <class JsonWriter>
void Text(JsonWriter& w, const std::string& text) {
  if (IsUtf8(text)) {
    w.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return;
  }
  std::string utf8;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      utf8 += ch;
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  w.String(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()));
}

template <class JsonWriter>
void Key(JsonWriter& w, const char* key) { w.Key(key); }

template <class JsonWriter>
void Number(JsonWriter& w, Extended x) {
  const std::string text = JsonNumberText(x);
  if (text == "null") {
    w.Null();
  } else {
    w.RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
  }
}

template <class JsonWriter>
void Numbers(JsonWriter& w, const Values& values) {
  w.StartArray();
  for (Extended v : values) Number(w, v);
  w.EndArray();
}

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

template <class JsonWriter>
void WriteCandidateMethod(JsonWriter& w, const CandidateLayout& layout, const CandidateMethodResults& m) {
  Key(w, "errorMeasure");
  w.String(layout.fields[layout.errorField]);
  Key(w, "candidates");
  w.StartArray();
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

template <class JsonWriter>
void WriteMethods(JsonWriter& w, const RunRecord& record) {
  Key(w, "methods");
  w.StartArray();
  for (size_t k = 0; k < 5; ++k) {
    const MethodStatus status = record.results->status[k];
    w.StartObject();
    Key(w, "method");
    w.Uint(static_cast<unsigned>(k + 1));
    Key(w, "name");
    w.String(kMethodNames[k]);
    Key(w, "status");
    w.String(status == MethodStatus::NotRun ? "notRun" : status == MethodStatus::Failed ? "failed" : "succeeded");
    if (k == 4 && status != MethodStatus::NotRun && record.report.seedUsed) {
      Key(w, "seed");
      w.Uint(*record.report.seedUsed);
    }
    if (status == MethodStatus::Failed) {
      Key(w, "message");
      w.String(kMethodFailureMessages[k]);
    } else if (status == MethodStatus::Succeeded) {
      if (k < 4) {
        WriteCandidateMethod(w, LayoutOfMethod(static_cast<int>(k + 1)), *record.results->candidates[k]);
      } else {
        WriteBootstrap(w, *record.results->bootstrap);
      }
    }
    w.EndObject();
  }
  w.EndArray();
}

// A double of the direct fit; JSON has no number for an infinity, which an open end may be.
template <class JsonWriter>
void Real(JsonWriter& w, double x) {
  if (std::isfinite(x))
    w.Double(x);
  else
    w.Null();
}

// An interval of the direct fit: each end's value and whether the data bound it ("open": they do not; the
// value is then the bound of n, or null for no end at all).
template <class JsonWriter>
void WriteInterval(JsonWriter& w, const char* key, const fit::Interval& interval) {
  Key(w, key);
  w.StartObject();
  const std::pair<const char*, const fit::IntervalEnd*> ends[] = {{"low", &interval.low}, {"high", &interval.high}};
  for (const auto& [name, end] : ends) {
    Key(w, name);
    w.StartObject();
    Key(w, "value");
    Real(w, end->value);
    Key(w, "open");
    w.Bool(end->open);
    w.EndObject();
  }
  w.EndObject();
}

template <class JsonWriter>
void WriteDirect(JsonWriter& w, const RunRecord& record) {
  Key(w, "direct");
  if (!record.analysis.direct) {
    w.Null();
    return;
  }
  const fit::DirectFitResult& d = *record.analysis.direct;
  w.StartObject();
  Key(w, "fitted");
  w.Bool(d.fitted);
  Key(w, "pointsUsed");
  w.Uint64(d.pointsUsed);
  Key(w, "pairs");
  w.Uint64(d.pairs);
  if (d.fitted) {
    const std::pair<const char*, double> values[] = {
        {"n", d.n},         {"K", d.K},       {"lnK", d.lnK},           {"level", d.level},
        {"t", d.t},         {"seN", d.seN},   {"seLnK", d.seLnK},       {"correlation", d.correlation},
        {"sumOfSquares", d.sumOfSquares},     {"residualSd", d.residualSd}};
    for (const auto& [name, value] : values) {
      Key(w, name);
      Real(w, value);
    }
    WriteInterval(w, "profileN", d.profileN);
    WriteInterval(w, "profileK", d.profileK);
    if (d.asymptotic) {
      WriteInterval(w, "asymptoticN", d.asymptoticN);
      WriteInterval(w, "asymptoticK", d.asymptoticK);
    }
    Key(w, "iterations");
    w.Int(d.iterations);
    Key(w, "converged");
    w.Bool(d.converged);
    Key(w, "nAtBound");
    w.Bool(d.nAtBound);
    Key(w, "identifiable");
    w.Bool(d.identifiable);
  }
  w.EndObject();
}

template <class JsonWriter>
void WriteWarnings(JsonWriter& w, const RunRecord& record) {
  Key(w, "warnings");
  w.StartArray();
  for (const fit::Warning& warning : record.analysis.warnings) {
    w.StartObject();
    Key(w, "code");
    Text(w, warning.code);
    Key(w, "text");
    Text(w, warning.text);
    w.EndObject();
  }
  w.EndArray();
}

template <class JsonWriter>
void WriteRun(JsonWriter& w, const RunRecord& record) {
  w.StartObject();
  Key(w, "dataFile");
  Text(w, record.dataFile);
  Key(w, "upperExtreme");
  w.Int(record.request.upperExtreme);
  Key(w, "methodsSelected");
  w.StartArray();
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
  if (record.results) WriteMethods(w, record);
  WriteDirect(w, record);
  WriteWarnings(w, record);
  w.EndObject();
}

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

}  // namespace

std::string RunsJson(const std::vector<RunRecord>& runs, const RunSettings& settings,
                     const std::string& programVersion) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  w.SetIndent(' ', 2);
  w.StartObject();
  WriteProgram(w, settings, programVersion);
  Key(w, "runs");
  w.StartArray();
  for (const RunRecord& record : runs) WriteRun(w, record);
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

std::string RunJsonLine(const RunRecord& record, size_t index, const RunSettings& settings,
                        const std::string& programVersion) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  WriteProgram(w, settings, programVersion);
  Key(w, "index");
  w.Uint64(index);
  Key(w, "run");
  WriteRun(w, record);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

JsonLinesWriter::JsonLinesWriter(std::function<void(const std::string&)> emit, const RunSettings& settings,
                                 std::string programVersion)
    : lines_(std::move(emit)), settings_(settings), programVersion_(std::move(programVersion)) {}

void JsonLinesWriter::Add(size_t index, const RunRecord& record) {
  if (index < lines_.Written()) return;  // written already: not serialised again
  lines_.Add(index, RunJsonLine(record, index, settings_, programVersion_));
}

}  // namespace orvalen
