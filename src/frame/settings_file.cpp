#include "frame/settings_file.h"

#include <algorithm>
#include <sstream>

#include "platform/letter_case.h"

namespace kps {
namespace {

constexpr std::string_view kDataOutSettings[] = {
    "report pdf", "journal folder",     "smtp server", "smtp from", "smtp to",
    "smtp user",  "smtp password file", "smtp tls",    "office",
};

std::string trim(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// A "#" that starts a value or follows a blank starts a comment ("drive C = # none" has no
// value, and is refused as one, not taken as a directory named "# none").
std::string withoutComment(const std::string& value) {
  for (size_t i = 0; i < value.size(); ++i)
    if (value[i] == '#' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t'))
      return value.substr(0, i);
  return value;
}

}  // namespace

std::optional<std::string> parseSettings(const std::string& text, std::vector<Setting>& settings) {
  std::istringstream in(text);
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos)
      return "kps.conf line " + std::to_string(number) + ": expected 'name = value'";
    std::string name = trim(line.substr(0, eq));
    std::string value = trim(withoutComment(line.substr(eq + 1)));
    name = lowerCase(name);
    // An empty directory would be the root of the host's file system, as `--drive C=` would.
    if (value.empty())
      return "kps.conf line " + std::to_string(number) + ": '" + name + "' needs a value";
    settings.push_back({std::move(name), std::move(value), number});
  }
  return std::nullopt;
}

bool isDataOutSetting(std::string_view name) {
  return std::find(std::begin(kDataOutSettings), std::end(kDataOutSettings), name) !=
         std::end(kDataOutSettings);
}

std::optional<std::string> settingValue(const std::vector<Setting>& settings,
                                        std::string_view name) {
  for (const Setting& setting : settings)
    if (setting.name == name) return setting.value;
  return std::nullopt;
}

}  // namespace kps
