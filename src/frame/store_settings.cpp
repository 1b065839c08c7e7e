#include "frame/store_settings.h"

#include <cctype>

#include "platform/error.h"
#include "platform/host_file.h"
#include "platform/letter_case.h"

namespace kps {
namespace {

std::string_view trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// A "#" that starts a value or follows a blank starts a comment ("drive C = # none" has no
// value, and is refused as one, not taken as a directory named "# none").
std::string_view withoutComment(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i)
    if (value[i] == '#' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t'))
      return value.substr(0, i);
  return value;
}

std::optional<std::string> applySetting(const std::string& name, const std::string& value,
                                        StoreSettings& settings) {
  if (name == "printer") {
    settings.printer = value;
  } else if (name.size() == 7 && name.starts_with("drive ") &&
             std::isalpha(static_cast<unsigned char>(name[6]))) {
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
  } else {
    return "unknown setting '" + printable(name) + "'";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parseStoreSettings(std::string_view text, StoreSettings& settings) {
  StoreSettings read = settings;
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "kps.conf line " + std::to_string(number) + ": ";
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return where + "expected 'name = value'";
    const std::string name = lowerCase(trimmed(line.substr(0, eq)));
    const std::string value(trimmed(withoutComment(line.substr(eq + 1))));
    // An empty directory would be the root of the host's file system, as `--drive C=` would.
    if (value.empty()) return where + "'" + printable(name) + "' needs a value";
    if (auto bad = applySetting(name, value, read)) return where + *bad;
  }
  settings = std::move(read);
  return std::nullopt;
}

std::optional<std::string> readStoreSettings(const std::string& directory,
                                             StoreSettings& settings) {
  const std::string path = directory + "/" + std::string(kStoreSettingsFile);
  if (!hostFileExists(path)) return std::nullopt;
  std::string whyNot;
  auto text = readWholeHostFile(path, kMaxSettingsBytes, &whyNot);
  if (!text) return "cannot read kps.conf: " + whyNot;
  return parseStoreSettings(*text, settings);
}

}  // namespace kps
