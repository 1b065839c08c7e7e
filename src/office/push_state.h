#pragma once
// What a store has sent to head office: a small text file beside its data (DataPath +
// "KPDPUSH." + store number), one line per item sent ("D 2026-12-21 <hash>" for a day,
// "R 2026-12-21 MON\DAILYITM.R01 <hash>" for a report, ...), and the first line naming the database
// it went to. It is rewritten through a temporary file and a rename only after the
// database has committed the push, so a push that fails leaves it as it was.

#include <cstdint>
#include <map>
#include <string>

#include "platform/disk.h"

namespace kps {

struct PushState {
  uint64_t target = 0;                   // hash of the connection string pushed to
  std::map<std::string, uint64_t> sent;  // item key -> hash of what was sent

  bool alreadySent(const std::string& key, uint64_t hash) const {
    auto found = sent.find(key);
    return found != sent.end() && found->second == hash;
  }
};

std::string pushStateName(const std::string& dataPath, const std::string& storeNumber);

// The state in the file; an empty state when the file is missing or unreadable (then
// everything is sent again, which changes nothing at head office).
PushState readPushState(Disk& disk, const std::string& name);
void writePushState(Disk& disk, const std::string& name, const PushState& state);

}  // namespace kps
