#include "dataout/store_files.h"

#include "dataout/field_text.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"

namespace kps::dataout {

std::optional<StoreFiles> storeFilesOf(Disk& disk, std::string& whyNot) {
  const std::string drives(setup::kDriveSpecFile);
  if (!disk.exists(drives)) {
    whyNot = "no store here (no KPD000)";
    return std::nullopt;
  }
  StoreFiles store;
  RecordFile driveFile = RecordFile::openExisting(disk, drives, setup::kDriveSpecRecordLength);
  if (driveFile.recordCount() >= 1) {
    const std::string path = fieldText(driveFile.read(1), fieldSpan(setup::kDriveSpecLayout, 1));
    store.dataPath = path.substr(0, path.find(' '));
  }
  const std::string control = store.dataPath + std::string(setup::kStoreControlFile);
  if (!disk.exists(control)) {
    whyNot = "no store control file " + control;
    return std::nullopt;
  }
  RecordFile controlFile =
      RecordFile::openExisting(disk, control, setup::kStoreControlRecordLength);
  if (controlFile.recordCount() < 1) {
    whyNot = "no store in " + control;
    return std::nullopt;
  }
  store.storeNumber = textOf(fieldText(controlFile.read(1), setup::kStoreControlNumber));
  return store;
}

}  // namespace kps::dataout
