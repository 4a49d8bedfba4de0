/*
 * Converts between the text of the settings fields and the values of a run. The functions ending
 * in Problem only judge a text and return an empty string when it is acceptable, while the parsing
 * functions store the value and return true when they reject it. After a rejection the byte, word,
 * extended and real parsers keep the old setting and rewrite the text to show it. For the last
 * two, ReplacementText looks for a text that survives the field's limit of 10 characters.
 */
#include "grid/settings/SettingsText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "platform/NumberText.h"
#include "platform/Real48.h"

namespace orvalen {
namespace {

// With largest = 255 and a setting of 7, the text "300" is refused: the setting stays 7, the text
// becomes "7" and the result is true.
template <class Whole>
bool ParseWholeSetting(std::string& text, Whole& setting, int64_t largest) {
  int64_t value = 0;
  if (ParseWholeNumber(text, value) && value >= 0 && value <= largest) {
    setting = static_cast<Whole>(value);
    return false;
  }
  text = std::to_string(static_cast<unsigned>(setting));
  return true;
}

// Compact forms of x with the given significant digits, for values whose "%Lg" text is longer than a
// field reads: "8.96899E13" (no "+", no leading zeros in the exponent), "896899E8" (a whole mantissa),
// and ".001234567" (fixed point without the leading zero).
std::vector<std::string> CompactTexts(Extended x, int digits) {
  char buffer[128];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, digits - 1);
  const std::string scientific(buffer, result.ptr);  // [-]d.ddde[+-]xx
  const size_t e = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  const std::string mantissa = scientific.substr(0, e);
  std::vector<std::string> texts;
  // to_string writes the exponent without a plus sign or leading zeros, which saves characters
  // against the to_chars form.
  texts.push_back(mantissa + "E" + std::to_string(exponent));
  std::string whole = mantissa;
  whole.erase(std::remove(whole.begin(), whole.end(), '.'), whole.end());
  // Dropping the point moves it digits − 1 places to the right, and the exponent falls by as much:
  // 8.96899E13 with 6 digits gives 13 − 5 = 8, hence 896899E8.
  const int wholeExponent = exponent - (digits - 1);
  texts.push_back(wholeExponent == 0 ? whole : whole + "E" + std::to_string(wholeExponent));
  // The decimals needed to show the requested digits: 0.00123 has exponent −3, so 3 digits need 3
  // − 1 + 3 = 5. Large values would give a negative count, hence the floor of 0.
  const int decimals = std::max(0, digits - 1 - exponent);
  result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
  std::string fixed(buffer, result.ptr);
  const size_t zeroPoint = fixed.find("0.");
  // Only a zero that is the whole integer part may go: "0.5" becomes ".5" and "-0.5" becomes
  // "-.5", but in "10.5" the match at position 1 follows a digit and stays.
  if (zeroPoint == 0 || (zeroPoint == 1 && fixed[0] == '-')) fixed.erase(zeroPoint, 1);
  texts.push_back(fixed);
  return texts;
}

// The shortest text that reads back through a field's first 10 characters as the same value: the "%Lg"
// style with the fewest significant digits, or, when no such text fits in 10 characters, the shortest
// compact form with the fewest digits.
template <class Reads>
std::string ReplacementText(Extended value, Reads readsAs) {
  // Cuts the candidate as the field does before parsing it, so a longer text passes only if its
  // first 10 characters still give the value. readsAs applies the precision in which the setting
  // is stored.
  auto readsBack = [&](const std::string& candidate) {
    Extended back = 0.0L;
    return ParseRealNumber(FieldText(candidate), back) == RealParse::Number && readsAs(back) == value;
  };
  const std::string general = ShortestText(value, readsBack);
  if (readsBack(general)) return general;
  for (int digits = 1; digits <= 21; ++digits) {
    std::vector<std::string> texts = CompactTexts(value, digits);
    // Sorting happens within one digit count, so fewer digits win over a shorter text. Being
    // stable, it leaves equal lengths in the order scientific, whole, fixed.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    for (const std::string& text : texts)
      if (readsBack(text)) return text;
  }
  // Reached when no form fits; this text then does not read back through the field as the same
  // value.
  return general;
}

// Tells the caller which limit was missed; for the range 0 to 255, "256" gives "above 255" and
// "-1" gives "below 0".
std::string WholeProblem(const std::string& text, int64_t smallest, int64_t largest) {
  int64_t value = 0;
  if (!ParseWholeNumber(text, value)) return "not a whole number";
  if (value < smallest) return "below " + std::to_string(smallest);
  if (value > largest) return "above " + std::to_string(largest);
  return "";
}

std::string RealProblem(const std::string& text) {
  Extended value = 0.0L;
  switch (ParseRealNumber(text, value)) {
    case RealParse::Number:
      return "";
    case RealParse::OutOfRange:
      return "beyond the range of a real number";
    case RealParse::NotANumber:
      break;
  }
  return "not a number";
}

}  // namespace

