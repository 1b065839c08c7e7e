#pragma once
// The store kps-data works on: the store directory it runs in (the current directory),
// its settings from kps.conf, its disk with the drives kps.conf names (as the kps command
// maps them) and its data directory from KPD000.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/settings_file.h"
#include "platform/host_disk.h"

namespace kps {

struct DataStore {
  std::string directory;  // host path of the store directory
  std::vector<SettingLine> settings;
  std::unique_ptr<HostDisk> disk;
  std::string dataPath;  // DOS prefix of the data directory ("DATA\"), as KPD000 gives it

  std::optional<std::string> setting(std::string_view name) const {
    return settingValue(settings, name);
  }
  // The host path of a DOS name of the store.
  std::string hostPath(const std::string& dosName) const { return disk->hostPath(dosName); }
};

// The store in the current directory; nothing, with `whyNot` saying why, when the
// directory holds no store (no KPD000) or its kps.conf cannot be read.
std::optional<DataStore> openDataStore(std::string& whyNot);

// A path the user typed, relative to the store directory unless it starts with "/".
std::string hostPathOfArgument(const DataStore& store, const std::string& path);

}  // namespace kps
