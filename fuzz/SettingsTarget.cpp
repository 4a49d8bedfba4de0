// Any text typed into the settings fields and the upper-extreme field. The input is two texts split at the
// first line feed: the first is typed into every field, then the second. A text is marked as not taken
// exactly when its parser refuses it, and a marked text never reaches the setting. A text that is taken
// must be the number it reads as; a text that is refused leaves the setting and, once the field is left,
// is replaced by a text that the field's handler reads back, through its first 10 characters, as the
// unchanged value.
#include <algorithm>
#include <cstring>
#include <string>

#include "FuzzTargets.h"
#include "service/RunSequence.h"
#include "grid/settings/SettingsText.h"
#include "grid/model/Model.h"
#include "platform/NumberText.h"
#include "platform/Real48.h"

namespace orvalen::fuzz {
namespace {

// The value a whole-number field stores for a text, or -1 when the text is refused.
int64_t WholeValue(const std::string& text, int64_t largest) {
  int64_t value = 0;
  if (!ParseWholeNumber(text, value) || value < 0 || value > largest) return -1;
  return value;
}

template <class Whole>
void TypeWhole(const std::string& typed, Whole& setting, bool (*parse)(std::string&, Whole&), int64_t largest,
               std::string (*problem)(const std::string&), const char* field) {
  const std::string context = std::string(field) + " given '" + Printable(typed) + "'";
  std::string text = FieldText(typed);
  const Whole before = setting;
  const int64_t expected = WholeValue(text, largest);
  const bool marked = !problem(text).empty();
  const bool refused = parse(text, setting);
  Require(marked == refused, context + ": marked and refused disagree");
  Require(refused == (expected < 0), context + ": taken or refused wrongly");
  if (!refused) {
    Require(static_cast<int64_t>(setting) == expected, context + ": stored a different number");
    return;
  }
  Require(setting == before, context + ": a refused text changed the setting");
  Require(text == std::to_string(static_cast<unsigned>(before)),
          context + ": replaced by '" + Printable(text) + "'");
}

// Types the text into a real field; a refused text's replacement is then typed as the field would show it.
template <class Setting, class Value>
void TypeReal(const std::string& typed, Setting& setting, bool (*parse)(std::string&, Setting&), Value value,
              std::string (*problem)(const std::string&), const char* field) {
  const std::string context = std::string(field) + " given '" + Printable(typed) + "'";
  std::string text = FieldText(typed);
  const Extended before = value(setting);
  Extended number = 0.0L;
  const RealParse parsed = ParseRealNumber(text, number);
  const bool marked = !problem(text).empty();
  const bool refused = parse(text, setting);
  Require(marked == refused, context + ": marked and refused disagree");
  if (parsed == RealParse::NotANumber) Require(refused, context + ": a text that is not a number was taken");
  if (!refused) {
    Require(parsed == RealParse::Number, context + ": taken although not a number in range");
    return;
  }
  Require(value(setting) == before, context + ": a refused text changed the setting");
  // The field shows the replacement, which is a change: the handler reads its first 10 characters, and
  // the replacement is not marked.
  std::string shown = FieldText(text);
  Require(problem(shown).empty(), context + ": the replacement '" + Printable(text) + "' is marked");
  Setting again = setting;
  const bool refusedAgain = parse(shown, again);
  Require(!refusedAgain && value(again) == before, context + ": the replacement '" + Printable(text) +
                                                       "' does not read back as " +
                                                       ExtendedToText(before, 21));
}

void TypeEverywhere(const std::string& typed, RunSettings& s) {
  TypeWhole<uint8_t>(typed, s.Digits, ParseByteSetting, 255, ByteSettingProblem, "Digits");
  TypeWhole<uint16_t>(typed, s.BootstrapReplications, ParseWordSetting, 65535, WordSettingProblem,
                      "BootstrapReplications");
  TypeReal(
      typed, s.Tolerance, ParseExtendedSetting, [](Extended x) { return x; }, ExtendedSettingProblem, "Tolerance");
  TypeReal(
      typed, s.TPearsonR2, ParseRealSetting, [](Real48 x) { return x.ToExtended(); }, RealSettingProblem,
      "TPearsonR2");

  const uint16_t partitions = s.UnitPartitions;
  const Extended step = s.PartitionStep;
  const int64_t expected = WholeValue(typed, 65535);
  const bool marked = !UnitPartitionsProblem(typed).empty();
  const bool refused = ParseUnitPartitions(typed, s);
  Require(marked == refused, "UnitPartitions given '" + Printable(typed) + "': marked and refused disagree");
  Require(refused == (expected < 1),
          "UnitPartitions given '" + Printable(typed) + "': taken or refused wrongly");
  if (refused) {
    Require(s.UnitPartitions == partitions && s.PartitionStep == step,
            "UnitPartitions: a refused text changed it");
  } else {
    Require(s.UnitPartitions == expected && s.PartitionStep == 1.0L / static_cast<Extended>(expected),
            "UnitPartitions given '" + Printable(typed) + "': stored wrongly");
  }

  // The upper extreme and the grid it gives: an accepted grid must count its candidates without wrapping.
  int32_t upper = -1;
  int64_t whole = 0;
  const bool notWhole = ReadUpperExtreme(typed, upper);
  Require(notWhole == !UpperExtremeProblem(typed).empty(),
          "UpperExtremeProblem given '" + Printable(typed) + "': marked wrongly");
  Require(notWhole == !ParseWholeNumber(typed, whole),
          "ReadUpperExtreme given '" + Printable(typed) + "': wrong sense");
  Require(notWhole ? upper == 0 : upper == std::clamp<int64_t>(whole, INT32_MIN, INT32_MAX),
          "ReadUpperExtreme given '" + Printable(typed) + "': stored wrongly");
  if (CheckGrid(upper, s).empty()) {
    Require(upper >= 1 && upper <= 32767, "CheckGrid accepted the upper extreme " + std::to_string(upper));
    const uint64_t count = static_cast<uint64_t>(s.UnitPartitions) * static_cast<uint64_t>(upper - 1) + 1;
    Require(CandidateGrid(s, static_cast<int16_t>(upper)).Count() == count,
            "the grid for upper extreme " + std::to_string(upper) + " and " +
                std::to_string(s.UnitPartitions) + " partitions wraps");
  }
}

}  // namespace

void FuzzSettings(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  RunSettings settings = DefaultSettings();
  TypeEverywhere(input.substr(0, split), settings);
  if (split != std::string::npos) TypeEverywhere(input.substr(split + 1), settings);
}

}  // namespace orvalen::fuzz
