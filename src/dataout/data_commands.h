#pragma once
// The commands of kps-data: each takes the words after its name and returns the exit
// status. They run in the store directory (the current directory).

#include <string>
#include <string_view>
#include <vector>

namespace kps {

using DataCommand = int (*)(const std::vector<std::string>& args);

struct DataCommandEntry {
  std::string_view name;
  DataCommand run;
  std::string_view usage;
};

// The table of kps-data's commands, in the order `kps-data --help` lists them.
const std::vector<DataCommandEntry>& dataCommands();

// Runs `kps-data ARGS...` (the command's name first); returns the exit status.
int runDataCommand(const std::vector<std::string>& args);

}  // namespace kps
