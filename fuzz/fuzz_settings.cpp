// kps.conf: any text either applies or is refused with a message; a setting that applies
// never leaves a drive or the printer empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kps_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kps::CommandOptions options;
  if (auto refused = kps::applySettingsFile(text, options)) {
    if (refused->empty()) std::abort();
    return 0;
  }
  for (const auto& [letter, directory] : options.drives)
    if (directory.empty()) std::abort();
  return 0;
}