std::string ByteSettingProblem(const std::string& text) { return WholeProblem(text, 0, 255); }

std::string WordSettingProblem(const std::string& text) { return WholeProblem(text, 0, 65535); }

std::string ExtendedSettingProblem(const std::string& text) { return RealProblem(text); }

std::string RealSettingProblem(const std::string& text) {
  std::string problem = RealProblem(text);
  if (!problem.empty()) return problem;
  Extended value = 0.0L;
  ParseRealNumber(text, value);
  // A number can fit the extended type and still exceed the 6-byte real, so the range is tested
  // again after rounding.
  if (RoundToReal48(value).outOfRange) return "beyond the range of a t value (about 1.7E38)";
  return "";
}

std::string UnitPartitionsProblem(const std::string& text) { return WholeProblem(text, 1, 65535); }

// Accepts any whole number without limits, since ReadUpperExtreme clamps large ones instead of
// refusing them.
std::string UpperExtremeProblem(const std::string& text) {
  int64_t value = 0;
  return ParseWholeNumber(text, value) ? "" : "not a whole number";
}

std::string FieldText(const std::string& text) { return text.substr(0, 10); }

bool ParseByteSetting(std::string& text, uint8_t& setting) { return ParseWholeSetting(text, setting, 255); }

bool ParseWordSetting(std::string& text, uint16_t& setting) { return ParseWholeSetting(text, setting, 65535); }

bool ParseExtendedSetting(std::string& text, Extended& setting) {
  Extended value = 0.0L;
  if (ParseRealNumber(text, value) == RealParse::Number) {
    setting = value;
    return false;
  }
  // The setting is held in full extended precision, so the text must read back as exactly the same
  // number.
  text = ReplacementText(setting, [](Extended back) { return back; });
  return true;
}

bool ParseRealSetting(std::string& text, Real48& setting) {
  Extended value = 0.0L;
  if (ParseRealNumber(text, value) == RealParse::Number) {
    const Real48Rounding rounded = RoundToReal48(value);
    // An out-of-range number falls through to the replacement below, just like a text that is no
    // number.
    if (!rounded.outOfRange) {
      setting = Real48::FromExtended(rounded.value);
      return false;
    }
  }
  // Comparing after rounding to the 6-byte real lets a shorter text qualify, as it need only round
  // to the stored value.
  text = ReplacementText(setting.ToExtended(), [](Extended back) { return RoundToReal48(back).value; });
  return true;
}

// The text is left as it is on a rejection. Count and step change together or not at all, so that
// the step stays the reciprocal of the count: 4 partitions give 0.25.
bool ParseUnitPartitions(const std::string& text, RunSettings& settings) {
  int64_t value = 0;
  if (!ParseWholeNumber(text, value) || value < 1 || value > 65535) return true;
  settings.UnitPartitions = static_cast<uint16_t>(value);
  settings.PartitionStep = 1.0L / static_cast<Extended>(settings.UnitPartitions);
  return false;
}

bool ReadUpperExtreme(const std::string& text, int32_t& upperExtreme) {
  int64_t value = 0;
  if (!ParseWholeNumber(text, value)) {
    upperExtreme = 0;
    return true;
  }
  // Clamped before the cast so that the sign and size survive: 3000000000 becomes 2147483647 and
  // is still seen as too large, not as a negative number.
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  upperExtreme = static_cast<int32_t>(value);
  return false;
}

RunFiles SplitDataFileName(const std::string& path) {
  RunFiles files;
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  files.DataDirectory = path.substr(0, nameStart);
  const std::string name = path.substr(nameStart);
  // The extension is taken as the last four characters, without looking for a point.
  // "/data/run1.dat" gives "/data/", "run1" and ".dat"; a name of four characters or fewer leaves
  // the base empty and goes whole into the extension.
  files.BaseName = name.size() > 4 ? name.substr(0, name.size() - 4) : "";
  files.DataExtension = name.substr(files.BaseName.size());
  return files;
}

}  // namespace orvalen
