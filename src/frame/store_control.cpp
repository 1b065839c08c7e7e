/*
 * Looks up one store number by opening the control file for the call and reading just that field,
 * turning failures into an empty result.
 */
#include "frame/store_control.h"

#include <cstdint>

#include "frame/record_file.h"
#include "frame/runtime.h"
#include "frame/setup_files.h"
#include "platform/error.h"

namespace kps {

std::string storeNumberOfRecord(Runtime& runtime, float storeRecord) {
  if (storeRecord < 1) return {};
  try {
    RecordFile stores(runtime.disk(), runtime.dataFile(setup::kStoreControlFile),
                      setup::kStoreControlRecordLength);
    // The fraction is dropped, so 2.7 reads record 2; values below 1 have already left.
    auto record = static_cast<uint64_t>(storeRecord);
    if (record > stores.recordCount()) return {};
    return stores.readPart(record, setup::kStoreControlNumber.offset,
                           setup::kStoreControlNumber.width);
  } catch (const Error&) {
    return {};
  }
}

}  // namespace kps
