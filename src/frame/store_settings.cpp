/*
 * Turns the text of kps.conf into StoreSettings. The file is read whole, split into name and value
 * lines, and the lines are applied in order to a copy that replaces the caller's settings at the
 * end. An empty optional means success; otherwise it holds the message, and the first bad line
 * stops the work.
 */
#include "frame/store_settings.h"

#include <cctype>
#include <vector>

#include "platform/error.h"
#include "platform/host_file.h"
#include "platform/letter_case.h"

namespace kps {
namespace {

std::optional<std::string> applySetting(const std::string& name, const std::string& value,
                                        StoreSettings& settings) {
  if (name == "printer") {
    settings.printer = value;
  } else if (name.size() == 7 && name.starts_with("drive ") &&
             std::isalpha(static_cast<unsigned char>(name[6]))) {
    // In "drive x" the letter is at index 6; it is kept as 'X', whichever case was written.
    settings.drives[upperLetter(name[6])] = value;
  } else if (name == "report pdf") {
    const std::string answer = lowerCase(value);
    if (answer != "yes" && answer != "no") return "'report pdf' is yes or no";
    settings.reportPdf = answer == "yes";
  } else if (name == "journal folder") {
    settings.journalFolder = value;
  } else if (name == "smtp server") {
    settings.smtpServer = value;
  } else if (name == "office") {
    settings.office = value;
  } else if (name == "office password file") {
    settings.officePasswordFile = value;
  } else if (name == "office connect timeout") {
    settings.officeConnectTimeout = value;
  } else {
    return "unknown setting '" + printable(name) + "'";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parseStoreSettings(std::string_view text, StoreSettings& settings) {
  std::vector<SettingLine> lines;
  if (auto bad = parseSettingLines(std::string(text), lines)) return bad;
  // Starts from the caller's values, so a setting the text does not name keeps its value.
  StoreSettings read = settings;
  for (const SettingLine& line : lines)
    if (auto bad = applySetting(line.name, line.value, read)) return settingLinePrefix(line) + *bad;
  settings = std::move(read);
  return std::nullopt;
}

std::optional<std::string> readStoreSettings(const std::string& directory,
                                             StoreSettings& settings) {
  const std::string path = directory + "/" + std::string(kSettingsFileName);
  // Checked first, so that a missing file leaves `settings` alone while an unreadable one gives a
  // message.
  if (!hostFileExists(path)) return std::nullopt;
  std::string whyNot;
  auto text = readWholeHostFile(path, kMaxSettingsBytes, &whyNot);
  if (!text) return "cannot read kps.conf: " + whyNot;
  return parseStoreSettings(*text, settings);
}

}  // namespace kps
