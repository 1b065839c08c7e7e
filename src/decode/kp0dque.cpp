// KP0DQUE, the decode queue: drives the night's work over the store's P.O.S. devices.
// For each device marked for decoding it hands control to the close-of-day program
// (which starts the device's decode program), then to each of the device's special
// functions, then, once per store, to the report queue for the store's daily reports; at
// the end it prints the message file for headquarters, runs the system summary reports
// and ends the night in the print queue. Every step is another program that hands
// control back, so the queue keeps its place in the context (Phase, DeviceIndex,
// DeviceTable) and picks up from it on each entry.

#include <array>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "decode/decode_files.h"
#include "decode/decode_programs.h"
#include "decode/poll_date.h"
#include "frame/error_trap.h"
#include "frame/output_format.h"
#include "frame/record_file.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/text_file.h"
#include "platform/error.h"

namespace kps {
namespace {

using decode::kCommFields;

// Phase on entry.
constexpr float kPhaseNewRun = 0;
constexpr float kPhaseNextDevice = 2;
constexpr float kPhaseSummaryDone = 5;
constexpr float kPhaseCodeDone = 99;
constexpr float kPhaseDecoded = 101;

constexpr std::string_view kReportHeader = "* * * *   Message to Headquarters Report   * * * *";
constexpr char kEndOfCodes = '@';
constexpr char kFormFeed = '\f';

using DeviceRow = std::array<std::string, SharedContext::kDeviceColumns>;

// A device of KPDPCT that did not fit the device table.
struct LeftOutDevice {
  uint64_t record;
  std::string store;
  std::string program;
};

class DecodeQueue {
 public:
  explicit DecodeQueue(Runtime& runtime) : runtime_(runtime), context_(runtime.context()) {}

  [[noreturn]] void run() {
    for (;;) {
      announceEntry();
      dispatch();
    }
  }

 private:
  // --- entry -------------------------------------------------------------------------

  void announceEntry() {
    runtime_.screen().clear();
    say("Executing P.O.S. decode QUE program... Phase is " + printNumber(context_.Phase));
  }

  // Returns only when the current device's special-function codes are all done, to be
  // entered again with Phase 2.
  void dispatch() {
    if (context_.Phase >= kPhaseCodeDone) return specialFunctionStep();
    if (context_.Phase == kPhaseSummaryDone) endRun();
    if (context_.Phase == kPhaseNewRun) startRun();
    continueAfterStep();
  }

  // A store's reports or a device's codes are done.
  [[noreturn]] void continueAfterStep() {
    if (context_.QueueStore != storeValue(cell(decode::kStoreField))) runDailyReports();
    if (context_.Phase == kPhaseNextDevice) {
      writeDecodeFlagsBack();
      deviceLoop();
    }
    startRun();
  }

  // --- start of run ------------------------------------------------------------------

  [[noreturn]] void startRun() {
    say("Initializing and loading P.O.S decode parameters...");
    context_.ReturnProgram = "KP0DQUE";
    loadPollDate();
    loadDeviceTable();
    if (context_.DeviceCount == 0) say("No P.O.S devices set in the communications parameters...");
    context_.DeviceIndex = 0;
    context_.StoreNumber.clear();
    context_.QueueStore = 0;
    context_.Phase = kPhaseNextDevice;
    deviceLoop();
  }

  void loadPollDate() {
    std::string name = runtime_.dataFile(decode::kPollDateFile);
    auto file = RecordFile::openExisting(runtime_.disk(), name, decode::kPollDateRecordLength);
    Record record = file.read(1);
    context_.PollDate = record.text(decode::kPollMonthDay.offset, decode::kPollMonthDay.width);
    context_.PollYear = record.text(decode::kPollYear.offset, decode::kPollYear.width);
    pollDate(name);
    say("Current date is " + runtime_.clock().date() + "... Last poll date was " +
        context_.PollDate.substr(0, 2) + "-" + context_.PollDate.substr(2, 2) + "-" +
        context_.PollYear + "...");
  }

