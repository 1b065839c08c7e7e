/*
 * Splits the text of the settings file into numbered name and value pairs, stopping at the first
 * malformed line, and answers look-ups on the result. Names are lowered in parsing and compared
 * exactly afterwards, so look-ups must pass lower-case names.
 */
#include "frame/settings_file.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kps {
namespace {

constexpr std::string_view kDataOutSettings[] = {
    "report pdf", "journal folder", "smtp server", "smtp from",
    "smtp to",    "smtp user",      "smtp tls",    "smtp password file",
};

std::string trimmed(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// A "#" that starts a value or follows a blank starts a comment ("drive C = # none" has no
// value, and is refused as one, not taken as a directory named "# none").
std::string withoutComment(const std::string& value) {
  // A "#" inside a word stays: "a#b # c" gives "a#b ", whose trailing blank the caller trims.
  for (size_t i = 0; i < value.size(); ++i)
    if (value[i] == '#' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t'))
      return value.substr(0, i);
  return value;
}

}  // namespace

// Returns nothing on success. Settings are appended to lines, which is not cleared first, and
// those read before a malformed line stay in it.
std::optional<std::string> parseSettingLines(const std::string& text,
                                             std::vector<SettingLine>& lines) {
  std::istringstream in(text);
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so messages give the line's real position in the file.
    ++number;
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const std::string prefix = "kps.conf line " + std::to_string(number) + ": ";
    // Only the first "=" splits, so "a = b=c" has the value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string::npos) return prefix + "expected 'name = value'";
    SettingLine setting{number, trimmed(line.substr(0, eq)),
                        trimmed(withoutComment(line.substr(eq + 1)))};
    // tolower is undefined for most negative values, which a plain char can hold for bytes above
    // 127.
    for (char& c : setting.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (setting.value.empty()) return prefix + "'" + setting.name + "' needs a value";
    lines.push_back(std::move(setting));
  }
  return std::nullopt;
}

std::string settingLinePrefix(const SettingLine& line) {
  return "kps.conf line " + std::to_string(line.number) + ": ";
}

}  // namespace kps

namespace kps {

bool isDataOutSetting(std::string_view name) {
  return std::find(std::begin(kDataOutSettings), std::end(kDataOutSettings), name) !=
         std::end(kDataOutSettings);
}

std::optional<std::string> settingValue(const std::vector<SettingLine>& lines,
                                        std::string_view name) {
  for (const SettingLine& line : lines)
    if (line.name == name) return line.value;
  return std::nullopt;
}

}  // namespace kps
