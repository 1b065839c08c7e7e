/*
 * Resolves an output path to a disk and a name, and replaces a file by way of a temporary one.
 */
#include "dataout/output_file.h"

#include "frame/text_file.h"
#include "platform/error.h"
#include "platform/host_disk.h"

namespace kps::dataout {

HostPlace placeOf(const std::string& hostPath, const std::string& currentDirectory) {
  std::string path = hostPath;
  if (path.empty() || path[0] != '/') path = currentDirectory + "/" + path;
  const size_t slash = path.rfind('/');
  std::string directory = path.substr(0, slash);
  // For /x.csv the slash is at 0 and the directory part comes out empty; it means the root.
  if (directory.empty()) directory = "/";
  return {std::make_unique<HostDisk>(directory, std::map<char, std::string>{}),
          path.substr(slash + 1)};
}

void writeReplacing(Disk& disk, const std::string& name,
                    const std::function<void(const std::string& temporaryName)>& fill) {
  removeStaleTemporaries(disk, name);
  const std::string temporary = temporaryNameFor(name);
  try {
    fill(temporary);
    disk.replaceNotDurable(temporary, name);
  } catch (...) {
    // The fill may have failed before the temporary existed, hence the check.
    try {
      if (disk.exists(temporary)) disk.remove(temporary);
    } catch (const Error&) {
      // The failure that brought us here is the one to report.
    }
    throw;
  }
}

}  // namespace kps::dataout
