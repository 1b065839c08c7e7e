// kps-office init --db CONNINFO: creates or migrates head office's schema (as the
// database's owner, who logs in as libpq lets: ~/.pgpass, PGPASSWORD, a socket's peer).
// kps-office store add NNN --db CONNINFO --name NAME --password-file PATH: registers a
// store and makes (or renews) its login role, whose password is read from a file only its
// owner may read and hashed before it leaves this program.

#include <iostream>

#include "office/office_commands.h"
#include "office/office_login.h"
#include "office/office_options.h"
#include "office/office_schema.h"

namespace kps {
namespace {

OfficeLogin adminLogin(const std::string& conninfo) {
  OfficeLogin login;
  login.conninfo = conninfo;
  login.applicationName = "kps-office init";
  return login;
}

}  // namespace

int runOfficeInit(const std::vector<std::string>& args) {
  const auto conninfo = optionValue(args, "--db");
  if (std::string bad = unknownArgument(args, {"--db"}, 0); !bad.empty() || !conninfo) {
    std::cerr << "kps-office init: " << (bad.empty() ? "--db CONNINFO is needed" : bad) << "\n";
    return 2;
  }
  try {
    OfficeConnection db(adminLogin(*conninfo));
    const int before = installedSchemaVersion(db);
    const std::vector<int> applied = migrateOfficeSchema(db);
    if (applied.empty())
      std::cout << "schema is at version " << before << "; nothing to do\n";
    else
      std::cout << "schema migrated from version " << before << " to " << applied.back() << "\n";
    return 0;
  } catch (const OfficeError& error) {
    std::cerr << "kps-office init: " << error.what() << "\n";
    return 1;
  }
}

int runOfficeStoreAdd(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "add") {
    std::cerr << "kps-office store: the command is 'store add NNN ...'\n";
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const auto conninfo = optionValue(rest, "--db");
  const auto name = optionValue(rest, "--name");
  const auto passwordFile = optionValue(rest, "--password-file");
  std::string bad = unknownArgument(rest, {"--db", "--name", "--password-file"}, 1);
  if (bad.empty() && (!conninfo || !passwordFile))
    bad = "--db CONNINFO and --password-file PATH are needed";
  int store = 0;
  if (bad.empty()) {
    const std::string& number = rest[0];
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string::npos || std::stoi(number) < 1)
      bad = "a store number is 1 to 99999, not '" + number + "'";
    else
      store = std::stoi(number);
  }
  if (!bad.empty()) {
    std::cerr << "kps-office store add: " << bad << "\n";
    return 2;
  }
  try {
    const std::string password = readPasswordFile(*passwordFile);
    OfficeConnection db(adminLogin(*conninfo));
    requireOfficeSchema(db);
    const std::string role = addOfficeStore(db, store, name.value_or(""), password);
    std::cout << "store " << store << " may push as " << role << "\n";
    return 0;
  } catch (const OfficeError& error) {
    std::cerr << "kps-office store add: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace kps
