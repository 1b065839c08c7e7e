#pragma once
// Where a store's push goes, from kps.conf in the store directory:
//   office = CONNINFO                  libpq's connection string (or URI), no password in it
//   office password file = PATH        the store role's password, a file of mode 0600
//   office connect timeout = SECONDS   5 unless set
// and the drive paths ("drive A = DIR") the store's data may lie on. Options of the
// command (--db, --password-file) take the place of the file's settings.

#include <map>
#include <optional>
#include <string>

#include "office/office_database.h"

namespace kps {

struct StoreSettings {
  std::optional<std::string> conninfo;
  std::optional<std::string> passwordFile;
  int connectTimeoutSeconds = 5;
  std::map<char, std::string> drives;
};

// The settings of kps.conf in `directory` (none when it has no kps.conf). Throws
// OfficeError for a malformed file.
StoreSettings readStoreSettings(const std::string& directory);

// The password in the file (its first line): refused unless only its owner may read it.
// Throws OfficeError saying why, never with the file's contents.
std::string readPasswordFile(const std::string& path);

// The login for the settings; throws OfficeError when no office is set.
OfficeLogin storeLogin(const StoreSettings& settings, const std::string& directory);

}  // namespace kps
