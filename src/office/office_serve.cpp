// kps-office serve --db CONNINFO [--password-file PATH] [--listen HOST:PORT] [--cert FILE
// --key FILE] [--secure-cookie] [--over-short AMOUNT] [--workers N]: head office's web
// view. It reads the office database through a login in the read-only role
// kps_office_view (a login that may write is refused), renders every page on the server
// (no script, nothing from another host) and serves each table as CSV too. Every page but
// the sign-in needs a session: a random token in a cookie (HttpOnly, SameSite=Strict, and
// Secure over TLS), kept in this process only. It listens on 127.0.0.1:8080 unless told
// otherwise; with --cert and --key it speaks TLS.

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "calendar/dates.h"
#include "office/office_commands.h"
#include "office/office_login.h"
#include "office/office_options.h"
#include "office/office_schema.h"
#include "office/store_snapshot.h"
#include "office/web_chain.h"
#include "office/web_store.h"
#include "office/web_users.h"
#include "platform/clock.h"
#include "platform/cp437.h"

#if __has_include("dataout/report_pdf.h")
#include "dataout/report_pdf.h"
// A macro and not only a constant, because the body of reportPdf has to drop out before the
// compiler sees it: without the header, renderReportPdf and PrinterControl have no declarations.
#define KPS_OFFICE_REPORT_PDF 1
#else
// Defined as 0 rather than left undefined, since kReportPdf below uses the macro as a value and
// would not compile without it.
#define KPS_OFFICE_REPORT_PDF 0
#endif

