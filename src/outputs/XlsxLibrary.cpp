/*
 * Loads the spreadsheet library at run time and fills one process-wide table of pointers to its
 * functions. Xlsx takes a lock, opens the library and has Bind look up each pointer by name. Once
 * all are bound, later calls return the same table without loading again.
 */
#include "outputs/XlsxLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/FileError.h"

namespace orvalen {
namespace {

// Sets `function` to the library's function of that name.
template <class Function>
void Bind(void* library, const char* name, Function& function) {
  void* found = ::dlsym(library, name);
  if (found == nullptr)
    throw FileError(std::string("the workbook's library " ORVALEN_XLSXWRITER_LIBRARY " has no function ") + name);
  function = reinterpret_cast<Function>(found);
}

}  // namespace

const XlsxLibrary& Xlsx() {
  static std::mutex mutex;
  static XlsxLibrary library;
  static bool loaded = false;
  const std::lock_guard<std::mutex> lock(mutex);
  if (loaded) return library;
  // Kept loaded to the end of the process, as a library linked to the program would be.
  void* handle = ::dlopen(ORVALEN_XLSXWRITER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Reading the message also clears it, so it is kept in a variable: a second dlerror call would
    // give null.
    const char* why = ::dlerror();
    throw FileError(std::string("the workbook's library " ORVALEN_XLSXWRITER_LIBRARY " cannot be loaded") +
                    (why != nullptr ? std::string(": ") + why : std::string()));
  }
  Bind(handle, "workbook_new_opt", library.workbook_new_opt);
  Bind(handle, "workbook_add_format", library.workbook_add_format);
  Bind(handle, "format_set_bold", library.format_set_bold);
  Bind(handle, "workbook_add_worksheet", library.workbook_add_worksheet);
  Bind(handle, "worksheet_write_string", library.worksheet_write_string);
  Bind(handle, "worksheet_write_number", library.worksheet_write_number);
  Bind(handle, "worksheet_freeze_panes", library.worksheet_freeze_panes);
  Bind(handle, "workbook_close", library.workbook_close);
  Bind(handle, "lxw_strerror", library.lxw_strerror);
  // Set only after the last Bind: if one throws, this stays false, and the next call opens and
  // binds anew instead of returning a half-filled table.
  loaded = true;
  return library;
}

}  // namespace orvalen
