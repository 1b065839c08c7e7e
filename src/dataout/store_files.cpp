/*
 * Reads the store's number from record 1 of the control file, or gives back nothing with the
 * reason in whyNot.
 */
#include "dataout/store_files.h"

#include "dataout/field_text.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"

namespace kps::dataout {

std::optional<std::string> storeNumberOf(const DataStore& store, std::string& whyNot) {
  const std::string control = store.dataPath + std::string(setup::kStoreControlFile);
  if (!store.disk->exists(control)) {
    whyNot = "no store control file " + control;
    return std::nullopt;
  }
  RecordFile file =
      RecordFile::openExisting(*store.disk, control, setup::kStoreControlRecordLength);
  // Records count from 1, so an empty file has no record to read below.
  if (file.recordCount() < 1) {
    whyNot = "no store in " + control;
    return std::nullopt;
  }
  return textOf(fieldText(file.read(1), setup::kStoreControlNumber));
}

}  // namespace kps::dataout
