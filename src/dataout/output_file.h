#pragma once
// Where a data-out command puts what it writes: a host path split into its directory (a
// disk of its own) and its name, and the file written under a temporary name beside it
// and renamed into place, so that a failure at any point leaves no partial file under the
// final name (the old file, if any, stays whole).

#include <functional>
#include <memory>
#include <string>

#include "platform/disk.h"

namespace kps::dataout {

// A host file as a disk and a DOS name on it (relative paths from `currentDirectory`).
struct HostPlace {
  std::unique_ptr<Disk> disk;
  std::string name;
};
HostPlace placeOf(const std::string& hostPath, const std::string& currentDirectory);

// `fill` writes the new contents into the temporary file it is given the name of; the
// temporary then replaces `name`. Not made durable first: an export is made again from
// the store's files at any time. On any failure the temporary goes and the error leaves.
void writeReplacing(Disk& disk, const std::string& name,
                    const std::function<void(const std::string& temporaryName)>& fill);

}  // namespace kps::dataout
