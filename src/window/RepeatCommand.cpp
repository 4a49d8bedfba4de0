/*
 * Builds the shell command that repeats a run, from the request, the settings used and the texts
 * in the settings fields. RepeatOptions writes the program, the upper extreme and the methods,
 * then adds an option for a setting that differs from its default. RepeatCommand and
 * GlobalRepeatCommand both start from that line and put the data files last. Field texts, paths
 * and names pass through ShellQuote, so that the shell hands each one over as a single argument.
 */
#include "window/RepeatCommand.h"

#include <charconv>

#include "grid/settings/SettingsText.h"
#include "service/Registry.h"
#include "window/GlobalFitRun.h"

namespace orvalen {
namespace {

bool SameReal(const Real48& a, const Real48& b) { return a.ToExtended() == b.ToExtended(); }

// The field's text when reading it the way orvalen-fit does gives the value the run used; otherwise the
// text the parser makes of that value (it makes one for a text that is not a number, here the empty one).
template <class Setting, class Parse, class Same>
std::string ReproducingText(const std::string& fieldText, const Setting& used, Parse parse, Same same) {
  // The parser can rewrite its text and change the setting, so it works on copies and the field's
  // own text is what gets returned. A true result from it means the text was not taken. If the run
  // used 5 and the field now reads "7", the parse succeeds but the values differ, and the text for
  // 5 is returned instead.
  Setting reread = used;
  std::string text = FieldText(fieldText);
  if (!parse(text, reread) && same(reread, used)) return fieldText;
  Setting current = used;
  std::string canonical;
  parse(canonical, current);
  return canonical;
}

// The text is joined to its option by "=", so a value that is empty or begins with "-" cannot be
// taken for a separate argument.
void AddSetting(std::string& command, const char* option, const std::string& text) {
  command += ' ';
  command += option;
  command += '=';
  command += ShellQuote(text);
}

// Quoting alone would not help with a leading "-", since the shell strips the quotes before the
// program sees the argument: "-a.txt" becomes "./-a.txt". The prefix goes on before quoting, so
// that it is covered too.
std::string DataFileArgument(const std::string& dataFile) {
  // A path that begins with "-" would be read as an option.
  return ShellQuote(!dataFile.empty() && dataFile[0] == '-' ? "./" + dataFile : dataFile);
}

}  // namespace

std::string ShellQuote(const std::string& argument) {
  const auto literal = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
  };
  // An empty argument counts as not bare and comes out as '', as it would otherwise vanish from
  // the command line.
  bool bare = !argument.empty();
  for (char c : argument) bare = bare && literal(c);
  if (bare) return argument;
  std::string quoted = "'";
  for (char c : argument) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string RepeatOptions(const RunRequest& request, const RunSettings& settings, const SettingTexts& texts,
                          const std::optional<uint32_t>& seedUsed, const std::string& program) {
  const RunSettings defaults = DefaultSettings();
  std::string command = ShellQuote(program) + " -u " + std::to_string(request.upperExtreme) + " -m ";
  // With no method selected the list would be empty and -m would swallow the next word, hence
  // "none".
  const std::string methods = SelectedDigits(request);
  command += methods.empty() ? "none" : methods;

  const auto sameWhole = [](auto a, auto b) { return a == b; };
  const auto sameExtended = [](Extended a, Extended b) { return a == b; };
  if (settings.Digits != defaults.Digits)
    AddSetting(command, "--digits",
               ReproducingText(texts.digits, settings.Digits, ParseByteSetting, sameWhole));
  if (settings.TabularLength != defaults.TabularLength)
    AddSetting(command, "--tabular-length",
               ReproducingText(texts.tabularLength, settings.TabularLength, ParseByteSetting, sameWhole));
  if (settings.Tolerance != defaults.Tolerance)
    AddSetting(command, "--tolerance",
               ReproducingText(texts.tolerance, settings.Tolerance, ParseExtendedSetting, sameExtended));
  if (settings.UnitPartitions != defaults.UnitPartitions ||
      settings.PartitionStep != defaults.PartitionStep) {
    // The field is read whole; a text that was not taken leaves the grid of the last one that was.
    RunSettings reread = defaults;
    // The partition count and the step describe the grid together, so the text is reused only when
    // both come out as the run had them. Starting from the defaults keeps the run's own values
    // from hiding a difference. Otherwise the count alone is written.
    const bool taken = !ParseUnitPartitions(texts.unitPartitions, reread);
    const bool same = taken && reread.UnitPartitions == settings.UnitPartitions &&
                      reread.PartitionStep == settings.PartitionStep;
    AddSetting(command, "--unit-partitions",
               same ? texts.unitPartitions : std::to_string(settings.UnitPartitions));
  }
  // The entries hold references into the arguments and the local defaults, so the table must not
  // outlive this call.
  const struct {
    const char* option;
    const std::string& text;
    const Real48& used;
    const Real48& byDefault;
  } tValues[] = {
      {"--t-pearson", texts.tPearson, settings.TPearsonR2, defaults.TPearsonR2},
      {"--t-intercept", texts.tIntercept, settings.TIntercept, defaults.TIntercept},
      {"--t-slope", texts.tSlope, settings.TSlope, defaults.TSlope},
      {"--t-bootstrap", texts.tBootstrap, settings.TBootstrap, defaults.TBootstrap},
  };
  for (const auto& t : tValues)
    if (!SameReal(t.used, t.byDefault))
      AddSetting(command, t.option, ReproducingText(t.text, t.used, ParseRealSetting, SameReal));
  if (settings.BootstrapReplications != defaults.BootstrapReplications)
    AddSetting(
        command, "--replications",
        ReproducingText(texts.replications, settings.BootstrapReplications, ParseWordSetting, sameWhole));

  // The fits' error model, when it is not the program's own default: the ratio in the shortest text that
  // reads back as the value used.
  const fit::ErrorModel defaultErrors = RunRequest{}.fitErrors;
  // At most one of the two options is written: the ratio is looked at only when the kind is the
  // default one.
  if (request.fitErrors.kind != defaultErrors.kind)
    command += " --error-model " + std::string(fit::ErrorKindKey(request.fitErrors.kind));
  else if (request.fitErrors.ratio != defaultErrors.ratio) {
    char text[32];
    // to_chars writes no terminating zero, so the string is cut at the end pointer it returns.
    // Without a precision it gives the shortest text that reads back as the same value, such as
    // 0.1 and not a long row of digits.
    const auto end = std::to_chars(text, text + sizeof text, request.fitErrors.ratio).ptr;
    command += " --error-ratio " + std::string(text, end);
  }

  if (request.fitLevel != RunRequest{}.fitLevel) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, request.fitLevel).ptr;
    command += " --fit-level " + std::string(text, end);
  }

  // The test is for presence, not value, so a seed of 0 is written as well.
  if (seedUsed) command += " --seed " + std::to_string(*seedUsed);
  return command;
}

std::string RepeatCommand(const std::string& dataFile, const RunRequest& request, const RunSettings& settings,
                          const SettingTexts& texts, const std::optional<uint32_t>& seedUsed,
                          const std::string& program) {
  return RepeatOptions(request, settings, texts, seedUsed, program) + ' ' + DataFileArgument(dataFile);
}

std::string GlobalRepeatCommand(const std::vector<std::string>& dataFiles, const RunRequest& request,
                                const RunSettings& settings, const SettingTexts& texts,
                                const std::optional<uint32_t>& seedUsed, const GlobalRequest& global,
                                const std::string& program) {
  std::string command = RepeatOptions(request, settings, texts, seedUsed, program);
  command += " --global " + ShellQuote(global.name);
  // The model pointer is followed without a check here and on the next line, so the request must
  // carry a model.
  command += " --share " + fit::SharedText(*global.model, global.shared);
  command += " --model " + std::string(ModelChoiceOf(*global.model).key);
  for (const std::string& dataFile : dataFiles) command += ' ' + DataFileArgument(dataFile);
  return command;
}

}  // namespace orvalen
