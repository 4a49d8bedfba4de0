/*
 * Turns a list of renames and erases into journal text and back. JournalText escapes each name, so
 * a line break in it cannot split an entry, and closes the list with an end line. ParseJournal
 * reads the lines in order, undoes the escapes and uses the end line to tell a truncated text from
 * a foreign one.
 */
#include "platform/CommitJournal.h"

namespace orvalen {
namespace {

constexpr const char* kEnd = "end";

std::string Escaped(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// False for an escape this program never writes.
bool Unescape(const std::string& text, std::string& name) {
  name.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    if (text[i] == '\\') {
      name += '\\';
    } else if (text[i] == 'n') {
      name += '\n';
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string JournalText(const std::vector<JournalEntry>& entries) {
  std::string text;
  for (const JournalEntry& e : entries) text += std::string(e.rename ? "R " : "E ") + Escaped(e.name) + "\n";
  return text + kEnd + "\n";
}

JournalState ParseJournal(const std::string& text, std::vector<JournalEntry>& entries, std::string& fault) {
  entries.clear();
  fault.clear();
  // A journal cut short is one whose writer died before its end; only a journal with its end line can
  // be foreign.
  const std::string endLine = std::string(kEnd) + "\n";
  // The leading newline makes the match a whole line: "R weekend" and its newline do not count as
  // ended. A journal without entries has nothing before its end line, hence the separate
  // comparison below.
  const size_t endAt = text.rfind("\n" + endLine);
  const bool ended = text == endLine || (endAt != std::string::npos);
  size_t start = 0;
  while (start < text.size()) {
    const size_t stop = text.find('\n', start);
    if (stop == std::string::npos) {
      if (!ended) return JournalState::Incomplete;
      fault = text.substr(start);
      return JournalState::Foreign;
    }
    const std::string line = text.substr(start, stop - start);
    start = stop + 1;
    if (line == kEnd) {
      if (start == text.size()) return JournalState::Complete;
      fault = text.substr(start, text.find('\n', start) - start);
      return JournalState::Foreign;
    }
    std::string name;
    // Under three characters there is no name after the letter and the space, so "R " is refused.
    if (line.size() < 3 || (line[0] != 'R' && line[0] != 'E') || line[1] != ' ' || !Unescape(line.substr(2), name)) {
      if (!ended) return JournalState::Incomplete;
      fault = line;
      return JournalState::Foreign;
    }
    entries.push_back({line[0] == 'R', name});
  }
  // Reached when the text is empty or stops after a whole entry; the entries read so far stay in
  // the list.
  return JournalState::Incomplete;
}

}  // namespace orvalen
