#pragma once
// The web view's users: a name, a password hash (Argon2id, libsodium's crypto_pwhash_str)
// and optionally the stores the user may see, in office.web_users.

#include <optional>
#include <set>
#include <string>

#include "office/office_database.h"

namespace kps {

struct WebUser {
  std::string name;
  std::optional<std::set<int>> stores;  // nothing: every store

  bool maySee(int store) const { return !stores || stores->count(store) != 0; }
};

// A name of 1-64 letters, digits and ". _ @ -".
bool isUserName(const std::string& name);

// The hash kept for a password. Throws OfficeError when libsodium cannot make one.
std::string hashPassword(const std::string& password);

// Checks a sign-in. Takes as long for an unknown name as for a wrong password (a hash is
// checked either way); nothing unless name and password match.
class SignInCheck {
 public:
  SignInCheck();
  static void prepare(OfficeConnection& db);
  std::optional<WebUser> check(OfficeConnection& db, const std::string& name,
                               const std::string& password) const;

 private:
  std::string stand_in_;  // the hash checked for a name that is no user
};

// kps-office user add NAME --db CONNINFO [--stores N,N,...] [--password-file PATH]
int runOfficeUserAdd(const std::vector<std::string>& args);

}  // namespace kps
