#pragma once
// kps.conf, the settings a store keeps beside its data: one "name = value" a line, blank
// lines and lines starting with "#" ignored (a "#" after a blank in a value starts a
// comment too), names in any letter case. The kps command
// and the commands beside it (kps-data, kps-office) read the same file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kps {

inline constexpr std::string_view kSettingsFileName = "kps.conf";

struct SettingLine {
  size_t number = 0;  // line number, from 1
  std::string name;   // lower case, trimmed
  std::string value;  // trimmed, never empty
};

// The settings of the file's text, in order; or the message naming the malformed line
// ("kps.conf line 3: expected 'name = value'").
std::optional<std::string> parseSettingLines(const std::string& text,
                                             std::vector<SettingLine>& lines);

// "kps.conf line N: " for a message about a line.
std::string settingLinePrefix(const SettingLine& line);

// The settings of the data-out commands ("report pdf", "smtp server", ...), which the kps
// command leaves to kps-data.
bool isDataOutSetting(std::string_view name);

// The value of the first setting of that name (as the kps command takes it); nothing when
// there is none.
std::optional<std::string> settingValue(const std::vector<SettingLine>& lines,
                                        std::string_view name);

}  // namespace kps
