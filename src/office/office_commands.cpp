/*
 * Maps the command words of kps-office to their functions and usage texts, and leaves the choice
 * among them to runCommandTable.
 */
#include "office/office_commands.h"

namespace kps {

const std::vector<CommandEntry>& officeCommands() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The two "user" rows name the same function: whichever a lookup picks, the same code
  // runs, and the rows differ only in their usage text.
  static const std::vector<CommandEntry> table = {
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

int runOfficeCommand(const std::vector<std::string>& args) {
  return runCommandTable("kps-office", officeCommands(), args);
}

}  // namespace kps
