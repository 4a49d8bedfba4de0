#pragma once
// The tables of runs as columns: each table says how a run gives its rows and how each column gives its
// cell of a row (for outputs/RunTables.cpp and outputs/RecordTables.cpp).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outputs/RunTables.h"
#include "results/ConcentrationUnit.h"
#include "results/ValueText.h"

namespace orvalen {

inline std::string Cell(const std::optional<Extended>& x) { return x ? CsvNumber(*x) : ""; }
inline std::string Cell(const std::optional<size_t>& x) { return x ? std::to_string(*x) : ""; }

// The last columns of every table: the unit of the run's concentrations as the user named it (--unit)
// and K's unit, its reciprocal; both empty where no unit was given. The columns are there either way.
template <class Row>
void AddUnitColumns(std::vector<Column<Row>>& columns) {
  columns.push_back({"concentration_unit", [](const Row& r) { return r.run->request.concentrationUnit; }});
  columns.push_back({"K_unit", [](const Row& r) { return KUnitText(r.run->request.concentrationUnit); }});
}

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

// The tables of the records the grid methods keep, and of the curves (outputs/RecordTables.cpp).
std::unique_ptr<RunTable> MakeCandidatesTable();
std::unique_ptr<RunTable> MakeReplicatesTable();
std::unique_ptr<RunTable> MakeCurvesTable();

}  // namespace orvalen
