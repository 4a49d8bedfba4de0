#pragma once
// What every output knows of an analysis, one record per analysis: its names, its digit, its colour and
// marker, the run files it writes and the shape of its columns. The service's registry holds one of these
// per analysis, in the order every output lists them (service/Registry.h); the figures, tables, JSON and
// window read them from there, never from a list of their own.
#include <cstdint>
#include <string>
#include <vector>

namespace orvalen {

enum class AnalysisKind {
  GridMethod,  // one of the five methods of the run sequence; its results are read back from its files
  Fit,         // a fit of a binding model on the fit engine, made after the methods, written to <base>.FIT
};

// The shapes of the markers of an analysis's points.
enum class Marker { Circle, Rectangle, Triangle, RotatedRectangle, Pentagon, Star };

// One column of an analysis in the summary table (after the columns that scripts have read from the
// first version on). `parameter` names the estimate the column shows, where it shows one. The last
// kinds are those of a fit compared with a nested model's (fit::NestedComparison): its F, p value and
// the two AICc, and the verdict on cooperativity with the analysis whose fit it recommends.
struct SummaryColumn {
  enum Kind {
    Status, Message, Value, Low, High, StandardError, ErrorMeasure, R2, Points, ErrorModel, ErrorRatio,
    FStatistic, PValue, Aicc, NestedAicc, Verdict, Recommended
  } kind;
  const char* parameter = nullptr;
};

struct AnalysisInfo {
  AnalysisKind kind;
  int method;             // 1 to 5 for a grid method, 0 for a fit
  char digit;             // its digit for -m, the repeat line and the tables' "method" column
  const char* key;        // for programs: the JSON member of a fit ("direct")
  const char* label;      // the results pane's first column ("Method 1", "Direct fit")
  const char* name;       // the text of its check box, and its name in the JSON and the pane
  const char* legend;     // its name in the Scatchard legend ("M1", "Direct")
  const char* mark;       // one character naming it in the residual legends ("1", "D")
  const char* columns;    // the first words of its columns in the summary table ("method 1", "direct"), or
                          // empty: its columns are named in snake case after its key
  const char* errorName;  // its error measure ("ECM", "EAM", "SD"), or empty
  uint32_t colour;        // 0xRRGGBB, of its curve and its points
  Marker marker;
  std::vector<std::string> extensions;  // the run files it writes, beside the report and the data copy
  std::vector<SummaryColumn> summaryColumns;
  const char* fitTitle = nullptr;  // a fit: the first line of its section of <base>.FIT
  const char* reportTitle = nullptr;  // a grid method: the title of its section of the report, after
                                      // " * Method k: " (where `name` is its check box's text)
};

}  // namespace orvalen
