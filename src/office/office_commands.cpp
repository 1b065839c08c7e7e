#include "office/office_commands.h"

#include <iostream>

namespace kps {

const std::vector<OfficeCommandEntry>& officeCommands() {
  static const std::vector<OfficeCommandEntry> table = {
      {"init", runOfficeInit, "init --db CONNINFO"},
      {"store", runOfficeStoreAdd,
       "store add NNN --db CONNINFO --password-file PATH [--name NAME]"},
      {"push", runOfficePush,
       "push [--night-status N] [--all] [--db CONNINFO] [--password-file PATH]"},
  };
  return table;
}

namespace {

int listCommands(std::ostream& out) {
  out << "usage: kps-office COMMAND ARGS...\n";
  for (const OfficeCommandEntry& entry : officeCommands()) out << "       " << entry.usage << "\n";
  return 0;
}

}  // namespace

int runOfficeCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    listCommands(std::cerr);
    return 2;
  }
  if (args[0] == "-h" || args[0] == "--help") return listCommands(std::cout);
  for (const OfficeCommandEntry& entry : officeCommands())
    if (args[0] == entry.name) return entry.run({args.begin() + 1, args.end()});
  std::cerr << "kps-office: no command '" << args[0] << "'\n";
  listCommands(std::cerr);
  return 2;
}

}  // namespace kps
