/*
 * Looks up store data on disk, turning each Error into an empty text or a missing file.
 */
#include "frame/store_control.h"

#include <cstdint>
#include <string_view>

#include "frame/record_file.h"
#include "frame/runtime.h"
#include "frame/setup_files.h"
#include "platform/disk.h"
#include "platform/error.h"

namespace kps {

std::string storeNumberOfRecord(Runtime& runtime, float storeRecord) {
  if (storeRecord < 1) return {};
  try {
    RecordFile stores(runtime.disk(), runtime.dataFile(setup::kStoreControlFile),
                      setup::kStoreControlRecordLength);
    // Cuts the fraction off: 2.7 reads record 2, and 0.9 was turned away above.
    auto record = static_cast<uint64_t>(storeRecord);
    if (record > stores.recordCount()) return {};
    return stores.readPart(record, setup::kStoreControlNumber.offset,
                           setup::kStoreControlNumber.width);
  } catch (const Error&) {
    return {};
  }
}

bool holdsSetUpFiles(Disk& disk) {
  for (std::string_view name :
       {setup::kDriveSpecFile, setup::kSystemParameterFile, setup::kStoreControlFile}) {
    // Caught per name, so a failure on one still lets the next be tried.
    try {
      if (disk.exists(std::string(name))) return true;
    } catch (const Error&) {
    }
  }
  return false;
}

}  // namespace kps
