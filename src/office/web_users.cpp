// kps-office user add NAME --db CONNINFO [--stores N,N,...] [--password-file PATH]: makes
// (or renews) a user of the web view. The password comes from the file (mode 0600) or the
// first line of standard input, never from the command line, where every user of the
// machine could read it.
// kps-office user login NAME --db CONNINFO --password-file PATH: makes (or renews) the
// database login the web view reads with, a role in kps_office_view whose password is
// hashed here before it is sent.

#include "office/web_users.h"

#include <sodium.h>

#include <iostream>
#include <sstream>

#include "office/office_commands.h"
#include "office/office_login.h"
#include "office/office_options.h"
#include "office/office_schema.h"

namespace kps {
namespace {

// sodium_init() returns 1 when the library has already been started, so only a negative result is
// a failure and repeated calls do no harm.
void startSodium() {
  if (sodium_init() < 0) throw OfficeError("libsodium cannot start");
}

// Compared with std::string::size(), so it counts bytes: a UTF-8 letter outside ASCII counts as
// two or more.
constexpr size_t kShortestPassword = 8;

// "{1,2,17}" of "1,2,17"; nothing when the list is malformed.
std::optional<std::string> storeArray(const std::string& list) {
  // Builds the text form of a database array, which goes into the statement as a parameter.
  std::string array = "{";
  std::stringstream in(list);
  std::string item;
  bool any = false;
  while (std::getline(in, item, ',')) {
    // Digits only, and at most five of them, so std::stoi can neither throw nor overflow. Going
    // through a number also drops leading zeros: "007" becomes 7.
    if (item.empty() || item.size() > 5 ||
        item.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    array += (any ? "," : "") + std::to_string(std::stoi(item));
    any = true;
  }
  if (!any) return std::nullopt;
  return array + "}";
}

}  // namespace

// Used both when a user is made and when one signs in, so a name refused here can do neither.
// Narrowing the rule would lock out existing users whose names no longer fit.
bool isUserName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '@' && c != '-') return false;
  return true;
}

// The result is one text that holds the salt and the cost settings along with the hash, so
// checking needs nothing else stored. The salt is random: hashing the same password twice gives
// different texts, and they cannot be compared for equality.
std::string hashPassword(const std::string& password) {
  startSodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw OfficeError("cannot hash the password (out of memory)");
  return hash;
}

// Makes a hash of random bytes once, for check() to use when there is no user to compare with.
// libsodium has to be started before its random generator is used, hence the call ahead of
// hashPassword(), which starts it again.
SignInCheck::SignInCheck() {
  unsigned char random[24];
  startSodium();
  randombytes_buf(random, sizeof random);
  stand_in_ = hashPassword(std::string(reinterpret_cast<char*>(random), sizeof random));
}

void SignInCheck::prepare(OfficeConnection& db) {
  db.prepare("web_user",
             "SELECT password_hash, stores IS NULL, array_to_string(stores, ',')"
             " FROM office.web_users WHERE name = $1");
}

std::optional<WebUser> SignInCheck::check(OfficeConnection& db, const std::string& name,
                                          const std::string& password) const {
  std::string hash = stand_in_;
  std::optional<WebUser> user;
  if (isUserName(name)) {
    OfficeResult row = db.runPrepared("web_user", {name});
    if (row.rows() == 1) {
      hash = row.text(0, 0);
      user = WebUser{name, std::nullopt};
      // No set at all means every store, while an empty set means none. The set is therefore
      // created before the list is read, and an empty array leaves it empty.
      if (row.text(0, 1) != "t") {
        user->stores.emplace();
        std::stringstream in(row.text(0, 2));
        std::string item;
        while (std::getline(in, item, ','))
          if (!item.empty()) user->stores->insert(std::stoi(item));
      }
    }
  }
  const bool matches =
      crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  if (!matches || !user) return std::nullopt;
  return user;
}

