#pragma once
// The commands of kps-office: each takes the words after its name and returns the exit
// status.

#include <string>
#include <vector>

#include "frame/command_table.h"

namespace kps {

// The table of kps-office's commands, in the order `kps-office --help` lists them.
const std::vector<CommandEntry>& officeCommands();

// The commands, one file each.
int runOfficeInit(const std::vector<std::string>& args);      // office_init.cpp
int runOfficeStoreAdd(const std::vector<std::string>& args);  // office_init.cpp
int runOfficePush(const std::vector<std::string>& args);      // office_push.cpp
int runOfficeServe(const std::vector<std::string>& args);     // office_serve.cpp
int runOfficeUserAdd(const std::vector<std::string>& args);   // web_users.cpp

// Runs `kps-office ARGS...` (the command's name first); returns the exit status.
int runOfficeCommand(const std::vector<std::string>& args);

}  // namespace kps
