/*
 * Wraps libpq so that results and connections free themselves and failures arrive as OfficeError.
 * Statements, prepared or not, pass through checked, which takes ownership of the result and
 * throws unless the server reported success. Error texts are flattened to one line and stripped of
 * the login's password before they are thrown. OfficeTransaction sits on top, sending BEGIN,
 * COMMIT and ROLLBACK through the same run, so it must not outlive its connection.
 */
#include "office/office_database.h"

#include <cstdlib>

namespace kps {

// libpq gives the count as text, "3" after an insert of three rows, and an empty string for
// statements that have none, such as BEGIN; those count as 0.
long OfficeResult::changed() const {
  const char* count = PQcmdTuples(result_.get());
  return count != nullptr && *count != '\0' ? std::atol(count) : 0;
}

std::string withoutSecret(std::string text, const std::optional<std::string>& secret) {
  // An empty secret would be found at every position, and the loop below would never end.
  if (!secret || secret->empty()) return text;
  for (size_t at = text.find(*secret); at != std::string::npos; at = text.find(*secret, at))
    text.replace(at, secret->size(), "********");
  return text;
}

bool conninfoHoldsPassword(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  // libpq allocates the message, so it has to be released even though its text is not used.
  if (error != nullptr) PQfreemem(error);
  if (options == nullptr) return false;  // malformed: connecting says why
  bool holds = false;
  // The parsed array lists the options libpq knows, with a null value for those the string does
  // not set, and ends at a null keyword. Letting libpq parse covers both the key=value and the URI
  // form.
  for (PQconninfoOption* option = options; option->keyword != nullptr; ++option)
    if (std::string(option->keyword) == "password" && option->val != nullptr &&
        *option->val != '\0')
      holds = true;
  PQconninfoFree(options);
  return holds;
}

namespace {

// One line: libpq's messages end with a new line and may hold several.
std::string oneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

}  // namespace

OfficeConnection::OfficeConnection(const OfficeLogin& login)
    : connection_(nullptr, &PQfinish), password_(login.password) {
  if (conninfoHoldsPassword(login.conninfo))
    throw OfficeError("the connection string holds a password; put it in the password file");
  // The connection string comes after the defaults (so that its connect_timeout wins) and
  // the password after it.
  const std::string timeout = std::to_string(login.connectTimeoutSeconds);
  // For a repeated keyword the later entry wins. With the default of 5 seconds first, a string
  // holding connect_timeout=20 gives 20; application_name can be overridden the same way.
  std::vector<const char*> keywords = {"connect_timeout", "application_name", "dbname"};
  std::vector<const char*> values = {timeout.c_str(), login.applicationName.c_str(),
                                     login.conninfo.c_str()};
  if (login.password) {
    keywords.push_back("password");
    values.push_back(login.password->c_str());
  }
  // libpq finds the end of both arrays by the null keyword.
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  // The final 1 lets libpq expand dbname as a whole connection string; with 0 it would be taken as
  // a plain database name. The arrays only borrow their text, so timeout and login must live
  // through this call.
  connection_.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
  if (connection_ == nullptr) throw OfficeError("cannot connect: out of memory");
  // A failed attempt still yields a connection object, which holds the error text. It is read
  // before the throw, and connection_ then frees the object.
  if (PQstatus(connection_.get()) != CONNECTION_OK)
    throw OfficeError("cannot connect: " + lastError());
  // The server's notices ("already exists, skipping") are no news to the store.
  PQsetNoticeProcessor(
      connection_.get(), [](void*, const char*) {}, nullptr);
}

std::string OfficeConnection::encryptPassword(const std::string& password,
                                              const std::string& role) {
  char* verifier =
      PQencryptPasswordConn(connection_.get(), password.c_str(), role.c_str(), "scram-sha-256");
  if (verifier == nullptr) throw OfficeError("cannot hash the password: " + lastError());
  // The hash is libpq's allocation, so it is copied before being given back.
  std::string kept(verifier);
  PQfreemem(verifier);
  return kept;
}

std::string OfficeConnection::lastError() const {
  return withoutSecret(oneLine(PQerrorMessage(connection_.get())), password_);
}

OfficeResult OfficeConnection::checked(PGresult* result, const std::string& what) {
  // Takes ownership before any check, so the result is also cleared when this throws.
  OfficeResult outcome(result);
  const ExecStatusType status = PQresultStatus(result);
  if (result == nullptr || (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)) {
    // The primary field is the server's bare message, without severity or detail. It is missing
    // when there is no result or the failure arose in libpq itself; the connection's own message
    // then stands in.
    const char* primary =
        result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary != nullptr ? oneLine(primary) : "";
    if (message.empty()) message = lastError();
    throw OfficeError(what + ": " + withoutSecret(message, password_));
  }
  return outcome;
}

namespace {

// Holds pointers into the caller's strings and copies nothing, so params must outlive it. A
// missing value becomes a null pointer, which libpq sends as NULL, while an empty string stays an
// empty string.
struct ParamArrays {
  std::vector<const char*> values;
  explicit ParamArrays(const std::vector<std::optional<std::string>>& params) {
    values.reserve(params.size());
    for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  }
};

}  // namespace

OfficeResult OfficeConnection::run(const std::string& sql,
                                   const std::vector<std::optional<std::string>>& params) {
  ParamArrays arrays(params);
  // The null types leave the server to infer each parameter's type. The last 0 asks for results as
  // text, which OfficeResult's number relies on.
  return checked(PQexecParams(connection_.get(), sql.c_str(), static_cast<int>(params.size()),
                              nullptr, arrays.values.data(), nullptr, nullptr, 0),
                 "the database refused");
}

void OfficeConnection::prepare(const std::string& name, const std::string& sql) {
  // The result carries no rows and is dropped; only the check matters. The name is known to this
  // connection's session alone.
  checked(PQprepare(connection_.get(), name.c_str(), sql.c_str(), 0, nullptr),
          "cannot prepare " + name);
}

OfficeResult OfficeConnection::runPrepared(const std::string& name,
                                           const std::vector<std::optional<std::string>>& params) {
  ParamArrays arrays(params);
  return checked(PQexecPrepared(connection_.get(), name.c_str(), static_cast<int>(params.size()),
                                arrays.values.data(), nullptr, nullptr, 0),
                 name + " failed");
}

OfficeTransaction::OfficeTransaction(OfficeConnection& connection) : connection_(connection) {
  // If this throws, the object was never constructed and no ROLLBACK is sent.
  connection_.run("BEGIN");
}

// May run while another exception unwinds, so an OfficeError must not escape from here.
OfficeTransaction::~OfficeTransaction() {
  if (!open_) return;
  try {
    connection_.run("ROLLBACK");
  } catch (const OfficeError&) {
    // A lost connection has rolled the transaction back already.
  }
}

void OfficeTransaction::commit() {
  connection_.run("COMMIT");
  // Reached only when COMMIT did not throw; otherwise open_ stays true and the destructor tries a
  // ROLLBACK.
  open_ = false;
}

}  // namespace kps
