#pragma once
// kps.conf, the settings a store keeps in its directory: one "name = value" a line, blank
// lines and lines starting with "#" ignored, a "#" that starts a value or follows a blank
// starting a comment, names in any letter case. The kps command
// applies the settings of the suite (drives, the printer); kps-data and kps-office read
// the ones of their own from the same file, and the kps command accepts those without
// using them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kps {

inline constexpr std::string_view kSettingsFileName = "kps.conf";

struct Setting {
  std::string name;  // lower case, blanks around it cut
  std::string value;
  size_t line = 0;
};

// The settings of the text in file order; an error naming the line for a line without
// "=" or with an empty value.
std::optional<std::string> parseSettings(const std::string& text, std::vector<Setting>& settings);

// The settings of the data-out commands and of head office ("report pdf", "smtp server",
// ...), which the kps command leaves to them.
bool isDataOutSetting(std::string_view name);

// The value of the first setting of that name (as the kps command takes it); nothing when the text
// has none.
std::optional<std::string> settingValue(const std::vector<Setting>& settings,
                                        std::string_view name);

}  // namespace kps
