// kps-office push [--night-status N] [--all] [--db CONNINFO] [--password-file PATH]: sends
// the store in the current directory to head office in one transaction: every day record
// changed since the last push, the field definitions, the period to date summary, the
// reports of the weekday folders not sent yet and, after a night, the night's outcome.
// Every row is an upsert keyed by the store and the business date that leaves a row as
// it is when nothing in it changed, so sending twice changes nothing. The outcome goes to
// the run log (and the main menu's last job line when nothing was sent); on failure one
// line on stderr says why and the exit status is 1.

#include <iostream>

#include "calendar/dates.h"
#include "dataout/sales_journal.h"
#include "frame/run_log.h"
#include "office/office_commands.h"
#include "office/office_login.h"
#include "office/office_schema.h"
#include "office/push_state.h"
#include "office/store_snapshot.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_disk.h"
#include "platform/host_file.h"

namespace kps {
namespace {

struct PushOptions {
  std::optional<int> nightStatus;
  bool all = false;
  std::optional<std::string> conninfo;
  std::optional<std::string> passwordFile;
};

// Empty when the options are good; otherwise the message.
std::string parsePushOptions(const std::vector<std::string>& args, PushOptions& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takesValue = arg == "--night-status" || arg == "--db" || arg == "--password-file";
    if (takesValue && i + 1 >= args.size()) return arg + " needs a value";
    if (arg == "--all") {
      options.all = true;
    } else if (arg == "--night-status") {
      const std::string& value = args[++i];
      if (value.empty() || value.size() > 3 ||
          value.find_first_not_of("0123456789") != std::string::npos)
        return "--night-status takes the night's exit status, not '" + value + "'";
      options.nightStatus = std::stoi(value);
    } else if (arg == "--db") {
      options.conninfo = args[++i];
    } else if (arg == "--password-file") {
      options.passwordFile = args[++i];
    } else {
      return "unknown option '" + arg + "'";
    }
  }
  return {};
}

std::string totalsArray(const Totals& totals) {
  std::string text = "{";
  for (size_t i = 0; i < totals.size(); ++i) text += (i ? "," : "") + exactNumber(totals[i]);
  return text + "}";
}

using Params = std::vector<std::optional<std::string>>;

// What one push sends: each item's statement, parameters and state key.
struct PushItem {
  const char* statement;
  Params params;
  std::string key;
  uint64_t hash = 0;
};

uint64_t paramsHash(const Params& params) {
  std::string all;
  for (const auto& param : params) all += (param ? *param : std::string("\x01")) + '\x00';
  return textHash(all);
}

constexpr const char* kStatements[][2] = {
    {"day",
     "INSERT INTO office.days AS d (store, business_date, fiscal_year, year_start, period,"
     " day_of_period, week, day_name, totals) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)"
     " ON CONFLICT (store, business_date) DO UPDATE SET fiscal_year = EXCLUDED.fiscal_year,"
     " year_start = EXCLUDED.year_start, period = EXCLUDED.period,"
     " day_of_period = EXCLUDED.day_of_period, week = EXCLUDED.week,"
     " day_name = EXCLUDED.day_name, totals = EXCLUDED.totals, sent_at = now()"
     " WHERE (d.fiscal_year, d.year_start, d.period, d.day_of_period, d.week, d.day_name,"
     " d.totals) IS DISTINCT FROM (EXCLUDED.fiscal_year, EXCLUDED.year_start, EXCLUDED.period,"
     " EXCLUDED.day_of_period, EXCLUDED.week, EXCLUDED.day_name, EXCLUDED.totals)"},
    {"definition",
     "INSERT INTO office.field_definitions AS f (store, field, descriptor, reconcile,"
     " balance_side, gl_account, transfer_percent) VALUES ($1, $2, $3, $4, $5, $6, $7)"
     " ON CONFLICT (store, field) DO UPDATE SET descriptor = EXCLUDED.descriptor,"
     " reconcile = EXCLUDED.reconcile, balance_side = EXCLUDED.balance_side,"
     " gl_account = EXCLUDED.gl_account, transfer_percent = EXCLUDED.transfer_percent"
     " WHERE (f.descriptor, f.reconcile, f.balance_side, f.gl_account, f.transfer_percent)"
     " IS DISTINCT FROM (EXCLUDED.descriptor, EXCLUDED.reconcile, EXCLUDED.balance_side,"
     " EXCLUDED.gl_account, EXCLUDED.transfer_percent)"},
    {"summary",
     "INSERT INTO office.summaries AS s (store, business_date, kind, first_day, last_day,"
     " title, sums) VALUES ($1, $2, 'period to date', $3, $4, $5, $6)"
     " ON CONFLICT (store, business_date, kind) DO UPDATE SET first_day = EXCLUDED.first_day,"
     " last_day = EXCLUDED.last_day, title = EXCLUDED.title, sums = EXCLUDED.sums,"
     " sent_at = now() WHERE (s.first_day, s.last_day, s.title, s.sums) IS DISTINCT FROM"
     " (EXCLUDED.first_day, EXCLUDED.last_day, EXCLUDED.title, EXCLUDED.sums)"},
    {"report",
     "INSERT INTO office.reports AS r (store, business_date, folder, name, body)"
     " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (store, business_date, folder, name)"
     " DO UPDATE SET body = EXCLUDED.body, sent_at = now() WHERE r.body <> EXCLUDED.body"},
    {"store",
     "UPDATE office.stores SET name = $2, year_start = $3, current_day = $4, period = $5,"
     " period_start = $6 WHERE store = $1 AND (name, year_start, current_day, period,"
     " period_start) IS DISTINCT FROM ($2, $3::date, $4::date, $5::smallint, $6::date)"},
    {"journal",
     "INSERT INTO office.journals AS j (store, business_date, line, gl_account, descriptor,"
     " debit, credit) VALUES ($1, $2, $3, $4, $5, $6, $7)"
     " ON CONFLICT (store, business_date, line) DO UPDATE SET gl_account = EXCLUDED.gl_account,"
     " descriptor = EXCLUDED.descriptor, debit = EXCLUDED.debit, credit = EXCLUDED.credit"
     " WHERE (j.gl_account, j.descriptor, j.debit, j.credit) IS DISTINCT FROM"
     " (EXCLUDED.gl_account, EXCLUDED.descriptor, EXCLUDED.debit, EXCLUDED.credit)"},
    {"journal_end",
     "DELETE FROM office.journals WHERE store = $1 AND business_date = $2 AND line > $3"},
    {"night",
     "INSERT INTO office.nights AS n (store, business_date, status) VALUES ($1, $2, $3)"
     " ON CONFLICT (store, business_date) DO UPDATE SET status = EXCLUDED.status,"
     " ran_at = now()"},
    {"last_night",
     "UPDATE office.stores SET last_night_date = $2, last_night_status = $3,"
     " last_night_at = now() WHERE store = $1"},
};

// The day's journal entry, as `kps journal` makes it, line by line, and then the removal
// of lines an earlier entry of the day had beyond these. A day that does not balance has
// no journal (as it gets no journal file): its lines at head office are removed.
void addJournal(const StoreSnapshot& snapshot, const SentDay& day, std::vector<PushItem>& items) {
  if (!snapshot.journalDefinitions) return;
  const DateParts date = serialToDate(day.date);
  dataout::JournalDay journalDay{date.year, date.month, date.day, {}};
  for (size_t k = 0; k < day.totals.size(); ++k) journalDay.totals[k + 1] = day.totals[k];
  const dataout::JournalEntry entry =
      dataout::journalEntry(journalDay, *snapshot.journalDefinitions, snapshot.storeNumber);
  const std::string store = std::to_string(snapshot.store);
  const std::string iso = isoDate(day.date);
  size_t lines = 0;
  if (entry.balances()) {
    for (const dataout::JournalLine& line : entry.lines) {
      ++lines;
      items.push_back({"journal",
                       {store, iso, std::to_string(lines), line.account, line.description,
                        dataout::centsText(line.debitCents), dataout::centsText(line.creditCents)},
                       "J " + iso + " " + std::to_string(lines)});
    }
  }
  items.push_back({"journal_end", {store, iso, std::to_string(lines)}, "J " + iso + " end"});
}

std::vector<PushItem> itemsOf(const StoreSnapshot& snapshot) {
  const std::string store = std::to_string(snapshot.store);
  std::vector<PushItem> items;
  for (const SentDay& day : snapshot.days)
    items.push_back(
        {"day",
         {store, isoDate(day.date), std::to_string(day.fiscalYear), isoDate(day.yearStart),
          std::to_string(day.period), std::to_string(day.dayOfPeriod), std::to_string(day.week),
          day.dayName, totalsArray(day.totals)},
         "D " + isoDate(day.date)});
  for (const SentDay& day : snapshot.days) addJournal(snapshot, day, items);
  for (const SentDefinition& field : snapshot.definitions)
    items.push_back(
        {"definition",
         {store, std::to_string(field.field), field.descriptor, field.reconcile ? "true" : "false",
          field.balanceSide, field.glAccount, exactNumber(field.transferPercent)},
         "F " + std::to_string(field.field)});
  if (snapshot.summary) {
    const SentSummary& summary = *snapshot.summary;
    items.push_back({"summary",
                     {store, isoDate(summary.date), isoDate(summary.firstDay),
                      isoDate(summary.lastDay), summary.title, totalsArray(summary.sums)},
                     "S " + isoDate(summary.date)});
  }
  for (const SentReport& report : snapshot.reports)
    items.push_back({"report",
                     {store, isoDate(report.date), report.folder, report.name, report.text},
                     "R " + isoDate(report.date) + " " + report.folder + "\\" + report.name});
  for (PushItem& item : items) item.hash = paramsHash(item.params);
  return items;
}

struct PushOutcome {
  size_t days = 0;
  size_t reports = 0;
  size_t items = 0;
};

std::string storeParam(std::optional<int> date) {
  return date ? isoDate(*date) : std::string();
}

PushOutcome sendItems(OfficeConnection& db, const StoreSnapshot& snapshot,
                      const std::vector<const PushItem*>& items, const PushOptions& options) {
  requireOfficeSchema(db);
  OfficeTransaction transaction(db);
  // A store that answers slowly holds no lock for long.
  db.run("SET LOCAL statement_timeout = '60s'");
  const std::string store = std::to_string(snapshot.store);
  if (db.run("SELECT 1 FROM office.stores WHERE store = $1", {store}).rows() != 1)
    throw OfficeError("store " + snapshot.storeNumber +
                      " is not registered at head office for this login (kps-office store add)");
  for (const auto& [name, sql] : kStatements) db.prepare(name, sql);
  Params storeRow = {store, snapshot.name, isoDate(snapshot.yearStart),
                     isoDate(snapshot.currentDay), std::to_string(snapshot.period)};
  storeRow.push_back(snapshot.periodStart ? std::optional(storeParam(snapshot.periodStart))
                                          : std::nullopt);
  db.runPrepared("store", storeRow);
  PushOutcome outcome;
  for (const PushItem* item : items) {
    db.runPrepared(item->statement, item->params);
    ++outcome.items;
    if (item->key[0] == 'D') ++outcome.days;
    if (item->key[0] == 'R') ++outcome.reports;
  }
  if (options.nightStatus) {
    const Params night = {store, isoDate(snapshot.currentDay),
                          std::to_string(*options.nightStatus)};
    db.runPrepared("night", night);
    db.runPrepared("last_night", night);
  }
  transaction.commit();
  return outcome;
}

void logOutcome(Disk& disk, const std::string& text, bool failed) {
  SystemClock clock;
  RunLog log(disk);
  // A push that sent nothing is a job that failed: the main menu's last job line shows it.
  log.append(clock.date(), clock.time(), "KPSPUSH", failed ? "*** job " + text : text);
  log.finish();
}

int push(const std::vector<std::string>& args) {
  PushOptions options;
  if (std::string bad = parsePushOptions(args, options); !bad.empty()) {
    std::cerr << "kps-office push: " << bad << "\n";
    return 2;
  }
  const std::string directory = hostCurrentDirectory();
  std::optional<HostDisk> disk;
  try {
    StoreSettings settings = readStoreSettings(directory);
    if (options.conninfo) settings.conninfo = options.conninfo;
    if (options.passwordFile) settings.passwordFile = options.passwordFile;
    disk.emplace(directory, settings.drives);
    const StoreSnapshot snapshot = readStoreSnapshot(*disk);
    const OfficeLogin login = storeLogin(settings, directory);
    const std::string stateName = pushStateName(snapshot.dataPath, snapshot.storeNumber);
    PushState state = options.all ? PushState{} : readPushState(*disk, stateName);
    const uint64_t target = textHash(login.conninfo);
    if (state.target != target) state = PushState{};

    const std::vector<PushItem> items = itemsOf(snapshot);
    std::vector<const PushItem*> changed;
    for (const PushItem& item : items)
      if (!state.alreadySent(item.key, item.hash)) changed.push_back(&item);

    OfficeConnection db(login);
    const PushOutcome outcome = sendItems(db, snapshot, changed, options);

    // What the store holds now is what head office holds; items no longer in the store
    // (last year's days) are forgotten.
    PushState sent;
    sent.target = target;
    for (const PushItem& item : items) sent.sent[item.key] = item.hash;
    writePushState(*disk, stateName, sent);

    std::string line = "sent to head office: " + std::to_string(outcome.days) + " days, " +
                       std::to_string(outcome.reports) + " reports";
    if (options.nightStatus) line += ", night status " + std::to_string(*options.nightStatus);
    logOutcome(*disk, line, false);
    std::cout << line << "\n";
    return 0;
  } catch (const std::exception& error) {
    // OfficeError, StoreDataError and the disk's Error: none holds the password.
    const std::string line = std::string("not sent: ") + error.what();
    if (disk) logOutcome(*disk, line, true);
    std::cerr << line << "\n";
    return 1;
  }
}

}  // namespace

int runOfficePush(const std::vector<std::string>& args) {
  return push(args);
}

}  // namespace kps
