// KP0RQUE, the report queue, as this suite provides it for a store: the decode queue hands
// it a store's daily reports (Phase 2) and, at the end of the night, the system summary
// reports (Phase 5). Each report named in the data directory's list for the phase is run
// through the report writer to disk with a "RUN" request; the report written goes into
// the weekday folder of the poll date (DATA\MON\DAILYITM.R01), where the disk report
// browser finds it. When the list is done, control goes back to the decode queue with the
// phase and the request it was given.
//
// The report writer hands control back to "kp0rque" after every report, so the queue
// keeps its place between reports in a small state file (KPDRQUE in the data directory),
// rewritten whole through a temporary file. A report that comes back without its report
// file (a template missing or in error) is logged in the run log and the queue goes on;
// so is an entry of the list that is no report name (a wildcard, a path, a control byte)
// and a report whose template writes to a directory the store does not have: each is
// logged and skipped, and the rest of the list still runs.

#include <optional>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "decode/poll_date.h"
#include "frame/numeric_value.h"
#include "frame/record.h"
#include "frame/run_log.h"
#include "frame/stand_in.h"
#include "frame/store_control.h"
#include "frame/store_file_name.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "reports/disk_reports.h"
#include "reports/report_request.h"
#include "reports/report_template.h"
#include "reports/reports_programs.h"

namespace kps {
namespace {

constexpr int kDailyReportsPhase = 2;
constexpr int kSummaryReportsPhase = 5;

// The report lists (template names, one a line) and the state file, in the data directory.
constexpr std::string_view kDailyReportList = "KPDDAILY";  // + "." + store number
constexpr std::string_view kSummaryReportList = "KPDSYSRP";
constexpr std::string_view kStateFile = "KPDRQUE";

// "RUN", the device left to the report writer with "D" at position 7 (disk), the name
// from position 9.
constexpr std::string_view kRunToDisk = "RUN   D ";

// Where the queue stands: what it was given and the report it is waiting for.
struct QueueState {
  int phase = 0;
  std::string caller;
  std::string store;
  std::string request;
  size_t next = 0;      // the list's entry to run next (from 0)
  std::string pending;  // the report handed to the report writer, when one is

  std::vector<std::string> lines() const {
    return {"Phase=" + std::to_string(phase),
            "Caller=" + caller,
            "Store=" + store,
            "Request=" + request,
            "Next=" + std::to_string(next),
            "Pending=" + pending};
  }
  static std::optional<QueueState> parse(const std::vector<std::string>& lines) {
    QueueState state;
    size_t seen = 0;
    for (const std::string& line : lines) {
      const size_t equals = line.find('=');
      if (equals == std::string::npos) return std::nullopt;
      const std::string key = line.substr(0, equals);
      const std::string value = line.substr(equals + 1);
      if (key == "Phase")
        state.phase = static_cast<int>(leadingNumber(value));
      else if (key == "Caller")
        state.caller = value;
      else if (key == "Store")
        state.store = value;
      else if (key == "Request")
        state.request = value;
      else if (key == "Next")
        state.next = static_cast<size_t>(leadingNumber(value));
      else if (key == "Pending")
        state.pending = value;
      else
        return std::nullopt;
      ++seen;
    }
    if (seen != 6 || state.caller.empty()) return std::nullopt;
    return state;
  }
};

class ReportQueue {
 public:
  explicit ReportQueue(Runtime& runtime)
      : runtime_(runtime), context_(runtime.context()), disk_(runtime.disk()) {}

  void run() {
    QueueState state = sameProgramName(context_.ReturnProgram, "kp0rque") ? resumed() : fresh();
    runNext(state);
  }

 private:
  QueueState fresh() {
    QueueState state;
    state.phase = static_cast<int>(context_.Phase);
    state.caller = callerOf(context_);
    state.store = context_.StoreNumber;
    // A transfer job of the night's last device clears StoreNumber; the system summary
    // reports cover every store and are headed with the first of the store control file.
    if (state.phase == kSummaryReportsPhase && state.store.empty())
      state.store = storeNumberOfRecord(runtime_, 1);
    state.request = context_.ReportRequest;
    return state;
  }

  // Back from the report writer: the report handed to it is done, written or not.
  QueueState resumed() {
    std::optional<QueueState> state = readState();
    if (!state) {
      printProgress(runtime_, "Report queue has lost its place: no further reports are run...");
      QueueState lost = fresh();
      lost.caller = static_cast<int>(context_.Phase) == kDailyReportsPhase ? "kp0dque" : "KP0DQUE";
      handBack(lost);
    }
    if (!state->pending.empty()) collect(state->pending, *state);
    state->pending.clear();
    ++state->next;
    return *state;
  }

  // The list of the phase; none for a phase that has no reports.
  std::optional<std::string> listName(const QueueState& state) const {
    if (state.phase == kSummaryReportsPhase) return runtime_.dataFile(kSummaryReportList);
    if (state.phase == kDailyReportsPhase)
      return storeFileName(context_.DataPath, kDailyReportList, state.store);
    return std::nullopt;
  }

  std::string noReportsLine(const QueueState& state) const {
    if (state.phase == kSummaryReportsPhase) return "No system summary reports are installed...";
    if (state.phase == kDailyReportsPhase)
      return "No daily reports are installed for store " + state.store + "...";
    return "No reports are installed...";
  }

