#pragma once
// One suite per store at a time: an advisory lock (flock) on KPS.LCK in the store
// directory, held for the whole run. The holder's process id and start time are written
// into the file, so that a second run can say who has the store. The file is removed when
// the lock is given back; a run that is killed leaves it behind, unlocked, and the next run
// takes it over.

#include <memory>
#include <string>

namespace kps {

inline constexpr const char* kStoreLockFile = "KPS.LCK";

class StoreLock {
 public:
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  // Takes the lock of the store in host directory `directory`, writing `holderText` (who
  // holds it) into the lock file. Returns nothing when another process holds it, with
  // `refusal` saying which one; a lock file that cannot be made or written at all (a full
  // disk) is a refusal too. `heldByAnother`, when given, tells the two apart.
  static std::unique_ptr<StoreLock> acquire(const std::string& directory,
                                            const std::string& holderText, std::string& refusal,
                                            bool* heldByAnother = nullptr);

 private:
  StoreLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace kps
