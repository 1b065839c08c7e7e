#pragma once
// A connection to head office's database (libpq), with every statement sent with its
// values as parameters: no SQL text is ever made from data. A failure is an OfficeError
// whose message never holds the password the connection was opened with.

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kps {

class OfficeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The outcome of one statement: rows of text values (NULL is nothing).
class OfficeResult {
 public:
  explicit OfficeResult(PGresult* result) : result_(result, &PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
  long number(int row, int column) const { return std::stol(text(row, column)); }
  // Rows the statement inserted, updated or deleted.
  long changed() const;

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

// What to connect with: the connection string (libpq's "key=value ..." or a URI) and,
// apart from it, the password; the connect timeout applies when the string sets none.
struct OfficeLogin {
  std::string conninfo;
  std::optional<std::string> password;
  int connectTimeoutSeconds = 5;
  std::string applicationName = "kps-office";
};

class OfficeConnection {
 public:
  explicit OfficeConnection(const OfficeLogin& login);
  OfficeConnection(const OfficeConnection&) = delete;
  OfficeConnection& operator=(const OfficeConnection&) = delete;

  // One statement with its parameters ($1, $2, ...); nothing stands for NULL.
  OfficeResult run(const std::string& sql,
                   const std::vector<std::optional<std::string>>& params = {});
  // A statement prepared once under `name`, then run by its name.
  void prepare(const std::string& name, const std::string& sql);
  OfficeResult runPrepared(const std::string& name,
                           const std::vector<std::optional<std::string>>& params);

  // The password hashed here as the server keeps it (SCRAM), for a role's password.
  std::string encryptPassword(const std::string& password, const std::string& role);

  // The server's message for the last failure, without the password.
  std::string lastError() const;

 private:
  OfficeResult checked(PGresult* result, const std::string& what);

  std::unique_ptr<PGconn, void (*)(PGconn*)> connection_;
  std::optional<std::string> password_;
};

// A transaction: begun on construction, rolled back unless commit() was called.
class OfficeTransaction {
 public:
  explicit OfficeTransaction(OfficeConnection& connection);
  ~OfficeTransaction();
  OfficeTransaction(const OfficeTransaction&) = delete;
  OfficeTransaction& operator=(const OfficeTransaction&) = delete;
  void commit();

 private:
  OfficeConnection& connection_;
  bool open_ = true;
};

// The text with every occurrence of `secret` replaced by "********".
std::string withoutSecret(std::string text, const std::optional<std::string>& secret);

// True when the connection string names a password itself ("password=" or a URI's
// "user:password@"): the password belongs in a file of its own.
bool conninfoHoldsPassword(const std::string& conninfo);

}  // namespace kps