namespace {

// kps-office user login NAME --db CONNINFO --password-file PATH: the web view's own login
// to the database, a role in kps_office_view.
int addViewLogin(const std::vector<std::string>& rest) {
  const auto conninfo = optionValue(rest, "--db");
  const auto passwordFile = optionValue(rest, "--password-file");
  std::string bad =
      unknownArgument(rest, {"--db", "--password-file"}, 1, "missing the login's name");
  if (bad.empty() && (!conninfo || !passwordFile))
    bad = "--db CONNINFO and --password-file PATH are needed";
  if (!bad.empty()) {
    std::cerr << "kps-office user login: " << bad << "\n";
    return 2;
  }
  try {
    // Read before connecting, so an unreadable file ends the command without touching the
    // database.
    const std::string password = readPasswordFile(*passwordFile);
    OfficeConnection db(OfficeLogin{*conninfo, std::nullopt, 5, "kps-office user login"});
    requireOfficeSchema(db);
    // The role's name goes into the hashing as well as into the call, so both must be the same
    // text.
    db.run("SELECT office.add_view_login($1, $2)",
           {rest[0], db.encryptPassword(password, rest[0])});
    std::cout << "the web view may log in as " << rest[0] << "\n";
    return 0;
  } catch (const OfficeError& error) {
    std::cerr << "kps-office user login: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace

int runOfficeUserAdd(const std::vector<std::string>& args) {
  // The word "login" is dropped before the call, so the name is the first argument there, as it is
  // in `rest` below.
  if (!args.empty() && args[0] == "login") return addViewLogin({args.begin() + 1, args.end()});
  if (args.empty() || args[0] != "add") {
    std::cerr << "kps-office user: the command is 'user add NAME ...' or 'user login NAME ...'\n";
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const auto conninfo = optionValue(rest, "--db");
  const auto stores = optionValue(rest, "--stores");
  const auto passwordFile = optionValue(rest, "--password-file");
  // The checks form a chain: each later one runs only while `bad` is empty, so the first problem
  // is reported and rest[0] is not read after an argument error.
  std::string bad =
      unknownArgument(rest, {"--db", "--stores", "--password-file"}, 1, "missing the user's name");
  if (bad.empty() && !conninfo) bad = "--db CONNINFO is needed";
  if (bad.empty() && !isUserName(rest[0]))
    bad = "a user's name is 1-64 letters, digits and . _ @ -";
  std::optional<std::string> storeList;
  // Assigns and tests in one go: a well-formed list stays in storeList for the INSERT, a malformed
  // one gives the message. Without --stores it stays empty, which stands for every store.
  if (bad.empty() && stores && !(storeList = storeArray(*stores)))
    bad = "--stores takes store numbers with commas between them, as 1,2,17";
  if (!bad.empty()) {
    std::cerr << "kps-office user add: " << bad << "\n";
    return 2;
  }
  try {
    std::string password;
    if (passwordFile) {
      password = readPasswordFile(*passwordFile);
    } else if (!std::getline(std::cin, password)) {
      throw OfficeError("no password on standard input");
    }
    // Input with CRLF line ends leaves a '\r' that std::getline() keeps; it would otherwise become
    // part of the password. This comes before the length test, so it is not counted.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.size() < kShortestPassword)
      throw OfficeError("a password has at least " + std::to_string(kShortestPassword) +
                        " characters");
    OfficeConnection db(OfficeLogin{*conninfo, std::nullopt, 5, "kps-office user add"});
    requireOfficeSchema(db);
    // For an existing name both the hash and the stores are replaced. Renewing a password without
    // repeating --stores therefore gives a user who was limited to some stores access to every
    // store.
    db.run(
        "INSERT INTO office.web_users (name, password_hash, stores) VALUES ($1, $2, $3)"
        " ON CONFLICT (name) DO UPDATE SET password_hash = EXCLUDED.password_hash,"
        " stores = EXCLUDED.stores",
        {rest[0], hashPassword(password), storeList});
    // Printed after the statement has run; a database error jumps to the handler below instead.
    std::cout << "user " << rest[0] << " may sign in"
              << (stores ? " and sees stores " + *stores : std::string(" and sees every store"))
              << "\n";
    return 0;
  } catch (const OfficeError& error) {
    std::cerr << "kps-office user add: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace kps
