#include "frame/settings_file.h"

#include <algorithm>
#include <cctype>
#include <sstream>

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
    std::string value = trim(line.substr(eq + 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
