#include "cli/Usage.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

namespace orvalen {
namespace {

constexpr size_t kHelpWidth = 80;
constexpr size_t kNameColumn = 30;

// The words of `text` in lines of at most `width` characters (a longer word stands alone), joined by line
// ends; the line ends already in the text are kept.
std::string Wrapped(const std::string& text, size_t width) {
  std::string out, line, word;
  auto endWord = [&] {
    if (word.empty()) return;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ') {
      endWord();
    } else if (c == '\n') {
      endWord();
      out += line + '\n';
      line.clear();
    } else {
      word += c;
    }
  }
  endWord();
  return out + line;
}

class WrappingFormatter : public CLI::Formatter {
 public:
  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrapped(option->get_description(), kHelpWidth - kNameColumn);
  }
  std::string make_description(const CLI::App* app) const override {
    return Wrapped(CLI::Formatter::make_description(app), kHelpWidth) + "\n";
  }
};

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

void WrapHelp(CLI::App& app, const char* program) {
  app.name(program);
  auto formatter = std::make_shared<WrappingFormatter>();
  formatter->column_width(kNameColumn);
  app.formatter(formatter);
}

int BadUsage(const char* program, const std::string& message) {
  std::cerr << program << ": " << message << "\nRun with --help for more information.\n";
  return 2;
}

int StandardOutputStatus(const char* program) {
  // The write that failed may be long past (the stream then holds its failure, not its reason).
  std::cout.flush();
  if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::cerr << program << ": standard output cannot be written\n";
  return 1;
}

int ParseFailed(const CLI::App& app, const CLI::ParseError& error, const char* program, int argc, char** argv) {
  if (error.get_exit_code() == 0) {
    // --help or --version.
    app.exit(error, std::cout, std::cerr);
    return StandardOutputStatus(program);
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::vector<std::string> known;
    for (const CLI::Option* option : app.get_options())
      for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
    for (int i = 1; i < argc; ++i) {
      const std::string word = argv[i];
      if (word.rfind("--", 0) != 0 || app.get_option_no_throw(word.substr(0, word.find('='))) != nullptr) continue;
      const std::string nearest = NearestOption(word, known);
      if (!nearest.empty()) return BadUsage(program, word + " is not an option; did you mean " + nearest + "?");
    }
  }
  return BadUsage(program, error.what());
}

std::string NearestOption(const std::string& mistyped, const std::vector<std::string>& known) {
  std::string word = mistyped.substr(0, mistyped.find('='));
  if (word.rfind("--", 0) != 0) return "";
  // A known option that begins with what was typed is the likeliest ("--upper"); otherwise the one fewest
  // edits away, when that is a small part of its length.
  for (const std::string& option : known)
    if (word.size() >= 4 && option.rfind(word, 0) == 0) return option;
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& option : known) {
    const size_t distance = EditDistance(word, option);
    if (best.empty() || distance < bestDistance) {
      best = option;
      bestDistance = distance;
    }
  }
  return !best.empty() && bestDistance <= std::max<size_t>(2, best.size() / 4) ? best : "";
}

}  // namespace orvalen
