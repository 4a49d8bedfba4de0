#pragma once
// The spreadsheet library of the workbooks, loaded when the first workbook is begun rather than by every
// start of the programs: it and the libraries it loads in turn (zip, compression, cryptography) cost
// each start about 1.5 ms here, and only a workbook uses them.
#include <xlsxwriter.h>

namespace orvalen {

// The library's functions the workbooks call, by their own names.
struct XlsxLibrary {
  decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
  decltype(&::workbook_add_format) workbook_add_format = nullptr;
  decltype(&::format_set_bold) format_set_bold = nullptr;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
  decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
  decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
  decltype(&::workbook_close) workbook_close = nullptr;
  decltype(&::lxw_strerror) lxw_strerror = nullptr;
};

// The library, loaded by the first call (from any thread); throws FileError naming it and why when it
// cannot be loaded, and tries again at the next call.
const XlsxLibrary& Xlsx();

}  // namespace orvalen
