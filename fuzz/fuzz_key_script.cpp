// The key script notation (`kps --keys`): any text gives keys or a KeyScriptError; every
// key is one byte, or byte 0 and a scan code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  try {
    for (const std::string& key : kps::parseKeyScript(script)) {
      if (key.empty() || key.size() > 2) std::abort();
      if (key.size() == 2 && key[0] != '\0') std::abort();
    }
  } catch (const kps::KeyScriptError&) {
  }
  return 0;
}
