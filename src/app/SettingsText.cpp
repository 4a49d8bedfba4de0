/*
 * Reads the texts of the setting fields and of the upper extreme into numbers, and splits a data
 * file path into folder and base name. The parsers return true when a text is refused and false
 * when its value is stored. For a byte, word or real setting, a refused text is overwritten with
 * one for the value still held, which the caller can put back into the field.
 */
#include "app/SettingsText.h"

#include "platform/NumberText.h"
#include "platform/Real48.h"

namespace orvalen {
namespace {

template <class Whole>
bool ParseWholeSetting(std::string& text, Whole& setting, int64_t largest) {
  int64_t value = 0;
  // The range is checked in 64 bits before the narrowing cast: for a byte, 256 is refused here,
  // where the cast alone would store 0.
  if (ParseWholeNumber(text, value) && value >= 0 && value <= largest) {
    setting = static_cast<Whole>(value);
    return false;
  }
  text = std::to_string(static_cast<unsigned>(setting));
  return true;
}

// The shortest text that reads back through a field's first 10 characters as the same value.
template <class Reads>
std::string ReplacementText(Extended value, Reads readsAs) {
  return ShortestText(value, [&](const std::string& candidate) {
    Extended back = 0.0L;
    return ParseRealNumber(FieldText(candidate), back) == RealParse::Number && readsAs(back) == value;
  });
}

}  // namespace

std::string FieldText(const std::string& text) { return text.substr(0, 10); }

bool ParseByteSetting(std::string& text, uint8_t& setting) { return ParseWholeSetting(text, setting, 255); }

bool ParseWordSetting(std::string& text, uint16_t& setting) { return ParseWholeSetting(text, setting, 65535); }

bool ParseExtendedSetting(std::string& text, Extended& setting) {
  Extended value = 0.0L;
  if (ParseRealNumber(text, value) == RealParse::Number) {
    setting = value;
    return false;
  }
  text = ReplacementText(setting, [](Extended back) { return back; });
  return true;
}

bool ParseRealSetting(std::string& text, Real48& setting) {
  Extended value = 0.0L;
  if (ParseRealNumber(text, value) == RealParse::Number) {
    const Real48Rounding rounded = RoundToReal48(value);
    if (!rounded.outOfRange) {
      setting = Real48::FromExtended(rounded.value);
      return false;
    }
  }
  // Candidates are rounded to Real48 before they are compared. A short text such as 1.1 is a
  // different number in Extended, yet it rounds to the value held, so no longer text is needed.
  text = ReplacementText(setting.ToExtended(), [](Extended back) { return RoundToReal48(back).value; });
  return true;
}

bool ParseUnitPartitions(const std::string& text, RunSettings& settings) {
  int64_t value = 0;
  // The lower limit of 1 also keeps the division below from dividing by zero; 10 partitions give a
  // step of 0.1.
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
  // A number too large for 32 bits is clamped, not refused: 3000000000 becomes 2147483647.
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
  // The last four characters are dropped whatever they are: "/a/b/run1.dat" gives "/a/b/" and
  // "run1". A name of four characters or fewer gives an empty base name.
  files.BaseName = name.size() > 4 ? name.substr(0, name.size() - 4) : "";
  return files;
}

}  // namespace orvalen
