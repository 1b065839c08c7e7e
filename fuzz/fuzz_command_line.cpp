// The command line: the kps options (arguments split at zero bytes) and the start-up
// command line that KP0AUTO reads (the whole input as one line).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/startup_parameters.h"
#include "kps_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\0') {
      args.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  kps::CommandOptions options;
  if (!kps::parseCommandOptions(args, options)) {
    const kps::StartupCommand command = kps::parseStartupCommand(options.commandLine);
    if (command.parameters.empty()) std::abort();
  }
  const kps::StartupCommand whole = kps::parseStartupCommand(input);
  if (whole.parameters.empty()) std::abort();
  (void)kps::splitParameterList(input);
  return 0;
}
