/*
 * Reads the after-night settings from name and value lines, singly or as a whole text. The
 * whole-text path works on a copy and hands it over at the end, so a bad line leaves the caller's
 * settings untouched.
 */
#include "frame/after_step_settings.h"

#include <vector>

#include "platform/letter_case.h"

namespace kps {

std::optional<std::string> applyAfterStepSetting(const SettingLine& line,
                                                 AfterStepSettings& settings) {
  if (line.name == "report pdf") {
    const std::string answer = lowerCase(line.value);
    if (answer != "yes" && answer != "no") return "'report pdf' is yes or no";
    settings.reportPdf = answer == "yes";
  } else if (line.name == "journal folder") {
    settings.journalFolder = line.value;
  } else if (line.name == "smtp server") {
    settings.smtpServer = line.value;
  } else {
    return std::nullopt;
  }
  return std::string();
}

std::optional<std::string> parseAfterStepSettings(const std::string& text,
                                                  AfterStepSettings& settings) {
  std::vector<SettingLine> lines;
  if (auto bad = parseSettingLines(text, lines)) return bad;
  AfterStepSettings read = settings;
  for (const SettingLine& line : lines) {
    // Stored here because applyAfterStepSetting answers nullopt for this name, which the check
    // below skips as it does an unknown name. A repeated name keeps its last value.
    if (line.name == "office") read.office = line.value;
    if (auto applied = applyAfterStepSetting(line, read); applied && !applied->empty())
      return settingLinePrefix(line) + *applied;
  }
  settings = std::move(read);
  return std::nullopt;
}

}  // namespace kps
