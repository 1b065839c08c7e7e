/*
 * Opens the store in the current directory in a fixed order: the settings come first because they
 * hold the drive mapping the disk is built with, and the disk is needed to read KPD000 for the
 * data directory. A failure on the way fills whyNot and returns nothing.
 */
#include "dataout/data_store.h"

#include <map>

#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "platform/error.h"
#include "platform/host_file.h"
#include "platform/letter_case.h"

namespace kps {
namespace {

std::map<char, std::string> drivesOf(const std::vector<SettingLine>& settings) {
  std::map<char, std::string> drives;
  for (const SettingLine& setting : settings) {
    // "drive " is six characters, so a length of seven leaves exactly one for the letter: "drive
    // f" maps F.
    if (setting.name.size() != 7 || setting.name.rfind("drive ", 0) != 0) continue;
    const char letter = upperLetter(setting.name[6]);
    // The first setting for a letter wins; later ones are ignored.
    if (!drives.count(letter)) drives[letter] = setting.value;
  }
  return drives;
}

}  // namespace

std::optional<DataStore> openDataStore(std::string& whyNot) {
  DataStore store;
  store.directory = hostCurrentDirectory();
  const std::string conf = store.directory + "/" + std::string(kSettingsFileName);
  // A store without kps.conf is accepted, with no settings and no mapped drives.
  if (hostFileExists(conf)) {
    std::string unreadable;
    const auto text = readWholeHostFile(conf, kMaxSettingsBytes, &unreadable);
    if (!text) {
      whyNot = "cannot read kps.conf: " + unreadable;
      return std::nullopt;
    }
    if (auto bad = parseSettingLines(*text, store.settings)) {
      whyNot = *bad;
      return std::nullopt;
    }
  }
  store.disk = std::make_unique<HostDisk>(store.directory, drivesOf(store.settings));
  try {
    if (!store.disk->exists(std::string(setup::kDriveSpecFile))) {
      whyNot = store.directory + " holds no store (no KPD000 here)";
      return std::nullopt;
    }
    RecordFile drives = RecordFile::openExisting(*store.disk, std::string(setup::kDriveSpecFile),
                                                 setup::kDriveSpecRecordLength);
    if (drives.recordCount() > 0) {
      const std::string field = drives.read(1).text(0, setup::kDriveSpecFieldWidth);
      // The path ends at the first blank of the fixed-width field. A KPD000 without records leaves
      // dataPath empty.
      store.dataPath = field.substr(0, field.find(' '));
    }
  } catch (const Error& error) {
    whyNot = std::string("KPD000: ") + error.what();
    return std::nullopt;
  }
  return store;
}

std::string hostPathOfArgument(const DataStore& store, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return store.directory + "/" + path;
}

}  // namespace kps
