/*
 * Saves a PushState as text lines and loads it back: a header ending in the target's hash, then a
 * key, a space and a hash for each item. Loading is all or nothing, since a line that does not
 * parse empties the whole state.
 */
#include "office/push_state.h"

#include <cstdlib>
#include <vector>

#include "frame/text_file.h"
#include "platform/error.h"

namespace kps {
namespace {

constexpr std::string_view kHeader = "KPS OFFICE PUSH 1 ";

std::string hex(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, lowest digit last: 255 becomes fourteen zeros and "ff". readHex insists
  // on this width of 16.
  for (size_t i = 16; i-- > 0; value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

bool readHex(const std::string& text, uint64_t& value) {
  if (text.size() != 16) return false;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, 16);
  return end == text.c_str() + text.size();
}

}  // namespace

std::string pushStateName(const std::string& dataPath, const std::string& storeNumber) {
  return dataPath + "KPDPUSH." + storeNumber;
}

PushState readPushState(Disk& disk, const std::string& name) {
  PushState state;
  if (!disk.exists(name)) return state;
  std::vector<std::string> lines;
  try {
    lines = readTextLines(disk, name);
  } catch (const Error&) {
    return state;
  }
  // readHex may have set target before it fails, so a fresh state is returned.
  if (lines.empty() || lines[0].rfind(kHeader, 0) != 0 ||
      !readHex(lines[0].substr(kHeader.size()), state.target))
    return {};
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Keys contain spaces themselves, so only the last space separates the hash.
    const size_t space = line.rfind(' ');
    uint64_t hash = 0;
    if (space == std::string::npos || !readHex(line.substr(space + 1), hash)) return {};
    state.sent[line.substr(0, space)] = hash;
  }
  return state;
}

void writePushState(Disk& disk, const std::string& name, const PushState& state) {
  std::vector<std::string> lines;
  lines.push_back(std::string(kHeader) + hex(state.target));
  for (const auto& [key, hash] : state.sent) lines.push_back(key + " " + hex(hash));
  replaceTextFile(disk, name, lines);
}

}  // namespace kps
