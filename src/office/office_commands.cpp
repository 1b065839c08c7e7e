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
      {"serve", runOfficeServe,
       "serve --db CONNINFO [--password-file PATH] [--listen 127.0.0.1:8080] [--cert FILE "
       "--key FILE] [--secure-cookie] [--over-short AMOUNT] [--workers N]"},
      {"user", runOfficeUserAdd,
       "user add NAME --db CONNINFO [--stores N,N,...] [--password-file PATH]  (else the "
       "password from standard input)"},
      {"user", runOfficeUserAdd, "user login NAME --db CONNINFO --password-file PATH"},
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
