#pragma once
// The journal of a commit: one line per file of the result set, "R name" for a file to rename into place
// and "E name" for one to erase, then "end" once the list is complete. A name may hold any byte a file
// system allows: a newline in it is written "\n" and a backslash "\\", so that every line is one entry.
#include <string>
#include <vector>

namespace orvalen {

struct JournalEntry {
  bool rename;       // R: the staged file is renamed over the result; E: the result is erased
  std::string name;  // the file's name in the staging folder and in the folder of the results
};

// The journal's text, closed by its "end" line.
std::string JournalText(const std::vector<JournalEntry>& entries);

enum class JournalState {
  Incomplete,  // cut short before its "end" line: a commit that had not begun
  Complete,    // every line an entry this program writes, then "end" and nothing after it
  Foreign,     // an "end" line, but an entry (or what follows it) that no commit of this program writes
};
// Reads a journal's text; for a foreign one, `fault` quotes the first line that is not an entry.
JournalState ParseJournal(const std::string& text, std::vector<JournalEntry>& entries, std::string& fault);

}  // namespace orvalen
