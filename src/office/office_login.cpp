/*
 * Works out how a push logs in to head office. readStoreSettings reads kps.conf into
 * StoreSettings, the push lays its command line options over them, and storeLogin turns the result
 * into an OfficeLogin, fetching the password last through readPasswordFile. What these functions
 * refuse comes out as OfficeError.
 */
#include "office/office_login.h"

#include <cctype>

#include "frame/settings_file.h"
#include "platform/host_file.h"

namespace kps {

StoreSettings readStoreSettings(const std::string& directory) {
  StoreSettings settings;
  const std::string path = directory + "/" + std::string(kSettingsFileName);
  // Without kps.conf the defaults stand; storeLogin is what refuses a missing office, since --db
  // may still supply it.
  if (!hostFileExists(path)) return settings;
  std::string whyNot;
  auto text = readWholeHostFile(path, kMaxSettingsBytes, &whyNot);
  if (!text) throw OfficeError("cannot read kps.conf: " + whyNot);
  std::vector<SettingLine> lines;
  if (auto bad = parseSettingLines(*text, lines)) throw OfficeError(*bad);
  for (const SettingLine& line : lines) {
    if (line.name == "office") {
      settings.conninfo = line.value;
    } else if (line.name == "office password file") {
      settings.passwordFile = line.value;
    } else if (line.name == "office connect timeout") {
      const std::string& value = line.value;
      // Four digits at most keep std::stoi from overflowing, so the range is 1 to 9999; "0" passes
      // here and fails the next test.
      bool digits = !value.empty() && value.size() <= 4;
      for (char c : value) digits = digits && std::isdigit(static_cast<unsigned char>(c));
      if (!digits || std::stoi(value) < 1)
        throw OfficeError(settingLinePrefix(line) + "the connect timeout is a number of seconds");
      settings.connectTimeoutSeconds = std::stoi(value);
    } else if (line.name.size() == 7 && line.name.rfind("drive ", 0) == 0 &&
               std::isalpha(static_cast<unsigned char>(line.name[6]))) {
      settings.drives[static_cast<char>(std::toupper(static_cast<unsigned char>(line.name[6])))] =
          line.value;
    }
    // The other settings belong to kps and the commands beside it.
  }
  return settings;
}

std::string readPasswordFile(const std::string& path) {
  std::string whyNot;
  auto text = readPrivateHostFile(path, 4096, &whyNot);
  if (!text) throw OfficeError("password file " + path + ": " + whyNot);
  // Without a line end find_first_of gives npos and substr takes the whole text; a file holding
  // "abc" and a line end gives "abc".
  std::string password = text->substr(0, text->find_first_of("\r\n"));
  if (password.empty()) throw OfficeError("password file " + path + " is empty");
  return password;
}

OfficeLogin storeLogin(const StoreSettings& settings, const std::string& directory) {
  if (!settings.conninfo) throw OfficeError("no office in kps.conf (office = CONNINFO)");
  OfficeLogin login;
  login.conninfo = *settings.conninfo;
  login.connectTimeoutSeconds = settings.connectTimeoutSeconds;
  login.applicationName = "kps-office push";
  if (settings.passwordFile) {
    std::string path = *settings.passwordFile;
    // A relative path counts from the store directory.
    if (!path.empty() && path[0] != '/') path = directory + "/" + path;
    login.password = readPasswordFile(path);
  }
  return login;
}

}  // namespace kps
