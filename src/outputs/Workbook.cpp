#include "outputs/Workbook.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "outputs/JsonText.h"
#include "platform/FileError.h"

namespace orvalen {

struct Workbook::Sheet {
  const char* name;
  std::vector<std::vector<std::string>> lines;  // the header, then the rows in input order
  std::unique_ptr<RunTableWriter> writer;
};

namespace {

// The tables of a workbook and their sheets' names, in the order of the sheets.
const std::pair<RunTableKind, const char*> kTables[] = {{RunTableKind::Summary, "summary"},
                                                        {RunTableKind::Results, "results"},
                                                        {RunTableKind::Candidates, "candidates"},
                                                        {RunTableKind::Replicates, "replicates"},
                                                        {RunTableKind::Curves, "curves"}};

// The number a cell of a table holds, when the whole cell is one as the tables write numbers (an integer
// or a real in decimal or scientific form): a file name, a status or an empty cell is text.
std::optional<double> NumberIn(const std::string& cell) {
  if (cell.empty() || cell.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  double x = 0.0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), x);
  if (error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

// The workbook file of the sheets, through a temporary file of the system's, since the library writes to
// a file name only.
class TemporaryFile {
 public:
  TemporaryFile() {
    std::string name = (std::filesystem::temp_directory_path() / "orvalen-XXXXXX.xlsx").string();
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) throw FileError("no temporary file for the workbook: " + std::string(std::strerror(errno)));
    ::close(fd);
    path_ = name;
  }
  ~TemporaryFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::vector<std::vector<std::string>> CsvLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      fields.push_back(std::move(field));
      field.clear();
      lines.push_back(std::move(fields));
      fields.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty() || !fields.empty()) {
    fields.push_back(std::move(field));
    lines.push_back(std::move(fields));
  }
  return lines;
}

Workbook::Workbook(size_t rowLimit) : rowLimit_(std::max<size_t>(rowLimit, 3)) {
  for (const auto& [kind, name] : kTables) {
    auto sheet = std::make_unique<Sheet>();
    sheet->name = name;
    Sheet* target = sheet.get();
    sheet->writer = std::make_unique<RunTableWriter>(kind, [target](const std::string& text) {
      for (std::vector<std::string>& line : CsvLines(text)) target->lines.push_back(std::move(line));
    });
    sheets_.push_back(std::move(sheet));
  }
}

Workbook::~Workbook() = default;

void Workbook::Add(size_t index, const RunRecord& run) {
  for (const auto& sheet : sheets_) sheet->writer->Add(index, run);
}

void Workbook::AddTo(RunTableKind kind, size_t index, const RunRecord& run) {
  for (size_t t = 0; t < std::size(kTables); ++t)
    if (kTables[t].first == kind) sheets_[t]->writer->Add(index, run);
}

std::string Workbook::Bytes() const {
  TemporaryFile file;
  lxw_workbook* book = workbook_new(file.path().c_str());
  if (book == nullptr) throw FileError("the workbook cannot be made in " + file.path());
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  for (const auto& sheet : sheets_) {
    const std::vector<std::vector<std::string>>& lines = sheet->lines;
    const std::vector<std::string> header = lines.empty() ? std::vector<std::string>() : lines.front();
    const size_t rows = lines.empty() ? 0 : lines.size() - 1;
    // A sheet holds its header and rowLimit_ - 1 rows; one that does not hold the rest gives its last row
    // to the name of the sheet they continue on.
    size_t next = 0;
    for (int part = 1; part == 1 || next < rows; ++part) {
      const std::string name = part == 1 ? sheet->name : std::string(sheet->name) + " (" + std::to_string(part) + ")";
      lxw_worksheet* ws = workbook_add_worksheet(book, name.c_str());
      if (ws == nullptr) {
        workbook_close(book);
        throw FileError("the workbook cannot take the sheet " + name);
      }
      for (size_t c = 0; c < header.size(); ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), json::Utf8Text(header[c]).c_str(), bold);
      worksheet_freeze_panes(ws, 1, 0);
      const bool fits = rows - next <= rowLimit_ - 1;
      const size_t take = fits ? rows - next : rowLimit_ - 2;
      for (size_t r = 0; r < take; ++r) {
        const std::vector<std::string>& line = lines[1 + next + r];
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (size_t c = 0; c < line.size(); ++c) {
          const auto col = static_cast<lxw_col_t>(c);
          if (line[c].empty()) continue;
          if (const std::optional<double> x = NumberIn(line[c])) {
            worksheet_write_number(ws, row, col, *x, nullptr);
          } else {
            worksheet_write_string(ws, row, col, json::Utf8Text(line[c]).c_str(), nullptr);
          }
        }
      }
      next += take;
      if (!fits) {
        const std::string note = "The table continues on the sheet " + std::string(sheet->name) + " (" +
                                 std::to_string(part + 1) + ").";
        worksheet_write_string(ws, static_cast<lxw_row_t>(take + 1), 0, note.c_str(), bold);
      }
    }
  }
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR) throw FileError(std::string("the workbook cannot be written: ") + lxw_strerror(closed));
  std::ifstream in(file.path(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) throw FileError("the workbook cannot be read back from " + file.path());
  return bytes;
}

}  // namespace orvalen
