#pragma once
// Per-store file names: DataPath + base + "." + StoreNumber. The store number comes from
// the context, the device table or a set-up file, so it is checked before it becomes part
// of a name: a path separator, a drive or a dot in it would reach another file of the
// store (or one outside it).

#include <source_location>
#include <string>
#include <string_view>

namespace kps {

// Throws error 52 (bad file name) when `storeNumber` holds "\", "/", "." or ":".
void checkStoreNumberForFileName(std::string_view storeNumber,
                                 std::source_location where = std::source_location::current());

// `dataPath` + `base` + "." + `storeNumber`, the store number checked as above.
std::string storeFileName(std::string_view dataPath, std::string_view base,
                          std::string_view storeNumber,
                          std::source_location where = std::source_location::current());

}  // namespace kps
