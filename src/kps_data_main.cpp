#include <string>
#include <vector>

#include "dataout/data_commands.h"

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its caches of the host's fonts until the process ends, and pango
// holds the font map that uses them: memory of the libraries, not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango\nleak:libglib\nleak:libgobject\n";
}
// A failure stays one line on stderr (the night's run log takes it).
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kps::runDataCommand(args);
}
