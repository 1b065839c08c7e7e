// The terminal key decoder: bytes as a terminal sends them, with keypad codes and input
// pauses mixed in. Every key out is one byte, or byte 0 and a scan code; nothing stays
// open after a pause.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/key_decoder.h"

namespace {

void checkKeys(kps::KeyDecoder& decoder) {
  while (auto key = decoder.takeKey()) {
    if (key->empty() || key->size() > 2) std::abort();
    if (key->size() == 2 && (*key)[0] != '\0') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kps::KeyDecoder decoder;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    if (byte == 0xFF && i + 2 < size) {
      // A curses keypad code (KEY_MIN and up).
      decoder.addKeypadCode(0400 + ((data[i + 1] << 8 | data[i + 2]) & 0x1FF));
      i += 2;
    } else if (byte == 0xFE) {
      decoder.inputPaused();
      if (decoder.pendingEscape()) std::abort();
    } else if (byte >= 0xC0 && i + 1 < size) {
      // A character beyond ASCII.
      decoder.addChar(static_cast<char32_t>((byte & 0x3F) << 8 | data[++i]));
    } else {
      decoder.addChar(byte);
    }
    checkKeys(decoder);
  }
  decoder.inputPaused();
  if (decoder.pendingEscape()) std::abort();
  checkKeys(decoder);
  return 0;
}
