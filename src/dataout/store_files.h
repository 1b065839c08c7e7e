#pragma once
// The store a data-out command runs in: its data directory (KPD000's first path) and its
// store number (the store control file's first store), read as start-up reads them.

#include <optional>
#include <string>

#include "platform/disk.h"

namespace kps::dataout {

struct StoreFiles {
  std::string dataPath;     // DOS prefix, e.g. "DATA\"
  std::string storeNumber;  // "001"

  std::string perStore(std::string_view stem) const {
    return dataPath + std::string(stem) + "." + storeNumber;
  }
};

// The store of the directory `disk` calls the current one; nothing (with `whyNot` set)
// when it holds no KPD000 or no store in its store control file.
std::optional<StoreFiles> storeFilesOf(Disk& disk, std::string& whyNot);

}  // namespace kps::dataout
