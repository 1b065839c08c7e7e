// The context's text form (the file handed to and back from an outside program, and
// `kps --context`): any bytes either parse or throw ContextFormatError, and what parses
// is written back and read again to the same context.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frame/context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kps::SharedContext context;
  try {
    context = kps::parseContextText(text);
  } catch (const kps::ContextFormatError&) {
    return 0;
  }
  const std::string written = kps::writeContextText(context);
  const kps::SharedContext again = kps::parseContextText(written);
  if (!(again == context)) std::abort();
  if (kps::writeContextText(again) != written) std::abort();
  return 0;
}