  // The poll date of the context; a clear error when it is no date (`where` names the
  // file it came from).
  DateParts pollDate(const std::string& where) {
    auto date = decode::readPollDate(context_.PollDate, context_.PollYear);
    if (!date) noPollDate(where);
    return *date;
  }

  [[noreturn]] void noPollDate(const std::string& where,
                               std::source_location at = std::source_location::current()) {
    say("No valid poll date (MMDDYY) in " + where + "...");
    throw Error(err::kInputPastEnd, "no valid poll date in " + where, at.line());
  }

  void loadDeviceTable() {
    std::vector<LeftOutDevice> leftOut;
    size_t rows = 0;
    std::string name = runtime_.dataFile(decode::kCommParameterFile);
    if (runtime_.disk().exists(name)) {
      RecordFile file(runtime_.disk(), name, decode::kCommRecordLength);
      uint64_t count = file.recordCount();
      Record record;
      for (uint64_t n = 1; n <= count; ++n) {
        file.read(n, record);
        if (keptOut(field(record, decode::kStoreField))) continue;
        if (rows == decode::kMaxDevices) {
          leftOut.push_back({n, field(record, decode::kStoreField),
                             trimRight(field(record, decode::kProgramField))});
          continue;
        }
        fillRow(context_.DeviceTable[++rows], record);
      }
    }
    for (size_t r = rows + 1; r < SharedContext::kDeviceRows; ++r) context_.DeviceTable[r] = {};
    context_.DeviceCount = static_cast<int16_t>(rows);
    context_.DecodeMode.clear();
    reportLeftOut(leftOut);
  }

  void fillRow(DeviceRow& row, const Record& record) {
    for (size_t j = 1; j <= decode::kCommFieldCount; ++j) row[j] = field(record, j);
    row[decode::kCodesField] = "*" + row[decode::kCodesField] + kEndOfCodes;
    if (context_.DecodeMode == "MANUAL") {
      // Every device is decoded from the hourly file filled by hand, then posted.
      row[decode::kProgramField] = "KP0DMAN1";
      row[decode::kCodesField] = std::string("1") + kEndOfCodes;
    }
  }

  // The table has room for 32 devices; the night goes on with those, and the log says
  // which devices it could not take, so that the set-up can be put right.
  void reportLeftOut(const std::vector<LeftOutDevice>& leftOut) {
    if (leftOut.empty()) return;
    say("More than 32 P.O.S devices set in the communications parameters: only the first "
        "32 are decoded...");
    for (const LeftOutDevice& device : leftOut)
      say("Device left out: " + std::string(decode::kCommParameterFile) + " record " +
          std::to_string(device.record) + ", store " + device.store + ", decode program " +
          device.program + "...");
  }

  // --- device loop -------------------------------------------------------------------

  [[noreturn]] void deviceLoop() {
    // An index below the table (a context changed by hand) would step through rows that
    // are not there for ever: such a run starts from the first device.
    if (context_.DeviceIndex < 0) context_.DeviceIndex = 0;
    for (;;) {
      context_.DeviceIndex += 1;
      context_.DecodeResult.clear();
      if (!(context_.DeviceIndex <= context_.DeviceCount)) {
        writeDecodeFlagsBack();
        printMessageReport();
        startSummaryReports();
      }
      context_.DecodeFileName = "DAT" + context_.PollDate + "." + cell(decode::kStoreField);
      DeviceRow* row = currentRow();
      if (row != nullptr && (*row)[decode::kDecodeFlagField] == "Y") decodeDevice(*row);
    }
  }

  [[noreturn]] void decodeDevice(DeviceRow& row) {
    const std::string program = row[decode::kProgramField];
    setPayrollFlag(row);
    row[decode::kDecodeFlagField] = "N";
    context_.Phase = kPhaseDecoded;
    say("Chaining to " + program.substr(program.size() < 4 ? 0 : program.size() - 4) +
        " P.O.S. decode program...");
    context_.ReturnProgram = "kp0dque";
    context_.HelpKey = program;
    runtime_.handOver("kp0close");
  }

