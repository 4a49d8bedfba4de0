#pragma once
// Reading the texts of the settings fields and of the upper-extreme field into the run settings. The
// window program and orvalen-fit read a text the same way, through these functions.
#include <cstdint>
#include <string>

#include "platform/RunSettings.h"

namespace orvalen {

// Each parser takes a field's text (the field hands over its first 10 characters) and the setting. When
// the text is a number that fits the setting, it is stored and the result is false. Otherwise the setting
// is unchanged, the text is replaced by one of the setting's current value, and the result is true.
// A whole number beyond the setting's width, a real beyond the extended range and a t value beyond the
// 6-byte range count as not a number.
bool ParseByteSetting(std::string& text, uint8_t& setting);
bool ParseWordSetting(std::string& text, uint16_t& setting);
bool ParseExtendedSetting(std::string& text, Extended& setting);
bool ParseRealSetting(std::string& text, Real48& setting);

// Reads the whole text of the unit-partitions field: a whole number from 1 to 65535 sets UnitPartitions
// and PartitionStep = 1 / UnitPartitions; anything else (0 included) leaves both. True when not taken.
bool ParseUnitPartitions(const std::string& text, RunSettings& settings);

// Why a field's text would not be taken by the parser of its setting, in a few words for the field's
// mark ("not a whole number", "above 255"); empty when it would be taken. The text is the one the
// parser is handed: a settings field's first 10 characters, the unit-partitions field's whole text.
std::string ByteSettingProblem(const std::string& text);
std::string WordSettingProblem(const std::string& text);
std::string ExtendedSettingProblem(const std::string& text);
std::string RealSettingProblem(const std::string& text);
std::string UnitPartitionsProblem(const std::string& text);
std::string UpperExtremeProblem(const std::string& text);

// The first 10 characters of a field's text, as the handlers read it.
std::string FieldText(const std::string& text);

// The upper extreme from the text of its field: optional blanks, an optional sign and digits. Stores the
// number (saturated to 32 bits) or 0, and returns true when the text is not a whole number.
bool ReadUpperExtreme(const std::string& text, int32_t& upperExtreme);

// Splits a data file's path at its last "/": the folder with its "/" (or empty), and the name without its
// last four characters. Nothing is cut.
RunFiles SplitDataFileName(const std::string& path);

}  // namespace orvalen
