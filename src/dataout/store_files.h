#pragma once
// The store's number, for the files named per store: the first store of the store control
// file, as start-up reads it.

#include <optional>
#include <string>

#include "dataout/data_store.h"

namespace kps::dataout {

// The store number (KPD050 record 1) of `store`; nothing, with `whyNot` set, when the store
// control file names no store.
std::optional<std::string> storeNumberOf(const DataStore& store, std::string& whyNot);

// DataPath + stem + "." + store number.
inline std::string perStoreFile(const DataStore& store, std::string_view stem,
                                const std::string& storeNumber) {
  return store.dataPath + std::string(stem) + "." + storeNumber;
}

}  // namespace kps::dataout