namespace kps {
namespace {

// The same choice for ordinary code: it decides whether the report.pdf route is registered,
// whether a report's page links to it, and what reportsTable is told.
constexpr bool kReportPdf = KPS_OFFICE_REPORT_PDF != 0;

// The defaults stand for every option not given. WebView keeps a reference to this struct and not
// a copy, so it has to outlive the view and stay unchanged while the server runs.
struct ServeOptions {
  std::string conninfo;
  std::optional<std::string> passwordFile;
  std::string host = "127.0.0.1";
  int port = 8080;
  std::optional<std::string> cert;
  std::optional<std::string> key;
  bool secureCookie = false;
  // Compared as a size, either way: with 10.00, an over or a short of that much or more is marked
  // in the chain table.
  double overShortLimit = 10.0;
  int workers = 64;
};

// Empty when the options are good; otherwise what is wrong.
std::string parseServeOptions(const std::vector<std::string>& args, ServeOptions& options) {
  // --secure-cookie is the one option without a value. It is taken out first, so that what remains
  // can be read as pairs of option and value.
  std::vector<std::string> valued;
  for (const std::string& arg : args)
    if (arg != "--secure-cookie") valued.push_back(arg);
  // A shorter list means that the flag was among the arguments; giving it twice has the same
  // effect as once.
  options.secureCookie = valued.size() != args.size();
  if (std::string bad = unknownArgument(
          valued,
          {"--db", "--password-file", "--listen", "--cert", "--key", "--over-short", "--workers"},
          0);
      !bad.empty())
    return bad;
  const auto db = optionValue(valued, "--db");
  if (!db) return "--db CONNINFO is needed";
  options.conninfo = *db;
  options.passwordFile = optionValue(valued, "--password-file");
  options.cert = optionValue(valued, "--cert");
  options.key = optionValue(valued, "--key");
  // One without the other is refused here, and makeServer relies on it: it looks at the
  // certificate only and then reads the key unasked.
  if (options.cert.has_value() != options.key.has_value())
    return "--cert FILE and --key FILE go together";
  if (auto listen = optionValue(valued, "--listen")) {
    // The last colon splits host from port, so an IPv6 address may stand without brackets:
    // "::1:8080" gives host "::1" and port 8080. Without a colon the port stays empty and is
    // refused below, as is an empty host.
    const size_t colon = listen->rfind(':');
    const std::string port = colon == std::string::npos ? "" : listen->substr(colon + 1);
    // The length and digit tests come before std::stoi, which would throw on letters or on a
    // number too long for an int. Five digits reach 99999 at most, so the last test only has to
    // cut off what lies above 65535.
    if (colon == 0 || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
      return "--listen takes HOST:PORT, as 127.0.0.1:8080 (port 0: any free port)";
    options.host = listen->substr(0, colon);
    options.port = std::stoi(port);
  }
  if (auto limit = optionValue(valued, "--over-short")) {
    char* end = nullptr;
    options.overShortLimit = std::strtod(limit->c_str(), &end);
    // An empty value needs its own test, because strtod then stops at the terminating zero just as
    // it does after a good number. The comparison is written as a negation so that NaN, which is
    // not >= 0, is refused along with negative amounts.
    if (limit->empty() || *end != '\0' || !(options.overShortLimit >= 0))
      return "--over-short takes an amount, as 10.00";
  }
  if (auto workers = optionValue(valued, "--workers")) {
    // At most three digits keep std::stoi in range and set the upper limit of 999; "0" and "000"
    // pass the digit test and are caught by the last comparison.
    if (workers->empty() || workers->size() > 3 ||
        workers->find_first_not_of("0123456789") != std::string::npos || std::stoi(*workers) < 1)
      return "--workers takes a number of threads, 1 to 999";
    options.workers = std::stoi(*workers);
  }
  return {};
}

// --- sessions ----------------------------------------------------------------------------

constexpr int64_t kSessionLifeSeconds = 12 * 3600;
// Bounds the memory that sessions can take. Expired ones are not removed by a timer: they go when
// their token is next looked up, or when open() finds the table full.
constexpr size_t kMostSessions = 10000;
constexpr const char* kCookieName = "kps_session";

// The signed-in users by token, shared by all worker threads, so each method takes the mutex
// before touching the map. Nothing is written to disk: a restart of the program signs everyone
// out.
class Sessions {
 public:
  // Starts a session and returns its token, which goes into the cookie. The user is stored as the
  // sign-in check returned it, so a change to the user's stores in the database shows only after
  // the next sign-in.
  std::string open(const WebUser& user) {
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    // Two hex digits for each byte and the terminating zero: 32 random bytes make a token of 64
    // characters in a buffer of 65. Hex digits need no quoting in a cookie.
    char token[sizeof random * 2 + 1];
    sodium_bin2hex(token, sizeof token, random, sizeof random);
    const int64_t now = preciseMicros();
    std::lock_guard lock(mutex_);
    // Clearing out walks the whole map, so it is done only when the table is full. If no session
    // has expired, one is dropped to make room; the map is unordered, so which one is arbitrary,
    // and its user has to sign in again.
    if (sessions_.size() >= kMostSessions) {
      std::erase_if(sessions_, [&](const auto& entry) { return entry.second.expires < now; });
      if (sessions_.size() >= kMostSessions) sessions_.erase(sessions_.begin());
    }
    // The end is fixed at sign-in and is not moved by use. Twelve hours are 43,200 seconds or
    // 43,200,000,000 microseconds, more than 32 bits hold, which is why the constant is an
    // int64_t.
    sessions_[token] = {user, now + kSessionLifeSeconds * 1'000'000};
    return token;
  }

  // Gives the user of a live session, or nothing for an empty, unknown or expired token. It
  // returns a copy, so a request keeps its user even if another thread closes the session
  // meanwhile.
  std::optional<WebUser> find(const std::string& token) {
    if (token.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(token);
    if (found == sessions_.end()) return std::nullopt;
    if (found->second.expires < preciseMicros()) {
      sessions_.erase(found);
      return std::nullopt;
    }
    return found->second.user;
  }

  // An unknown or empty token erases nothing, so signing out twice, or after the session ended,
  // does no harm.
  void close(const std::string& token) {
    std::lock_guard lock(mutex_);
    sessions_.erase(token);
  }

 private:
  struct Session {
    WebUser user;
    int64_t expires;  // preciseMicros()
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Session> sessions_;
};

// Picks this program's cookie out of the Cookie header, or returns an empty string, which
// Sessions::find answers with no user. For "a=1; kps_session=ab" the first round reads "a=1"; the
// second starts after the semicolon, strips the blank and returns "ab".
std::string sessionToken(const httplib::Request& request) {
  const std::string cookies = request.get_header_value("Cookie");
  const std::string wanted = std::string(kCookieName) + "=";
  for (size_t at = 0; at < cookies.size();) {
    // find gives npos for the last cookie, which has no semicolon after it; min turns that into
    // the end of the header, and the step to end + 1 then ends the loop.
    const size_t end = std::min(cookies.find(';', at), cookies.size());
    std::string part = cookies.substr(at, end - at);
    part.erase(0, part.find_first_not_of(' '));
    // The wanted text includes the equals sign and must stand at the start, so a cookie whose name
    // merely begins or ends with the same letters does not match.
    if (part.rfind(wanted, 0) == 0) return part.substr(wanted.size());
    at = end + 1;
  }
  return {};
}

// --- pages -------------------------------------------------------------------------------

constexpr const char* kStyle = R"(
body { font: 14px/1.4 "DejaVu Sans", sans-serif; margin: 0; color: #1b1b1b; background: #fafafa; }
header { display: flex; gap: 1.5em; align-items: center; background: #23395b; color: #fff; padding: 0.5em 1em; }
header a { color: #fff; font-weight: bold; text-decoration: none; }
header form { margin-left: auto; }
main { padding: 0.5em 1em 2em; }
h1 { font-size: 1.3em; margin: 0.4em 0; } h2 { font-size: 1.1em; margin: 1.2em 0 0.3em; }
table { border-collapse: separate; border-spacing: 0; background: #fff; border: 1px solid #d0d4da; }
th, td { border: 0; border-bottom: 1px solid #e1e4e8; padding: 2px 4px; white-space: nowrap; font-size: 12px; }
th { background: #e8ecf2; text-align: left; } th a { color: inherit; }
.n { text-align: right; font-variant-numeric: tabular-nums; }
tr.problem td { background: #fde8e8; } td.alert { color: #b00020; font-weight: bold; }
tr.total td { font-weight: bold; background: #eef2e6; }
.note { color: #555; } .csv { font-size: 0.9em; margin-left: 0.6em; }
pre.report { font: 13px/1.25 "DejaVu Sans Mono", monospace; background: #fff; border: 1px solid #d0d4da; padding: 0.6em; overflow-x: auto; }
svg.chart { background: #fff; border: 1px solid #d0d4da; }
svg .grid { stroke: #e3e6ea; } svg .axis { stroke: #333; } svg .tick { font-size: 11px; fill: #333; }
svg .label { font-size: 12px; fill: #333; } svg .this-year { fill: #23395b; } svg .last-year { fill: #9fb3d1; }
form.day { display: inline; } .error { color: #b00020; font-weight: bold; }
)";

// Wraps a body in the frame shared by all pages. The title and the user's name are escaped here,
// but the body goes in as it is: callers must escape each text they put into it. Without a user
// the header has no name and no sign-out button.
std::string page(const std::string& title, const std::optional<WebUser>& user,
                 const std::string& body) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>" +
      htmlEscape(title) + " - head office</title><style>" + kStyle +
      "</style></head>\n<body><header><a href=\"/\">Head office</a>";
  if (user)
    html += "<span>" + htmlEscape(title) +
            "</span><form method=\"post\" action=\"/signout\"><span>" + htmlEscape(user->name) +
            "</span> <button type=\"submit\">Sign out</button></form>";
  return html + "</header>\n<main>\n" + body + "</main></body></html>\n";
}

void sendHtml(httplib::Response& response, int status, const std::string& html) {
  response.status = status;
  response.set_content(html, "text/html; charset=utf-8");
}

// The name goes into the header between quotes without escaping, so callers build it from fixed
// words, store numbers and days, not from free text of the request.
void sendCsv(httplib::Response& response, const WebTable& table, const std::string& name) {
  response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  response.set_content(csvOf(table), "text/csv; charset=utf-8");
}

// Moves a day by a number of days, back when negative. It goes through a serial number so that
// ends of months and years need no care here. The text must be YYYY-MM-DD, as std::stoi would
// throw otherwise; "2024-03-01" is cut into month 3, day 1, year 2024, the order DateParts takes.
std::string nextDay(const std::string& iso, int days) {
  const DateParts parts{std::stoi(iso.substr(5, 2)), std::stoi(iso.substr(8, 2)),
                        std::stoi(iso.substr(0, 4))};
  return isoDate(daySerial(parts) + days);
}

std::string signInPage(const std::string& message) {
  std::string body = "<h1>Sign in</h1>\n";
  if (!message.empty())
    body += "<p class=\"error\" id=\"message\">" + htmlEscape(message) + "</p>\n";
  body +=
      "<form method=\"post\" action=\"/signin\">\n"
      "<p><label>Name <input name=\"name\" autocomplete=\"username\" required></label></p>\n"
      "<p><label>Password <input name=\"password\" type=\"password\" "
      "autocomplete=\"current-password\" required></label></p>\n"
      "<p><button type=\"submit\">Sign in</button></p>\n</form>\n";
  return page("Sign in", std::nullopt, body);
}

// --- the server --------------------------------------------------------------------------

using PageHandler =
    std::function<void(const httplib::Request&, httplib::Response&, const WebUser&)>;

// The pages and what they share. One object serves all worker threads: sessions_ has its own lock
// and signInsAtOnce_ is atomic, while each thread reads the database through a connection of its
// own from db(). A page request passes signedIn, then storePage for a single store, then its
// handler.
class WebView {
 public:
  WebView(const ServeOptions& options, OfficeLogin login)
      : options_(options), login_(std::move(login)) {}

  // The database as this thread's connection sees it; opened on first use.
  OfficeConnection& db() {
    // One connection per thread, as a connection cannot run statements of two threads at once. The
    // number of workers thus also bounds how many connections the server holds.
    thread_local std::unique_ptr<OfficeConnection> connection;
    thread_local const WebView* owner = nullptr;
    // The owner is compared because a thread-local variable inside a method belongs to the thread
    // and not to the object: a second WebView on the same thread would otherwise get the first
    // one's login.
    if (!connection || owner != this || drop_) {
      // The old connection is closed before the new one is tried. If opening throws, the pointer
      // stays empty and drop_ keeps its value, so the next call tries again. References from
      // earlier calls end here, which is why a handler must not keep one beyond its request.
      connection.reset();
      connection = openConnection();
      owner = this;
      drop_ = false;
    }
    return *connection;
  }

  std::unique_ptr<OfficeConnection> openConnection() {
    auto connection = std::make_unique<OfficeConnection>(login_);
    // Set before anything else runs, so that each later transaction on this connection is
    // read-only by default, on top of the rights that requireReadOnly checks once at the start.
    connection->run("SET default_transaction_read_only = on");
    // The pages' statements are short; compiling one costs more than it saves.
    connection->run("SET jit = off");
    // Prepared statements live in one database session only, so they are made again for each new
    // connection. A page that needs a further prepared statement has to have it added here.
    ChainFigures::prepare(*connection);
    prepareStoreStatements(*connection);
    SignInCheck::prepare(*connection);
    return connection;
  }

  void routes(httplib::Server& server) {
    server.Get("/signin", [](const httplib::Request&, httplib::Response& response) {
      sendHtml(response, 200, signInPage(""));
    });
    server.Post("/signin", [this](const httplib::Request& request, httplib::Response& response) {
      signIn(request, response);
    });
    // Not wrapped in signedIn, so it also works when the session has already run out. The session
    // is closed on this side and the browser's cookie is ended with a Max-Age of 0; status 303
    // makes the browser fetch the sign-in page with GET.
    server.Post("/signout", [this](const httplib::Request& request, httplib::Response& response) {
      sessions_.close(sessionToken(request));
      response.set_header("Set-Cookie", cookie("", 0));
      response.set_redirect("/signin", 303);
    });
    server.Get("/", signedIn([this](auto& request, auto& response, auto& user) {
                 chainPage(request, response, user, false);
               }));
    server.Get("/chain.csv", signedIn([this](auto& request, auto& response, auto& user) {
                 chainPage(request, response, user, true);
               }));
    // At most five digits are matched, so the std::stoi in storePage cannot overflow; a longer
    // number matches no route and gets the 404 page.
    server.Get(R"(/store/(\d{1,5}))", storePage(&WebView::storeMain));
    server.Get(R"(/store/(\d{1,5})/periods.csv)", storePage(&WebView::periodsCsv));
    server.Get(R"(/store/(\d{1,5})/day.csv)", storePage(&WebView::dayCsv));
    server.Get(R"(/store/(\d{1,5})/journal.csv)", storePage(&WebView::journalCsv));
    server.Get(R"(/store/(\d{1,5})/reports.csv)", storePage(&WebView::reportsCsv));
    server.Get(R"(/store/(\d{1,5})/report)", storePage(&WebView::reportText));
    // An ordinary if, so storePage(&WebView::reportPdf) is compiled in either case and the method
    // must exist even where it has nothing to render.
    if (kReportPdf) server.Get(R"(/store/(\d{1,5})/report.pdf)", storePage(&WebView::reportPdf));

    // The library compresses a page as the browser offers: brotli at its slowest quality
    // (350 ms for the chain page of 1,000 stores) before gzip (2 ms). Offered gzip, it
    // takes gzip.
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
      // The handler is handed a const request, but the library reads this header again later when
      // it chooses the encoding, so it is changed in place. "gzip, deflate, br" becomes "gzip";
      // "br" alone becomes empty and the page goes out uncompressed.
      auto& headers = const_cast<httplib::Request&>(request).headers;
      auto [first, last] = headers.equal_range("Accept-Encoding");
      for (auto at = first; at != last; ++at)
        at->second = at->second.find("gzip") != std::string::npos ? "gzip" : "";
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
      // Nothing is allowed but what is named: no script at all, and forms may post to this server
      // only. 'unsafe-inline' for styles is needed because page() writes the style sheet into each
      // page; a script added to a page would not run under this policy.
      response.set_header(
          "Content-Security-Policy",
          "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; connect-src 'self'; "
          "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
      response.set_header("X-Content-Type-Options", "nosniff");
      response.set_header("Referrer-Policy", "same-origin");
      // Pages and CSV files hold figures for signed-in users, so browsers and proxies are told to
      // keep no copy, and the back button after a sign-out does not rest on a stored page.
      response.set_header("Cache-Control", "no-store");
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
      // The library calls this for each status of 400 and above, also for the 401, 403, 404 and
      // 503 answers made here. Those already have a body and must keep it; only bare errors, such
      // as an unmatched path, get the general page.
      if (!response.body.empty()) return;
      sendHtml(response, response.status,
               page("Error", std::nullopt,
                    "<h1>" + std::to_string(response.status) + "</h1><p>" +
                        (response.status == 404 ? "No such page." : "The request was refused.") +
                        "</p><p><a href=\"/\">Head office</a></p>\n"));
    });
  }

 private:
  // Set when a statement failed on this thread's connection: it is opened anew.
  static thread_local bool drop_;

  // One place for the cookie's attributes, used for setting and for ending it: a browser replaces
  // a cookie only when name and path agree.
  std::string cookie(const std::string& token, long maxAge) const {
    std::string text = std::string(kCookieName) + "=" + token +
                       "; Path=/; Max-Age=" + std::to_string(maxAge) +
                       "; HttpOnly; SameSite=Strict";
    if (options_.secureCookie || options_.cert) text += "; Secure";
    return text;
  }

  void signIn(const httplib::Request& request, httplib::Response& response) {
    // Each check of a password takes 64 MiB for a moment: a few at a time, so that a
    // crowd of sign-ins cannot take the machine's memory or every worker.
    if (signInsAtOnce_.fetch_add(1) >= kMostSignInsAtOnce) {
      // The counter went up even for the refused request and has to come down again, or each
      // refusal would use up a place for good. fetch_add returns the value before adding: 0 to 3
      // go on, and the fifth at the same time reads 4 and is turned away.
      signInsAtOnce_.fetch_sub(1);
      sendHtml(response, 503,
               page("Busy", std::nullopt,
                    "<h1>Too many sign-ins at once</h1><p>Try again in a moment.</p>\n"));
      return;
    }
    std::optional<WebUser> user;
    // Both db() and the check may throw. The place is given back on that path too, since four
    // failures without it would block every later sign-in.
    try {
      user = checker_.check(db(), request.get_param_value("name"),
                            request.get_param_value("password"));
    } catch (const std::exception& error) {
      signInsAtOnce_.fetch_sub(1);
      failed(response, error);
      return;
    }
    // Given back before the wait below, so that wrong passwords hold a worker for that second but
    // none of the four places.
    signInsAtOnce_.fetch_sub(1);
    if (!user) {
      // The same answer, as slowly, for an unknown name and a wrong password.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      sendHtml(response, 401, signInPage("Wrong name or password."));
      return;
    }
    response.set_header("Set-Cookie", cookie(sessions_.open(*user), kSessionLifeSeconds));
    response.set_redirect("/", 303);
  }

  // Called from a catch block, on the thread whose request failed. The error text goes to the log
  // only; the browser gets a general page. Any exception counts, not just a database one, so the
  // connection may be opened anew without need, at the cost of one reconnect.
  void failed(httplib::Response& response, const std::exception& error) {
    std::cerr << "kps-office serve: " << error.what() << "\n";
    drop_ = true;  // this thread's connection is opened anew for the next request
    sendHtml(response, 503,
             page("Not available", std::nullopt,
                  "<h1>The office database did not answer</h1><p>Try again in a moment.</p>\n"));
  }

  // Puts the session check and the error handling around a page, so handlers can count on a user
  // and may simply throw. Without a live session the browser is sent to the sign-in page and the
  // handler does not run.
  httplib::Server::Handler signedIn(PageHandler handler) {
    return [this, handler](const httplib::Request& request, httplib::Response& response) {
      const int64_t started = preciseMicros();
      const std::optional<WebUser> user = sessions_.find(sessionToken(request));
      if (!user) {
        response.set_redirect("/signin", 303);
        return;
      }
      try {
        handler(request, response, *user);
      } catch (const std::exception& error) {
        failed(response, error);
      }
      // Server-Timing shows the milliseconds spent here in the browser's network tools: 2,345
      // microseconds become "app;dur=2.35" or so. It is set after a failure too, but not on the
      // redirect to the sign-in page.
      const double ms = static_cast<double>(preciseMicros() - started) / 1000.0;
      char timing[48];
      std::snprintf(timing, sizeof timing, "app;dur=%.2f", ms);
      response.set_header("Server-Timing", timing);
    };
  }

  using StoreHandler = void (WebView::*)(const httplib::Request&, httplib::Response&,
                                         const WebUser&, int store);

  // A page of one store: 403 for a store the user may not see, 404 for no such store.
  httplib::Server::Handler storePage(StoreHandler handler) {
    return signedIn([this, handler](const httplib::Request& request, httplib::Response& response,
                                    const WebUser& user) {
      const int store = std::stoi(request.matches[1].str());
      // Asked before any query about the store, so a number outside the user's stores gives 403
      // whether or not such a store exists. Each route for a single store has to go through here,
      // as the handlers themselves do not ask again.
      if (!user.maySee(store)) {
        sendHtml(response, 403,
                 page("Not yours", user,
                      "<h1>403: store " + std::to_string(store) +
                          " is not one of your stores</h1><p><a href=\"/\">Your stores</a></p>\n"));
        return;
      }
      (this->*handler)(request, response, user, store);
    });
  }

  void chainPage(const httplib::Request& request, httplib::Response& response, const WebUser& user,
                 bool csv) {
    ChainView view;
    view.sort = request.get_param_value("sort");
    view.descending = request.get_param_value("dir") == "desc";
    view.overShortLimit = options_.overShortLimit;
    // The user's own list of stores goes into the query, so the table, the CSV and the counts
    // below cover the same stores and nothing beyond them.
    const std::vector<ChainStore> stores = chain_.stores(db(), user.stores);
    const WebTable table = chainTable(stores, view);
    if (csv) return sendCsv(response, table, "chain.csv");
    size_t problems = 0;
    std::string latest;
    for (const ChainStore& s : stores) {
      problems += s.outcome != ChainStore::Outcome::ok;
      // Dates written YYYY-MM-DD sort as text in the order of time, and the empty string sorts
      // before them all, so a store without a night does not affect the maximum.
      latest = std::max(latest, s.lastNightDate);
    }
    // Hands the page's sort order to the CSV link, so that the file comes in the order shown. A
    // descending sort by x gives "?sort=x&dir=desc"; the direction without a column is left out.
    // The result is escaped where it enters the link.
    std::string query = view.sort.empty() ? "" : "?sort=" + urlEncode(view.sort);
    if (!query.empty() && view.descending) query += "&dir=desc";
    std::string body = "<h1>The chain: " + std::to_string(stores.size()) + " stores";
    if (!latest.empty()) body += ", last night " + shownDate(latest);
    body += "</h1>\n<p class=\"note\"><span id=\"problems\">" + std::to_string(problems) +
            "</span> stores did not report last night or their night failed; they come "
            "first. Net sales of each store's last day sent, its period and year to date, "
            "against the same span of the previous fiscal year (same period, same day of "
            "the period). Cash over/short of " +
            htmlEscape(moneyText(options_.overShortLimit)) +
            " or more either way is marked; food cost is of the period to date.<a "
            "class=\"csv\" href=\"/chain.csv" +
            htmlEscape(query) + "\">CSV</a></p>\n";
    body += "<section id=\"chain\">" + htmlOf(table, "/?", {view.sort, view.descending}) +
            "</section>\n";
    sendHtml(response, 200, page("Chain", user, body));
  }

  // The day asked for (?day=YYYY-MM-DD), else the store's current date.
  static std::string chosenDay(const httplib::Request& request, const StoreHeading& heading) {
    const std::string day = request.get_param_value("day");
    // Anything that is not a proper date falls back to the store's current date. That one is not
    // checked here, so callers test the result with isIsoDate before they compute or query with
    // it.
    return isIsoDate(day) ? day : heading.currentDay;
  }

  // Looks up the store and sends the 404 page itself when there is none. A caller that gets
  // nothing must return at once, or it would overwrite that answer.
  std::optional<StoreHeading> heading(httplib::Response& response, const WebUser& user, int store) {
    auto found = storeHeading(db(), store);
    if (!found)
      sendHtml(response, 404,
               page("No such store", user,
                    "<h1>404: no store " + std::to_string(store) + " at head office</h1>\n"));
    return found;
  }

  void storeMain(const httplib::Request& request, httplib::Response& response, const WebUser& user,
                 int store) {
    const auto found = heading(response, user, store);
    if (!found) return;
    OfficeConnection& database = db();
    const std::string number = std::to_string(store);
    const std::string base = "/store/" + number;
    char label[16];
    // At least three digits: store 7 is shown as "007", store 12345 in full. The links use the
    // plain number instead.
    std::snprintf(label, sizeof label, "%03d", store);
    std::string body =
        "<h1>Store " + std::string(label) + " " + htmlEscape(found->name) + "</h1>\n";
    body +=
        "<p>Last night: " +
        (found->lastNightDate.empty() ? std::string("none sent")
                                      : shownDate(found->lastNightDate) + ", status " +
                                            std::to_string(found->lastNightStatus.value_or(0))) +
        ". Current date " + shownDate(found->currentDay) + ".</p>\n";

    const std::vector<PeriodSales> periods = lastPeriods(database, store);
    body +=
        "<section id=\"periods\"><h2>Net sales of the last 13 periods against the year "
        "before<a class=\"csv\" href=\"" +
        base + "/periods.csv\">CSV</a></h2>\n";
    if (periods.empty()) {
      body += "<p class=\"note\">No day sent yet.</p>\n";
    } else {
      body += periodChartSvg(periods);
      body += htmlOf(periodsTable(periods));
    }
    body += "</section>\n";

    const std::string day = chosenDay(request, *found);
    body += "<section id=\"day\"><h2>The day</h2>\n<form class=\"day\" method=\"get\" action=\"" +
            base + "\"><label>Day <input type=\"date\" name=\"day\" value=\"" + htmlEscape(day) +
            "\"></label> <button type=\"submit\">Show</button></form>";
    if (isIsoDate(day))
      body += " <a href=\"" + base + "?day=" + nextDay(day, -1) +
              "#day\">previous day</a> <a href=\"" + base + "?day=" + nextDay(day, 1) +
              "#day\">next day</a>";
    // An empty table stands for a day that cannot be looked up, so a bad date and a day without
    // data end in the same note, and no query runs with a text that is not a date.
    const WebTable fields = isIsoDate(day) ? dayTable(database, store, day) : WebTable{};
    if (fields.rows.empty()) {
      body += "<p class=\"note\">No day " + htmlEscape(shownDate(day)) + " sent.</p>\n";
    } else {
      // The day's section is closed here only when there are figures, as the journal then opens a
      // section of its own. The closing tag after the branches ends whichever of the two is still
      // open.
      body += "<p>" + htmlEscape(dayCaption(database, store, day)) + "<a class=\"csv\" href=\"" +
              base + "/day.csv?day=" + day + "\">CSV</a></p>\n" + htmlOf(fields) + "</section>\n";
      const WebTable journal = journalTable(database, store, day);
      body += "<section id=\"journal\"><h2>Journal of the day<a class=\"csv\" href=\"" + base +
              "/journal.csv?day=" + day + "\">CSV</a></h2>\n";
      body += journal.rows.empty() ? "<p class=\"note\">No journal sent for this day.</p>\n"
                                   : htmlOf(journal);
    }
    body += "</section>\n";

    const WebTable reports = reportsTable(database, store, kReportPdf);
    body += "<section id=\"reports\"><h2>Report archive<a class=\"csv\" href=\"" + base +
            "/reports.csv\">CSV</a></h2>\n";
    body += reports.rows.empty() ? "<p class=\"note\">No report sent.</p>\n" : htmlOf(reports);
    body += "</section>\n";
    sendHtml(response, 200, page("Store " + std::string(label), user, body));
  }

  void periodsCsv(const httplib::Request&, httplib::Response& response, const WebUser&, int store) {
    sendCsv(response, periodsTable(lastPeriods(db(), store)),
            "store" + std::to_string(store) + "-periods.csv");
  }

  void dayCsv(const httplib::Request& request, httplib::Response& response, const WebUser& user,
              int store) {
    const auto found = heading(response, user, store);
    if (!found) return;
    const std::string day = chosenDay(request, *found);
    // A day that is no date still gives a file, made from an empty table, rather than an error
    // page.
    sendCsv(response, isIsoDate(day) ? dayTable(db(), store, day) : WebTable{},
            "store" + std::to_string(store) + "-" + day + ".csv");
  }

  void journalCsv(const httplib::Request& request, httplib::Response& response, const WebUser& user,
                  int store) {
    const auto found = heading(response, user, store);
    if (!found) return;
    const std::string day = chosenDay(request, *found);
    sendCsv(response, isIsoDate(day) ? journalTable(db(), store, day) : WebTable{},
            "store" + std::to_string(store) + "-journal-" + day + ".csv");
  }

  void reportsCsv(const httplib::Request&, httplib::Response& response, const WebUser&, int store) {
    sendCsv(response, reportsTable(db(), store, kReportPdf),
            "store" + std::to_string(store) + "-reports.csv");
  }

  // The report of ?date=&folder=&name=, or nothing (404 sent).
  std::optional<std::string> report(const httplib::Request& request, httplib::Response& response,
                                    const WebUser& user, int store) {
    // Checked before the query, so a missing or malformed date ends in the same 404 as a report
    // that does not exist. Callers may count on the date being well formed once they hold a text.
    const std::string date = request.get_param_value("date");
    std::optional<std::string> body;
    if (isIsoDate(date))
      body = reportBody(db(), store, date, request.get_param_value("folder"),
                        request.get_param_value("name"));
    if (!body)
      sendHtml(response, 404, page("No such report", user, "<h1>404: no such report</h1>\n"));
    return body;
  }

  void reportText(const httplib::Request& request, httplib::Response& response, const WebUser& user,
                  int store) {
    const auto text = report(request, response, user, store);
    if (!text) return;
    const std::string name = request.get_param_value("name");
    const std::string folder = request.get_param_value("folder");
    std::string body = "<h1>" + htmlEscape(name) + " of store " + std::to_string(store) +
                       ", night of " + htmlEscape(shownDate(request.get_param_value("date"))) +
                       " (" + htmlEscape(folder) + ")</h1>\n<p><a href=\"/store/" +
                       std::to_string(store) + "\">store " + std::to_string(store) + "</a>";
    // The date needs no URL encoding, since report() returned a text only for a proper date.
    // Folder and name are free text: encoded first for the URL, then escaped for the attribute.
    if (kReportPdf)
      body += " <a href=\"/store/" + std::to_string(store) +
              "/report.pdf?date=" + htmlEscape(request.get_param_value("date")) +
              "&amp;folder=" + htmlEscape(urlEncode(folder)) +
              "&amp;name=" + htmlEscape(urlEncode(name)) + "\">PDF</a>";
    body += "</p>\n<pre class=\"report\">" + htmlEscape(*text) + "</pre>\n";
    sendHtml(response, 200, page(name, user, body));
  }

  void reportPdf(const httplib::Request& request, httplib::Response& response, const WebUser& user,
                 int store) {
#if KPS_OFFICE_REPORT_PDF
    const auto text = report(request, response, user, store);
    if (!text) return;
    // The office keeps the report as UTF-8; the page layout reads the printer's bytes.
    const std::string bytes = cp437::textFromUtf8(*text);
    const std::string name = request.get_param_value("name");
    // Laid out anew for each request with a fresh PrinterControl; nothing is kept between
    // requests.
    const std::string pdf = renderReportPdf(layOutReport(bytes, PrinterControl{}), name);
    response.set_header("Content-Disposition", "inline; filename=\"report.pdf\"");
    response.set_content(pdf, "application/pdf");
#else
    (void)request, (void)response, (void)user, (void)store;
#endif
  }

  // A reference into serve(), where the options are declared before the view and so are destroyed
  // after it.
  const ServeOptions& options_;
  OfficeLogin login_;
  SignInCheck checker_;
  static constexpr int kMostSignInsAtOnce = 4;
  std::atomic<int> signInsAtOnce_{0};
  Sessions sessions_;
  ChainFigures chain_;
};

thread_local bool WebView::drop_ = false;

// Refuses a login that may change the office's tables: the web view only reads.
void requireReadOnly(OfficeConnection& db) {
  // The server itself is asked what the login may do, so rights that come through a role count
  // too. A list such as 'INSERT, UPDATE' is true if the login holds any one of them. The first
  // column needs both reads; the second is true for a single right to write on any of the three
  // tables.
  OfficeResult rights = db.run(
      "SELECT has_table_privilege('office.days', 'SELECT')"
      " AND has_table_privilege('office.web_users', 'SELECT'),"
      " has_table_privilege('office.days', 'INSERT, UPDATE, DELETE, TRUNCATE')"
      " OR has_table_privilege('office.stores', 'INSERT, UPDATE, DELETE, TRUNCATE')"
      " OR has_table_privilege('office.web_users', 'INSERT, UPDATE, DELETE, TRUNCATE')");
  if (rights.text(0, 0) != "t")
    throw OfficeError("the login cannot read the office's tables (grant it kps_office_view)");
  if (rights.text(0, 1) == "t")
    throw OfficeError(
        "the login may change the office's tables; the web view logs in with a role in "
        "kps_office_view only");
}

// Returned as the base class, so the caller sets up HTTP and TLS in the same way. A certificate or
// key that cannot be loaded shows in is_valid() rather than as an exception, and is turned into
// one before a port is taken.
std::unique_ptr<httplib::Server> makeServer(const ServeOptions& options) {
  if (!options.cert) return std::make_unique<httplib::Server>();
  auto server = std::make_unique<httplib::SSLServer>(options.cert->c_str(), options.key->c_str());
  if (!server->is_valid())
    throw OfficeError("cannot use the certificate " + *options.cert + " and key " + *options.key);
  return server;
}

// Runs until the server stops and returns the exit status: 2 for bad options, 1 for a failure, 0
// after a regular stop. The order matters: libsodium first, then the database checks, and the port
// last, so that no browser is answered by a program that cannot serve.
int serve(const std::vector<std::string>& args) {
  ServeOptions options;
  if (std::string bad = parseServeOptions(args, options); !bad.empty()) {
    std::cerr << "kps-office serve: " << bad << "\n";
    return 2;
  }
  try {
    // Needed before the random tokens are drawn. A return of 1 only means that it was started
    // already, so just negative values count as failure.
    if (sodium_init() < 0) throw OfficeError("libsodium cannot start");
    OfficeLogin login{options.conninfo, std::nullopt, 5, "kps-office serve"};
    if (options.passwordFile) login.password = readPasswordFile(*options.passwordFile);
    WebView view(options, login);
    {
      // A connection for the checks alone, closed at the end of this block. It is opened as the
      // workers will open theirs, so a wrong login or a statement that cannot be prepared shows at
      // the start and not on the first page.
      auto first = view.openConnection();
      requireOfficeSchema(*first);
      requireReadOnly(*first);
    }
    auto server = makeServer(options);
    const int workers = options.workers;
    server->new_task_queue = [workers] {
      // The library takes over the pool and deletes it. The number is captured by value, as the
      // function is called later, when the server begins to listen.
      return new httplib::ThreadPool(static_cast<size_t>(workers));
    };
    // The only bodies sent to this server are the sign-in and sign-out forms, so 65,536 bytes are
    // ample; a larger one is refused by the library.
    server->set_payload_max_length(64 * 1024);
    server->set_read_timeout(10);
    server->set_keep_alive_max_count(1000);
    server->set_keep_alive_timeout(5);
    view.routes(*server);
    // Binding is separate from listening so that the real port is known before it is printed: with
    // port 0 the system chooses one. Both ways of failing give a negative number here.
    const int port = options.port == 0
                         ? server->bind_to_any_port(options.host)
                         : (server->bind_to_port(options.host, options.port) ? options.port : -1);
    if (port < 0)
      throw OfficeError("cannot listen on " + options.host + ":" + std::to_string(options.port));
    // An IPv6 address needs brackets in a URL, or its colons would run into the port: host "::1"
    // is printed as "[::1]". The line is flushed at once, so a program that started this one can
    // read the port from a pipe.
    const bool bracket = options.host.find(':') != std::string::npos;
    std::cout << "kps-office serve: listening on " << (options.cert ? "https" : "http") << "://"
              << (bracket ? "[" + options.host + "]" : options.host) << ":" << port << "/"
              << std::endl;
    // Blocks here while the workers answer requests; it returns only once the server has stopped.
    if (!server->listen_after_bind()) throw OfficeError("the server stopped");
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "kps-office serve: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace

// The entry point for the rest of the program; all else in here sits in the unnamed namespace and
// cannot be called from outside.
int runOfficeServe(const std::vector<std::string>& args) {
  return serve(args);
}

}  // namespace kps