  void setPayrollFlag(const DeviceRow& row) {
    int weekday = decode::weekdayCodeOf(pollDate("the context (PollDate, PollYear)"));
    bool payrollDay = weekday == leadingNumber(row[decode::kPayrollDayField]);
    context_.PayrollFlag = payrollDay ? "Y" : "N";
    if (payrollDay) say("Setting Payroll decode flag...");
  }

  // --- special functions -------------------------------------------------------------

  // Hands control to KP0SFC + c for the next code c of the current device; a code that
  // names no program is reported and passed over. Returns when the codes are used up.
  void specialFunctionStep() {
    say("Checking for special function codes...");
    context_.ReturnProgram = "kp0dque";
    DeviceRow* row = currentRow();
    for (;;) {
      // A code list that lost its end mark ends here all the same.
      std::string* codes = row != nullptr ? &(*row)[decode::kCodesField] : nullptr;
      if (codes == nullptr || codes->empty() || codes->front() == kEndOfCodes) {
        context_.Phase = kPhaseNextDevice;
        say("End of special function code check...");
        return;
      }
      char code = codes->front();
      codes->erase(0, 1);
      if (code == ' ') continue;
      context_.Phase = kPhaseCodeDone;
      std::string program = "KP0SFC" + std::string(1, code);
      try {
        runtime_.handOver(program);
      } catch (const Error&) {
        say("Invalid special function code detected ====>" + program);
      }
    }
  }

  // --- a store's daily reports -------------------------------------------------------

  [[noreturn]] void runDailyReports() {
    context_.StoreNumber = cell(decode::kStoreField);
    context_.QueueStore = storeValue(context_.StoreNumber);
    context_.DailyReportFlag = 1;
    say("Running daily reports for store " + context_.StoreNumber + "...");
    writeDecodeFlagsBack();
    storePollDate();
    context_.Phase = kPhaseNextDevice;
    context_.ReturnProgram = "kp0dque";
    runtime_.handOver("KP0RQUE");
  }

  // The done marks go back into KPDPCT, so that a run broken off is taken up later with
  // the devices still marked "Y". Only the decode flag of each record is written.
  void writeDecodeFlagsBack() {
    std::string name = runtime_.dataFile(decode::kCommParameterFile);
    if (!runtime_.disk().exists(name)) return;
    RecordFile file(runtime_.disk(), name, decode::kCommRecordLength);
    const auto& store = kCommFields[decode::kStoreField];
    const auto& flag = kCommFields[decode::kDecodeFlagField];
    uint64_t count = file.recordCount();
    size_t kept = 0;
    for (uint64_t n = 1; n <= count; ++n) {
      if (keptOut(file.readPart(n, store.offset, store.width))) continue;
      ++kept;
      if (kept > decode::kMaxDevices || static_cast<int>(kept) > context_.DeviceCount) break;
      std::string mark = context_.DeviceTable[kept][decode::kDecodeFlagField];
      mark.resize(flag.width, ' ');
      if (file.readPart(n, flag.offset, flag.width) != mark) file.writePart(n, flag.offset, mark);
    }
  }

  // Writes the poll date into the last record of KPD050 that holds the device's store.
  void storePollDate() {
    const std::string& store = cell(decode::kStoreField);
    std::string name = runtime_.dataFile(decode::kStoreControlFile);
    uint64_t match = 0;
    if (runtime_.disk().exists(name)) {
      RecordFile file(runtime_.disk(), name, decode::kStoreControlRecordLength);
      const auto& number = decode::kStoreControlNumber;
      uint64_t count = file.recordCount();
      for (uint64_t n = 1; n <= count; ++n)
        if (storeValue(file.readPart(n, number.offset, number.width)) == storeValue(store))
          match = n;
      if (match != 0) {
        std::string lastPoll = context_.PollDate + context_.PollYear;
        lastPoll.resize(decode::kStoreControlLastPoll.width, ' ');
        file.writePart(match, decode::kStoreControlLastPoll.offset, lastPoll);
      }
    }
    if (match == 0) {
      say("Store #" + store + " is not in then store control file...");
      runtime_.speaker().beep();
      runtime_.speaker().beep();
    }
  }