  // The template names of the list, blank lines left out.
  std::vector<std::string> reportNames(const QueueState& state) {
    std::vector<std::string> names;
    for (const std::string& line : readTextLines(disk_, *listName(state))) {
      const std::string name = trimSpaces(line);
      if (!name.empty()) names.push_back(upperCase(name));
    }
    return names;
  }

  [[noreturn]] void runNext(QueueState& state) {
    const std::optional<std::string> list = listName(state);
    if (!list || !disk_.exists(*list)) {
      printProgress(runtime_, noReportsLine(state));
      handBack(state);
    }
    const std::vector<std::string> names = reportNames(state);
    for (; state.next < names.size(); ++state.next) {
      const std::string& name = names[state.next];
      if (!isReportName(name)) {
        printProgress(runtime_, "Report list entry \"" + printable(name, 40) + "\" of " + *list +
                                    " is not a report name: skipped...");
        continue;
      }
      const std::optional<std::string> output = outputOf(name, state);
      if (!output) {
        printProgress(runtime_, "Report " + name + " is not installed: skipped...");
        continue;
      }
      if (auto missing = missingOutputDirectory(*output)) {
        printProgress(runtime_, "Report " + name + " writes to " + *missing +
                                    ", a directory this store does not have: skipped...");
        continue;
      }
      // The night's report replaces one of the same name left in the output directory, so
      // that a report that fails is not taken for done.
      if (disk_.exists(*output)) deleteFile(disk_, *output);
      state.pending = name;
      writeState(state);
      printProgress(runtime_, "Running report " + name + "...");
      context_.StoreNumber = state.store;
      context_.ReportRequest = std::string(kRunToDisk) + name;
      runtime_.handOver("KP0850");
    }
    if (disk_.exists(stateFile())) deleteFile(disk_, stateFile());
    printProgress(runtime_, state.phase == kSummaryReportsPhase
                                ? "System summary reports are done..."
                                : "Daily reports for store " + state.store + " are done...");
    handBack(state);
  }

  // A name of the list that can name a template: no wildcard, path, drive, extension,
  // blank or control byte (what the disk refuses in a name would end the whole queue).
  static bool isReportName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte <= 32 || byte >= 127) return false;
      if (std::string_view("\"*+,;<=>?[]|:\\/.").find(c) != std::string_view::npos) return false;
    }
    return true;
  }

  // The output directory of a report file when the store does not have it (the report
  // writer could not write the report there).
  std::optional<std::string> missingOutputDirectory(const std::string& output) {
    const size_t slash = output.find_last_of("\\:");
    if (slash == std::string::npos) return std::nullopt;
    const std::string directory = output.substr(0, slash + 1);
    try {
      if (disk_.isDirectory(directory)) return std::nullopt;
    } catch (const Error&) {
      // An unknown drive or a name the disk refuses: no directory either.
    }
    return printable(directory, 60);
  }

  // The report file a template writes to disk; nothing for a name that is no installed
  // template of the data directory.
  std::optional<std::string> outputOf(const std::string& name, const QueueState& state) {
    if (!isPlainTemplateName(name)) return std::nullopt;
    const std::string rpt = templateFileName(context_, name, ".RPT");
    if (!disk_.exists(rpt) || !disk_.exists(templateFileName(context_, name, ".PRE")))
      return std::nullopt;
    return diskReportFileName(readReportTemplate(disk_, rpt), name, state.store);
  }

  void collect(const std::string& name, const QueueState& state) {
    const std::optional<std::string> output = outputOf(name, state);
    if (!output || !disk_.exists(*output)) {
      printProgress(runtime_, "Report " + name + " failed: no report was written...");
      return;
    }
    const std::string filed = filedName(*output);
    if (filed != *output) disk_.rename(*output, filed);
    printProgress(runtime_, reportFiledLine(name, filed));
  }

  // The report's place in the weekday folder of the poll date (the folder is made when
  // missing); where it was written when the context has no poll date.
  std::string filedName(const std::string& output) {
    const std::optional<DateParts> poll =
        decode::readPollDate(context_.PollDate, context_.PollYear);
    if (!poll) return output;
    const std::string folder = context_.DataPath + dayName(daySerial(*poll)) + "\\";
    if (!disk_.isDirectory(folder)) disk_.makeDirectory(folder);
    const size_t slash = output.find_last_of("\\:");
    return folder + (slash == std::string::npos ? output : output.substr(slash + 1));
  }

  std::string stateFile() const { return runtime_.dataFile(kStateFile); }

  std::optional<QueueState> readState() {
    if (!disk_.exists(stateFile())) return std::nullopt;
    return QueueState::parse(readTextLines(disk_, stateFile()));
  }
  void writeState(const QueueState& state) { replaceTextFile(disk_, stateFile(), state.lines()); }

  [[noreturn]] void handBack(const QueueState& state) {
    context_.Phase = static_cast<float>(state.phase);
    context_.ReportRequest = state.request;
    context_.StoreNumber = state.store;
    context_.ReturnProgram = state.caller;
    runtime_.handOver(state.caller);
  }

  Runtime& runtime_;
  SharedContext& context_;
  Disk& disk_;
};

}  // namespace

void runKp0rque(Runtime& runtime) {
  beginStandIn(runtime, "KP0RQUE");
  ReportQueue queue(runtime);
  queue.run();
}

}  // namespace kps
