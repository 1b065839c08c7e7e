/*
 * Joins per-store file names after checking the store number; a refusal carries the caller's line,
 * because `where` is handed on.
 */
#include "frame/store_file_name.h"

#include "platform/error.h"

namespace kps {

void checkStoreNumberForFileName(std::string_view storeNumber, std::source_location where) {
  // An empty number passes, and the name then ends in the dot.
  if (storeNumber.find_first_of("\\/.:") == std::string_view::npos) return;
  throw Error(err::kBadFileName, "bad file name: store number " + std::string(storeNumber),
              where.line());
}

std::string storeFileName(std::string_view dataPath, std::string_view base,
                          std::string_view storeNumber, std::source_location where) {
  checkStoreNumberForFileName(storeNumber, where);
  std::string name;
  name.reserve(dataPath.size() + base.size() + 1 + storeNumber.size());
  // No separator is added after `dataPath`: "D:\KPS\", "SALES" and "07" give "D:\KPS\SALES.07".
  name.append(dataPath).append(base).append(".").append(storeNumber);
  return name;
}

}  // namespace kps
