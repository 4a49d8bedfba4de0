/*
 * Turns the unit in a table column's name into a power of ten and rewrites the column's cells in
 * mol/L. UnitOfColumnName cuts a heading into bare name and unit text, and ParseUnit classifies
 * that text after normalizing its spelling. A concentration carries the exponent that
 * ConvertedText adds to a cell's own decimal exponent; for the other kinds UnitRefusal words the
 * reason. The functions keep no state between calls, so the caller carries the exponent from the
 * heading to the cells.
 */
#include "tables/Units.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "platform/NumberText.h"

namespace orvalen {
namespace {

// Strips spaces and tabs only. For a text of nothing but blanks the first loop brings `from` up to
// `to`, the second stops at once, and the result is empty.
std::string Trimmed(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
  return text.substr(from, to - from);
}

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, and the UTF-8 bytes of a unit
  // can be negative as plain char, hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would find a match at every position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The unit without blanks, dots of multiplication or carets, with both micro signs as "u" and superscript
// digits and minus as plain ones.
std::string Normalized(const std::string& text) {
  std::string unit = text;
  ReplaceAll(unit, "\xC2\xB5", "u");      // µ, the micro sign
  ReplaceAll(unit, "\xCE\xBC", "u");      // μ, the Greek letter
  ReplaceAll(unit, "\xC2\xB7", "");       // ·
  ReplaceAll(unit, "\xE2\x8B\x85", "");   // ⋅
  ReplaceAll(unit, "\xE2\x81\xBB", "-");  // superscript minus
  ReplaceAll(unit, "\xC2\xB3", "3");      // ³
  ReplaceAll(unit, "\xC2\xB9", "1");      // ¹
  unit.erase(std::remove_if(unit.begin(), unit.end(), [](char c) { return c == ' ' || c == '^' || c == '*'; }),
             unit.end());
  return unit;
}

// The lone "M" is compared before lowering, because case carries meaning there: "nm" leaves "m"
// after its prefix and is not molar. The longer spellings are matched in lower case and without
// blanks, as Normalized leaves them: "mol dm⁻³" arrives as "moldm-3".
bool IsMolarBase(const std::string& base) {
  if (base == "M") return true;
  static const char* const kMolePerLitre[] = {"mol/l", "mol/dm3", "moldm-3", "moll-1", "mol/litre", "mol/liter"};
  const std::string lower = Lower(base);
  return std::any_of(std::begin(kMolePerLitre), std::end(kMolePerLitre), [&](const char* b) { return lower == b; });
}

// Expects normalized text: "µg/mL" arrives as "ug/mL" and is caught by "g/". The signal names must
// match as a whole, so that "od" or "abs" inside a longer word does not count.
bool IsNotConcentration(const std::string& unit) {
  const std::string lower = Lower(unit);
  if (lower.find("g/") != std::string::npos || lower.find('%') != std::string::npos) return true;
  static const char* const kSignals[] = {"au", "a.u.", "od", "abs", "absorbance", "rfu", "cps", "counts"};
  if (std::any_of(std::begin(kSignals), std::end(kSignals), [&](const char* s) { return lower == s; })) return true;
  // A260, A280: an absorbance at a wavelength.
  return lower.size() > 1 && lower[0] == 'a' &&
         std::all_of(lower.begin() + 1, lower.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

ColumnUnit ParseUnit(const std::string& text) {
  ColumnUnit unit;
  unit.text = Trimmed(text);
  const std::string norm = Normalized(unit.text);
  if (norm.empty()) return unit;
  static const std::pair<const char*, int> kPrefixes[] = {{"", 0}, {"m", -3}, {"u", -6}, {"n", -9}, {"p", -12}, {"f", -15}};
  // Each prefix is tried with the whole rest as the base. "mol/L" matches with the empty prefix
  // and gives 0; "mmol/L" fails there, then matches as "m" and "mol/L" and gives -3. The prefix is
  // compared with its case kept, so "MM" matches none and ends as Unknown.
  for (const auto& [prefix, exponent] : kPrefixes) {
    const std::string p = prefix;
    if (norm.compare(0, p.size(), p) == 0 && IsMolarBase(norm.substr(p.size()))) {
      unit.kind = UnitKind::Concentration;
      unit.exponent = exponent;
      return unit;
    }
  }
  unit.kind = IsNotConcentration(norm) ? UnitKind::NotConcentration : UnitKind::Unknown;
  return unit;
}

// The order of the tests matters: closing brackets first, then the comma, then the slashes,
// because a unit may hold a slash itself. "DNA, mol/L" splits at the comma and keeps "mol/L"
// whole.
ColumnUnit UnitOfColumnName(const std::string& name, std::string& bareName) {
  const std::string t = Trimmed(name);
  bareName = t;
  // Splits whatever the unit turns out to be: text that ParseUnit cannot read still leaves the
  // bare name and comes back as Unknown, with the text kept for UnitRefusal to quote.
  auto split = [&](size_t open, size_t unitFrom, size_t unitTo) {
    bareName = Trimmed(t.substr(0, open));
    return ParseUnit(t.substr(unitFrom, unitTo - unitFrom));
  };
  if (!t.empty() && t.back() == ')') {
    const size_t open = t.rfind('(');
    if (open != std::string::npos) return split(open, open + 1, t.size() - 1);
  }
  if (!t.empty() && t.back() == ']') {
    // "[E]f [nM]" has a unit in brackets, "[DNA]" is a name.
    const size_t open = t.rfind('[');
    if (open != std::string::npos && open > 0) {
      // In "[E]f [nM]" the last bracket is at 5 of 9 characters, so 9 - 5 - 2 = 2 characters are
      // taken: "nM". The bare name is shortened only when the bracket holds a recognized unit.
      const ColumnUnit unit = ParseUnit(t.substr(open + 1, t.size() - open - 2));
      if (unit.kind == UnitKind::Concentration || unit.kind == UnitKind::NotConcentration) {
        bareName = Trimmed(t.substr(0, open));
        return unit;
      }
    }
    return ColumnUnit{};
  }
  const size_t comma = t.rfind(',');
  if (comma != std::string::npos) return split(comma, comma + 1, t.size());
  // The spaced slash goes first, so that "[E]f / mol/L" is cut before "mol/L" and not within a
  // name or unit that has a slash of its own.
  size_t slash = t.find(" / ");
  if (slash != std::string::npos) return split(slash, slash + 3, t.size());
  slash = t.find('/');
  if (slash != std::string::npos && slash > 0) return split(slash, slash + 1, t.size());
  return ColumnUnit{};
}

std::string UnitRefusal(const ColumnUnit& unit) {
  switch (unit.kind) {
    case UnitKind::Concentration:
      return "";
    case UnitKind::None:
      return "its name gives no unit: write it in the name, as \"Eb (µM)\", or say the unit of the columns "
             "without one";
    case UnitKind::NotConcentration:
      return "`" + unit.text + "` is not a concentration in mol/L: converting it needs a coefficient (a molar "
             "mass or an extinction coefficient), so convert the column to a molar unit first";
    case UnitKind::Unknown:
      return "`" + unit.text + "` is not a unit of concentration this program reads (M, mM, µM, nM, pM, fM, "
             "mol/L, mmol/L, µmol/L, mol dm-3)";
  }
  return "";
}

bool ConvertedText(const std::string& cell, bool decimalComma, int exponent, std::string& text, Extended& value,
                   std::string& reason) {
  std::string number = cell;
  if (decimalComma) {
    if (number.find('.') != std::string::npos) {
      reason = "`" + cell + "` has a point in a table written with decimal commas";
      return false;
    }
    std::replace(number.begin(), number.end(), ',', '.');
  }
  RealParse parse = ParseRealNumber(number, value);
  // The shift is made in the text, not by multiplying `value`: a factor such as 1E-6 has no exact
  // binary form and would add a rounding. The first parse has to succeed before an exponent is
  // attached.
  if (parse == RealParse::Number && exponent != 0) {
    const size_t e = number.find_first_of("eE");
    int64_t own = 0;
    if (e != std::string::npos) ParseWholeNumber(std::string_view(number).substr(e + 1), own);
    // An exponent beyond this clamp is beyond the extended range either way.
    own = std::clamp<int64_t>(own, -100000, 100000);
    // "1.5e3" in µM becomes "1.5" + "E" + (3 - 6), that is "1.5E-3". Without an exponent `e` is
    // npos, substr keeps the whole number and `own` is 0. The second parse replaces `value`.
    number = number.substr(0, e) + "E" + std::to_string(own + exponent);
    parse = ParseRealNumber(number, value);
  }
  if (parse == RealParse::NotANumber) {
    reason = "`" + cell + "` is not a number";
    return false;
  }
  if (parse == RealParse::OutOfRange) {
    reason = "`" + cell + "` is beyond the range of an extended real";
    return false;
  }
  text = number;
  return true;
}

}  // namespace orvalen
