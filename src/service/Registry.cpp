#include "service/Registry.h"

#include <exception>
#include <vector>

#include "analyses/cooperative/CooperativeAnalysis.h"
#include "analyses/direct/DirectFit.h"
#include "grid/FileNames.h"
#include "grid/methods/Methods.h"
#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"
#include "service/RunAnalysis.h"

namespace orvalen {
namespace {

using Column = SummaryColumn;

// The summary table's columns of a fit: its status and message, then each parameter's estimate with
// its reported interval, in the order outputs list them, then its error measure, the points used and its
// error model with the ratio of the errors where the model has one.
std::vector<SummaryColumn> FitColumns(const models::BindingModel& model) {
  std::vector<SummaryColumn> columns = {{Column::Status}, {Column::Message}};
  for (std::size_t j : model.ReadingOrder()) {
    const char* key = model.Parameters()[j].key;
    columns.insert(columns.end(), {{Column::Value, key}, {Column::Low, key}, {Column::High, key}});
  }
  columns.insert(columns.end(), {{Column::ErrorMeasure}, {Column::Points}, {Column::ErrorModel}, {Column::ErrorRatio}});
  return columns;
}

fit::FitResult MakeDirectFit(const DataSet& asRead, const fit::FitOptions& options, std::span<const FitOutcome>) {
  return fit::FitIsotherm(FitInputOf(asRead), options);
}

// The cooperative fit: its own columns, then its comparison with the non-cooperative fit.
std::vector<SummaryColumn> CooperativeColumns() {
  std::vector<SummaryColumn> columns = FitColumns(models::CooperativeLattice());
  columns.insert(columns.end(), {{Column::FStatistic}, {Column::PValue}, {Column::Aicc}, {Column::NestedAicc},
                                 {Column::Verdict}, {Column::Recommended}});
  return columns;
}

// A cooperative fit that cannot be made (its memory, a fault of its own) is a fit not made: it never
// stops the run or changes what the other analyses found.
fit::FitResult MakeCooperativeFit(const DataSet& asRead, const fit::FitOptions& options,
                                  std::span<const FitOutcome> before) {
  const fit::FitInput input = FitInputOf(asRead);
  // The direct fit of this run, on the same points at the same level and error model, is the
  // non-cooperative fit the comparison needs.
  const fit::FitResult* direct = nullptr;
  for (const FitOutcome& made : before)
    if (made.result.model == &models::NonCooperative()) direct = &made.result;
  try {
    return fit::FitCooperative(input, options, direct);
  } catch (const std::exception&) {
    fit::FitResult none;
    none.model = &models::CooperativeLattice();
    none.level = options.level;
    none.errors = options.errors;
    none.pairs = input.pairs;
    none.pointsUsed = input.nu.size();
    none.estimates.resize(models::CooperativeLattice().Parameters().size());
    return none;
  }
}

const std::vector<Analysis>& Table() {
  // The grid methods' columns in the summary table are those of the results each keeps.
  const std::vector<Column> candidates = {{Column::Status},       {Column::Message},    {Column::Low, "n"},
                                          {Column::High, "n"},    {Column::Low, "K"},   {Column::High, "K"},
                                          {Column::ErrorMeasure}, {Column::R2},         {Column::Points}};
  const std::vector<Column> method2 = {{Column::Status}, {Column::Message},      {Column::Low, "K"},
                                       {Column::High, "K"}, {Column::ErrorMeasure}, {Column::Points}};
  const std::vector<Column> method3 = {{Column::Status}, {Column::Message}, {Column::ErrorMeasure}, {Column::Points}};
  const std::vector<Column> bootstrap = {{Column::Status},       {Column::Message}, {Column::Low, "n"},
                                         {Column::High, "n"},    {Column::Low, "K"},  {Column::High, "K"},
                                         {Column::StandardError, "n"}, {Column::StandardError, "K"}, {Column::R2}};
  using K = AnalysisKind;
  static const std::vector<Analysis> table = {
      {{K::GridMethod, 1, '1', "method1", "Method 1", "Minimum mean square error", "M1", "1", "method 1", "ECM",
        0x1F77B4, Marker::Circle, {ResultExtension("m1"), RankingExtension("m1")}, candidates, nullptr, kMethodSectionTitles[0]}},
      {{K::GridMethod, 2, '2', "method2", "Method 2", "Mean of logarithmic deviations", "M2", "2", "method 2", "ECM",
        0xFF7F0E, Marker::Rectangle, {ResultExtension("m2"), RankingExtension("m2")}, method2, nullptr, kMethodSectionTitles[1]}},
      {{K::GridMethod, 3, '3', "method3", "Method 3", "Median of logarithmic deviations", "M3", "3", "method 3", "EAM",
        0x2CA02C, Marker::Triangle, {ResultExtension("m3"), RankingExtension("m3")}, method3, nullptr, kMethodSectionTitles[2]}},
      {{K::GridMethod, 4, '4', "method4", "Method 4", "Jackknife based methodology", "M4", "4", "method 4", "ECM",
        0xD62728, Marker::RotatedRectangle, {ResultExtension("m4"), RankingExtension("m4")}, candidates, nullptr, kMethodSectionTitles[3]}},
      {{K::GridMethod, 5, '5', "method5", "Method 5", "Bootstrap based methodology", "M5", "5", "method 5", "",
        0x9467BD, Marker::Pentagon, {kBootstrapSummaryExtension, kReplicateExtension}, bootstrap, nullptr, kMethodSectionTitles[4]}},
      {{K::Fit, 0, '6', "direct", "Direct fit", "Direct fit of the isotherm", "Direct", "D", "direct", "SD",
        0x141414, Marker::Star, {kFitExtension}, FitColumns(models::NonCooperative()),
        "Direct fit of the isotherm: ln [E]_b against the model's bound amount at each [E]_f"},
       MakeDirectFit},
      {{K::Fit, 0, '7', "cooperative", "Cooperative fit", "Cooperative fit", "Coop.", "C", "", "SD",
        0x17BECF, Marker::Triangle, {kFitExtension}, CooperativeColumns(),
        "Cooperative fit: ln [E]_b against the cooperative lattice's bound amount at each [E]_f, n, K and ω"},
       MakeCooperativeFit},
  };
  return table;
}

}  // namespace

std::span<const Analysis> Analyses() { return Table(); }

std::span<const AnalysisInfo* const> AnalysisInfos() {
  static const std::vector<const AnalysisInfo*> infos = [] {
    std::vector<const AnalysisInfo*> list;
    for (const Analysis& a : Table()) list.push_back(&a.info);
    return list;
  }();
  return infos;
}

const Analysis* AnalysisOfDigit(char digit) {
  for (const Analysis& a : Table())
    if (a.info.digit == digit) return &a;
  return nullptr;
}

std::string SelectedDigits(const RunRequest& request) {
  std::string digits;
  for (const Analysis& a : Table()) {
    const bool selected = a.info.kind == AnalysisKind::GridMethod
                              ? request.methods[static_cast<size_t>(a.info.method - 1)]
                              : request.fits.find(a.info.digit) != std::string::npos;
    if (selected) digits += a.info.digit;
  }
  return digits;
}

bool SelectDigits(const std::string& digits, RunRequest& request) {
  for (char c : digits)
    if (AnalysisOfDigit(c) == nullptr) return false;
  request.methods.fill(false);
  request.fits.clear();
  for (const Analysis& a : Table()) {
    if (digits.find(a.info.digit) == std::string::npos) continue;
    if (a.info.kind == AnalysisKind::GridMethod)
      request.methods[static_cast<size_t>(a.info.method - 1)] = true;
    else
      request.fits += a.info.digit;
  }
  return true;
}

}  // namespace orvalen
