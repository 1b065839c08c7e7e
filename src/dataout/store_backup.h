#pragma once
// The whole store in one archive, and back: everything in the store directory (the
// set-up files, kps.conf, the logs, the data directory with its weekday report folders
// and templates) except the lock file, as a tar archive compressed with zstd (tar --zstd
// reads it). The archive holds "manifest" (one line per entry in the archive's order: a
// file's SHA-256, size and path, a directory's "- 0 path/"), then the store under
// "store/". The manifest's last line is the SHA-256 of the lines before it. Each entry is
// compressed as a zstd frame of its own, with its checksum, so that a damaged byte spoils
// one frame only and the restore can name the file it belongs to.
//
// The backup is taken under the store lock, so it is one moment of the store: no run of
// the suite writes while it is read. The archive is written beside its final name and
// renamed into place, readable by its owner only (it holds the whole store).
//
// A restore reads the whole archive and checks every file against the manifest (its
// size and SHA-256, no file missing, none besides) before it writes anything; an entry
// that is no plain file or directory (a link, a device), or whose path is absolute or
// climbs with "..", is refused. It writes into an empty or new directory, or over one
// named with --force (never through a link found there), and lists what it restored.

#include <string>
#include <vector>

namespace kps {

// kps-data backup --to FILE
int runBackupCommand(const std::vector<std::string>& args);
// kps-data restore FILE --into DIR [--force]
int runRestoreCommand(const std::vector<std::string>& args);

}  // namespace kps
