#include "outputs/Workbook.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "outputs/JsonText.h"
#include "outputs/XlsxLibrary.h"
#include "platform/FileError.h"

namespace orvalen {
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

}  // namespace

// The library's workbook, made in a temporary file of the system's, since the library writes to a file
// name only; the file goes when the workbook does.
struct Workbook::Book {
  const XlsxLibrary& xlsx = Xlsx();
  std::string path;
  lxw_workbook* book = nullptr;
  lxw_format* bold = nullptr;

  Book() {
    std::string name = (std::filesystem::temp_directory_path() / "orvalen-XXXXXX.xlsx").string();
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) throw FileError("no temporary file for the workbook: " + std::string(std::strerror(errno)));
    ::close(fd);
    path = name;
    // Each sheet's rows go to a temporary file of the library's as they come, not to memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    book = xlsx.workbook_new_opt(path.c_str(), &options);
    if (book == nullptr) {
      std::filesystem::remove(path);
      throw FileError("the workbook cannot be begun");
    }
    bold = xlsx.workbook_add_format(book);
    xlsx.format_set_bold(bold);
  }
  ~Book() {
    if (book != nullptr) xlsx.workbook_close(book);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

// One table's sheets: the one being written, and its next row. A row is held back until the next one
// comes, so a sheet gives its last row to the name of the next sheet only when there is more.
struct Workbook::Sheet {
  Book* book;
  const char* name;
  size_t rowLimit;
  std::unique_ptr<RunTableWriter> writer;
  std::vector<std::string> header;
  lxw_worksheet* current = nullptr;
  int part = 0;
  size_t nextRow = 0;
  std::optional<std::vector<std::string>> held;

  void Begin() {
    ++part;
    const std::string title = part == 1 ? std::string(name) : std::string(name) + " (" + std::to_string(part) + ")";
    current = book->xlsx.workbook_add_worksheet(book->book, title.c_str());
    if (current == nullptr) throw FileError("the workbook cannot take the sheet " + title);
    for (size_t c = 0; c < header.size(); ++c)
      Check(book->xlsx.worksheet_write_string(current, 0, static_cast<lxw_col_t>(c), ShownText(header[c]).c_str(),
                                   book->bold));
    book->xlsx.worksheet_freeze_panes(current, 1, 0);
    nextRow = 1;
  }
  void Check(lxw_error error) const {
    if (error != LXW_NO_ERROR)
      throw FileError(std::string("the workbook cannot be written: ") + book->xlsx.lxw_strerror(error));
  }
  void Write(const std::vector<std::string>& line) {
    const auto row = static_cast<lxw_row_t>(nextRow++);
    for (size_t c = 0; c < line.size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      if (line[c].empty()) continue;
      if (const std::optional<double> x = NumberIn(line[c])) {
        Check(book->xlsx.worksheet_write_number(current, row, col, *x, nullptr));
      } else {
        Check(book->xlsx.worksheet_write_string(current, row, col, ShownText(line[c]).c_str(), nullptr));
      }
    }
  }
  // Writes the row held back, now that another follows (or, with `last`, none does).
  void Release(bool last) {
    if (!held) return;
    if (!last && nextRow == rowLimit - 1) {
      const std::string note =
          "The table continues on the sheet " + std::string(name) + " (" + std::to_string(part + 1) + ").";
      Check(book->xlsx.worksheet_write_string(current, static_cast<lxw_row_t>(nextRow), 0, note.c_str(), book->bold));
      Begin();
    }
    Write(*held);
    held.reset();
  }
  void Take(const std::string& text) {
    for (std::vector<std::string>& line : CsvLines(text)) {
      if (current == nullptr) {
        header = std::move(line);
        Begin();
        continue;
      }
      Release(false);
      held = std::move(line);
    }
  }
};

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

Workbook::Workbook(size_t rowLimit) : book_(std::make_unique<Book>()) {
  for (const auto& [kind, name] : kTables) {
    auto sheet = std::make_unique<Sheet>();
    sheet->book = book_.get();
    sheet->name = name;
    sheet->rowLimit = std::max<size_t>(rowLimit, 3);
    Sheet* target = sheet.get();
    sheet->writer = std::make_unique<RunTableWriter>(kind, [target](const std::string& text) { target->Take(text); });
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

void Workbook::Finish(const std::function<void(const std::string&)>& emit) {
  for (const auto& sheet : sheets_) sheet->Release(true);
  const lxw_error closed = book_->xlsx.workbook_close(book_->book);
  book_->book = nullptr;
  if (closed != LXW_NO_ERROR)
    throw FileError(std::string("the workbook cannot be written: ") + book_->xlsx.lxw_strerror(closed));
  std::ifstream in(book_->path, std::ios::binary);
  std::string piece(1 << 16, '\0');
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (in.gcount() > 0) emit(piece.substr(0, static_cast<size_t>(in.gcount())));
  }
  if (in.bad() || !in.eof()) throw FileError("the workbook cannot be read back from its temporary file");
}

std::string Workbook::Finish() {
  std::string bytes;
  Finish([&bytes](const std::string& piece) { bytes += piece; });
  return bytes;
}

}  // namespace orvalen
