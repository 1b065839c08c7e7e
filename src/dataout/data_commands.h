#pragma once
// The commands of kps-data: each takes the words after its name and returns the exit
// status. They run in the store directory (the current directory).

#include <string>
#include <vector>

#include "frame/command_table.h"

namespace kps {

// The table of kps-data's commands, in the order `kps-data --help` lists them.
const std::vector<CommandEntry>& dataCommands();

// Runs `kps-data ARGS...` (the command's name first); returns the exit status.
int runDataCommand(const std::vector<std::string>& args);

}  // namespace kps
