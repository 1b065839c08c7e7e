/*
 * Collects one night's reports and the day's journal files and sends them as a single mail through
 * libcurl. mailNight runs the steps in order: settings are read and checked first, then the
 * reports become PDFs in memory, then journal files are added, and send comes last, so a refusal
 * in an earlier step means nothing is mailed. Problems are thrown as Refusal or Error and end as
 * one line in runMailCommand. The posted day ties the parts together: it picks the journal files
 * and appears in the subject and the text.
 */
#include "dataout/report_mail.h"

#include <curl/curl.h>

#include <iostream>
#include <memory>
#include <optional>

#include "dataout/c_handle.h"
#include "dataout/data_store.h"
#include "dataout/night_reports.h"
#include "dataout/report_pdf.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_file.h"
#include "platform/host_tree.h"

namespace kps {
namespace {

// libcurl takes these options as long through a variadic call, so the type matters. The send limit
// covers the whole transfer, connecting included.
constexpr long kConnectSeconds = 20;
constexpr long kSendSeconds = 120;
constexpr size_t kMaxPasswordBytes = 4096;
constexpr size_t kMaxJournalBytes = 64 * 1024 * 1024;

// Thrown for trouble this code finds itself; it is not a std::exception, so runMailCommand needs a
// catch of its own for it.
struct Refusal {
  std::string line;
};

enum class Tls { kStartTls, kTls, kNone };

struct MailSettings {
  std::string server;
  std::string from;
  std::vector<std::string> to;
  std::string user;
  std::string password;
  Tls tls = Tls::kStartTls;
};

std::string trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

// Splits at commas and drops blank parts: "a, ,b," gives a and b.
std::vector<std::string> addresses(const std::string& list) {
  std::vector<std::string> result;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // After the last comma, find gives npos and the length is a huge number, which substr cuts to
    // the end of the text.
    std::string address = trimmed(std::string_view(list).substr(start, comma - start));
    if (!address.empty()) result.push_back(address);
    if (comma == std::string::npos) return result;
    start = comma + 1;
  }
}

std::string required(const DataStore& store, const char* name) {
  std::optional<std::string> value = store.setting(name);
  if (!value) throw Refusal{std::string("kps.conf names no '") + name + "'"};
  return *value;
}

// The password, from a file only its owner may read.
std::string readPassword(const std::string& path) {
  const std::optional<unsigned> mode = hostFileMode(path);
  if (!mode) throw Refusal{"smtp password file " + path + ": no such file"};
  // Mask 077 covers the group and other bits: 0640 leaves 040 and is refused, 0600 and 0400 leave
  // 0. The check comes before the file is read.
  if ((*mode & 077) != 0)
    throw Refusal{"smtp password file " + path + " may be read by others: make it mode 0600"};
  std::string whyNot;
  std::optional<std::string> text = readWholeHostFile(path, kMaxPasswordBytes, &whyNot);
  if (!text) throw Refusal{"smtp password file " + path + ": " + whyNot};
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return *text;
}

MailSettings mailSettings(const DataStore& store) {
  MailSettings settings;
  settings.server = required(store, "smtp server");
  const bool smtps = settings.server.rfind("smtps://", 0) == 0;
  if (!smtps && settings.server.rfind("smtp://", 0) != 0)
    throw Refusal{"smtp server '" + settings.server + "' is no smtp:// or smtps:// URL"};
  // Only the part up to the first slash after the scheme is searched, so an @ later in the path
  // does not count.
  const std::string authority = settings.server.substr(settings.server.find("//") + 2);
  if (authority.substr(0, authority.find('/')).find('@') != std::string::npos)
    throw Refusal{
        "smtp server: put no user or password in the URL (smtp user, smtp password file)"};
  settings.from = required(store, "smtp from");
  settings.to = addresses(required(store, "smtp to"));
  if (settings.to.empty()) throw Refusal{"smtp to names no address"};
  settings.tls = smtps ? Tls::kTls : Tls::kStartTls;
  if (std::optional<std::string> tls = store.setting("smtp tls")) {
    if (*tls == "starttls")
      settings.tls = Tls::kStartTls;
    else if (*tls == "tls")
      settings.tls = Tls::kTls;
    else if (*tls == "none")
      settings.tls = Tls::kNone;
    else
      throw Refusal{"smtp tls is starttls, tls or none, not '" + *tls + "'"};
  }
  if (settings.tls == Tls::kTls && !smtps) throw Refusal{"smtp tls = tls needs an smtps:// server"};
  if (settings.tls != Tls::kTls && smtps)
    throw Refusal{"an smtps:// server speaks TLS from the start: smtp tls = tls"};
  // Without a user the password file is not looked at, and send sets no login.
  if (std::optional<std::string> user = store.setting("smtp user")) {
    settings.user = *user;
    std::optional<std::string> file = store.setting("smtp password file");
    if (!file) throw Refusal{"smtp user needs an smtp password file"};
    settings.password = readPassword(hostPathOfArgument(store, *file));
  }
  return settings;
}

struct Attachment {
  std::string name;
  std::string type;
  std::string bytes;
};

// The posted day, from the store control file's last poll (MMDDYY): "YYYY-MM-DD".
std::optional<std::string> postedDay(DataStore& store) {
  try {
    const std::string name = store.dataPath + std::string(setup::kStoreControlFile);
    RecordFile stores =
        RecordFile::openExisting(*store.disk, name, setup::kStoreControlRecordLength);
    if (stores.recordCount() == 0) return std::nullopt;
    const auto span = setup::kStoreControlLastPoll;
    const std::string poll = stores.read(1).text(span.offset, span.width);
    // A field with blanks in it is no date. 123124 passes and becomes 2024-12-31; the century is
    // fixed at 20.
    if (poll.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return "20" + poll.substr(4, 2) + "-" + poll.substr(0, 2) + "-" + poll.substr(2, 2);
  } catch (const Error&) {
    // A store control file that cannot be read costs the mail its date and journal files, not its
    // reports.
    return std::nullopt;
  }
}

// Number and name with a space between, or empty when the file has no record or cannot be read;
// the mail still goes out then.
std::string storeName(DataStore& store) {
  try {
    const std::string name = store.dataPath + std::string(setup::kStoreControlFile);
    RecordFile stores =
        RecordFile::openExisting(*store.disk, name, setup::kStoreControlRecordLength);
    if (stores.recordCount() == 0) return {};
    const Record record = stores.read(1);
    return trimSpaces(
               record.text(setup::kStoreControlNumber.offset, setup::kStoreControlNumber.width)) +
           " " +
           trimSpaces(record.text(setup::kStoreControlName.offset, setup::kStoreControlName.width));
  } catch (const Error&) {
    return {};
  }
}

std::vector<Attachment> journalFiles(DataStore& store, const std::optional<std::string>& day) {
  std::vector<Attachment> files;
  std::optional<std::string> folder = store.setting("journal folder");
  if (!folder || !day) return files;
  const std::string path = hostPathOfArgument(store, *folder);
  if (!hostIsDirectory(path)) throw Refusal{"journal folder " + *folder + ": no such directory"};
  std::string compact = *day;
  std::erase(compact, '-');
  for (const HostTreeEntry& entry : listHostTree(path)) {
    // Only files directly in the folder count; a slash in the entry's path means it lies in a
    // subdirectory.
    if (entry.kind != HostEntryKind::kFile || entry.path.find('/') != std::string::npos) continue;
    if (entry.path.find(*day) == std::string::npos && entry.path.find(compact) == std::string::npos)
      continue;
    std::string whyNot;
    std::optional<std::string> bytes =
        readWholeHostFile(path + "/" + entry.path, kMaxJournalBytes, &whyNot);
    if (!bytes) throw Refusal{entry.path + ": " + whyNot};
    const bool csv = entry.path.ends_with(".csv") || entry.path.ends_with(".CSV");
    files.push_back({entry.path, csv ? "text/csv" : "application/octet-stream", std::move(*bytes)});
  }
  return files;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

using Curl = CHandle<CURL, curl_easy_cleanup>;
using Mime = CHandle<curl_mime, curl_mime_free>;
using Slist = CHandle<curl_slist, curl_slist_free_all>;

void send(const MailSettings& settings, const std::string& subject, const std::string& text,
          const std::vector<Attachment>& attachments) {
  Curl curl(curl_easy_init());
  if (!curl) throw Refusal{"libcurl cannot start"};
  CURL* c = curl.get();
  // libcurl writes here while the handle is in use, so the buffer must outlive the transfer. It
  // starts zeroed so that the check at the end can tell whether a message came.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_URL, settings.server.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kSendSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  if (settings.tls == Tls::kStartTls)
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!settings.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
  }
  const std::string from = "<" + settings.from + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl keeps pointers to this list, the headers and the MIME tree without copying them, so
  // all three must live until curl_easy_perform returns. Being declared after curl, they are freed
  // before it.
  Slist recipients;
  std::string toHeader = "To: ";
  for (const std::string& to : settings.to) {
    // curl_slist_append returns the head of the list, so ownership is released into the call and
    // taken back from its result.
    recipients.reset(curl_slist_append(recipients.release(), ("<" + to + ">").c_str()));
    // The bare "To: " is four characters long, so only the addresses after the first get a comma
    // before them.
    toHeader += (toHeader.size() > 4 ? ", " : "") + to;
  }
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
  Slist headers;
  for (const std::string& header : {"Date: " + hostMailDate(), "From: " + settings.from, toHeader,
                                    "Subject: " + subject, std::string("MIME-Version: 1.0")})
    headers.reset(curl_slist_append(headers.release(), header.c_str()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  Mime mime(curl_mime_init(c));
  curl_mimepart* body = curl_mime_addpart(mime.get());
  curl_mime_data(body, text.data(), text.size());
  curl_mime_type(body, "text/plain; charset=utf-8");
  for (const Attachment& attachment : attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_data(part, attachment.bytes.data(), attachment.bytes.size());
    curl_mime_filename(part, attachment.name.c_str());
    curl_mime_type(part, attachment.type.c_str());
    // Base64 carries binary PDF bytes and long lines unchanged over SMTP.
    curl_mime_encoder(part, "base64");
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  const CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK)
    throw Refusal{"cannot send to " + settings.server + ": " +
                  (error[0] != '\0' ? std::string(error) : curl_easy_strerror(result))};
}

int mailNight() {
  std::string whyNot;
  std::optional<DataStore> store = openDataStore(whyNot);
  if (!store) throw Refusal{whyNot};
  const MailSettings settings = mailSettings(*store);
  const auto reports = nightReports(*store, whyNot);
  if (!reports) throw Refusal{whyNot};
  const PrinterControl codes = storePrinterCodes(*store);
  std::vector<Attachment> attachments;
  std::string text = "The reports of the night";
  const std::optional<std::string> day = postedDay(*store);
  const std::string store_ = storeName(*store);
  text += (day ? " for " + *day : std::string()) + ", store " + store_ + ":\n\n";
  for (const NightReport& report : *reports) {
    attachments.push_back({baseName(pdfNameBeside(report.dosName)), "application/pdf",
                           pdfOfReportFile(report.hostPath, codes)});
    text += "  " + attachments.back().name + "  (" + report.dosName + ")\n";
  }
  for (Attachment& journal : journalFiles(*store, day)) {
    text += "  " + journal.name + "  (the day's journal)\n";
    // The move comes after the text line, which still needs journal.name, and spares a copy of up
    // to 64 MiB a file.
    attachments.push_back(std::move(journal));
  }
  // A night without attachments is still mailed, with this line in place of the list.
  if (attachments.empty()) text += "  (the night filed no report)\n";
  send(settings, "KPS store " + store_ + ": reports" + (day ? " of " + *day : std::string()), text,
       attachments);
  std::cout << "kps-data: " << attachments.size() << " attachments mailed to "
            << required(*store, "smtp to") << "\n";
  return 0;
}

}  // namespace

int runMailCommand(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0] != "--night") {
    std::cerr << "usage: kps-data mail --night\n";
    return 2;
  }
  // Global set-up and clean-up enclose mailNight: the curl handles are local to send and so are
  // gone, even after a throw, before the clean-up runs.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int status = 1;
  try {
    status = mailNight();
  } catch (const Refusal& refusal) {
    std::cerr << "kps-data mail: " << refusal.line << "\n";
  } catch (const Error& error) {
    std::cerr << "kps-data mail: " << error.what() << "\n";
  }
  curl_global_cleanup();
  return status;
}

}  // namespace kps