  // --- after the last device ---------------------------------------------------------

  void printMessageReport() {
    const std::string name(decode::kMessageFile);
    if (!runtime_.disk().exists(name))
      TextFileWriter(runtime_.disk(), name, TextMode::kOutput).close();
    std::vector<std::string> lines = readTextLines(runtime_.disk(), name);
    if (lines.empty()) return;
    printerWrite(runtime_, context_.PrinterCodes.substr(0, 3));
    printerWrite(runtime_, std::string(kReportHeader) + "\r\n");
    for (const std::string& line : lines) printerWrite(runtime_, line + "\r\n");
    printerWrite(runtime_, std::string(1, kFormFeed));
    printerClose(runtime_);
    // Emptied in place: an empty file has no half-written state to guard against with a
    // temporary file (temporaries a rewrite of it once left still go).
    removeStaleTemporaries(runtime_.disk(), name);
    TextFileWriter(runtime_.disk(), name, TextMode::kOutput).close();
  }

  [[noreturn]] void startSummaryReports() {
    say("Running system summary reports...");
    context_.ReturnProgram = "KP0DQUE";
    context_.Phase = kPhaseSummaryDone;
    runtime_.handOver("kp0rque");
  }

  // --- end of run --------------------------------------------------------------------

  [[noreturn]] void endRun() {
    say("P.O.S. decode and reporting sequence has ended...");
    context_.Phase = kPhaseNewRun;
    context_.ReturnProgram = "KP0PQUE";
    inEndStage([&] { deleteFile(runtime_.disk(), runtime_.dataFile(decode::kPrintListFile)); });
    if (pollingFlagSet()) inEndStage([&] { runtime_.handOver("KP0PCPC"); });
    context_.ReturnProgram = "KP0DQUE";
    inEndStage([&] { runtime_.handOver("KP0PQUE"); });
    inEndStage([&] { runtime_.startAfresh("KP0000"); });
    say("***M A J O R  E R R O R --Program KP0000 does not exist...");
    runtime_.endSuite(1, "the decode queue found no program KP0000 to end the night in");
  }

  bool pollingFlagSet() {
    bool set = false;
    inEndStage([&] {
      auto file = RecordFile::openExisting(runtime_.disk(), runtime_.dataFile(decode::kSystemFile),
                                           decode::kSystemRecordLength);
      set = file.readPart(1, decode::kPollingFlagOffset, 1) == "Y";
    });
    return set;
  }

  // Once the end of the sequence has begun, a missing file or program (53) is passed
  // over and the next step runs; any other error takes the error trap's path.
  static void inEndStage(const std::function<void()>& step) {
    try {
      step();
    } catch (const Error& error) {
      if (error.number() != err::kFileNotFound) throw;
    }
  }

  // --- helpers -----------------------------------------------------------------------

  // The current device's row, or none when DeviceIndex names no row of the table.
  DeviceRow* currentRow() {
    const size_t row = decode::deviceRowOf(context_.DeviceIndex);
    return row != 0 ? &context_.DeviceTable[row] : nullptr;
  }

  const std::string& cell(size_t column) {
    static const std::string kNone;
    DeviceRow* row = currentRow();
    return row != nullptr ? (*row)[column] : kNone;
  }

  static std::string field(const Record& record, size_t j) {
    return record.text(kCommFields[j].offset, kCommFields[j].width);
  }

  static bool keptOut(const std::string& store) { return !store.empty() && store[0] == 'T'; }

  static float storeValue(const std::string& store) {
    return static_cast<float>(leadingNumber(store));
  }

  void say(const std::string& line) { printProgress(runtime_, line); }

  Runtime& runtime_;
  SharedContext& context_;
};

}  // namespace

void runKp0dque(Runtime& runtime) {
  runtime.beginProgram("KP0DQUE", "5.1:001");
  DecodeQueue(runtime).run();
}

}  // namespace kps
