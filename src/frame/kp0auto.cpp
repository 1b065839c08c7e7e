// KP0AUTO, the start-up program: the entry of the suite. It fills the shared context from
// its command line and the set-up files (drive paths KPD000, system parameters
// KPD111, store control KPD050), may start the nightly decode queue at once, and hands
// control to the program named in its parameters. It installs no error trap, so every
// way it cannot go on ends the suite in order: a message on the screen, and the same
// message on standard error with exit status 2.

#include <cmath>
#include <limits>
#include <string>

#include "frame/frame_programs.h"
#include "frame/numeric_value.h"
#include "frame/record_file.h"
#include "frame/runtime.h"
#include "frame/setup_files.h"
#include "frame/startup_parameters.h"
#include "frame/suite.h"
#include "platform/error.h"
#include "platform/keys.h"

namespace kps {
namespace {

const std::string kNoStoresTitle = "No stores in system... Please check drive specifications.";
const std::string kTwoStoresMessage = "More than one store in control file";
// The help key: a value that no key produces, so there is no help key.
const std::string kNoHelpKey = "*&|^";

struct ColourPair {
  float fg;
  float bg;
};

struct ColourScheme {
  ColourPair normal, title, window, frame;
};

constexpr ColourScheme kMonochrome{{7, 0}, {0, 7}, {7, 0}, {7, 0}};
constexpr ColourScheme kColour{{1, 7}, {7, 1}, {1, 7}, {1, 7}};

// A drive path field: its text up to the first space, the whole field when it
// has none. A zero byte ends it too (what a short file reads as past its end), so that no
// such byte can reach a file name.
std::string driveSpecification(const Record& record, size_t offset) {
  std::string field = record.text(offset, setup::kDriveSpecFieldWidth);
  return field.substr(0, field.find_first_of(std::string(" \0", 2)));
}

bool containsProgramName(std::string_view text, std::string_view name) {
  for (size_t at = 0; at + name.size() <= text.size(); ++at)
    if (sameProgramName(text.substr(at, name.size()), name)) return true;
  return false;
}

struct StartUp {
  Runtime& runtime;
  SharedContext& ctx;
  StartupCommand command;
  std::string target;

  explicit StartUp(Runtime& r)
      : runtime(r), ctx(r.context()), command(parseStartupCommand(r.commandLine())) {}

  void run() {
    runtime.beginStartUp("KP0000", "4.0:003");
    // The printer sink takes lines of any width; the 132 columns are the reports' own.
    setOptionFlags();
    setModeFlags();
    setDefaultColours();
    refuseTooManyParameters();
    try {
      if (ctx.ExitKey.empty()) coldStart();
      checkStore();
    } catch (const Error& failed) {
      // A set-up file that cannot be read or names a path that cannot be: there is no
      // error trap yet, so the start-up stops here as for its other refusals.
      stop("start-up: " + std::string(failed.what()) + " (error " +
           std::to_string(failed.number()) + ")");
    }
    takeParameters();
    handOverToTarget();
  }

  // Refused before any file is read or written.
  void refuseTooManyParameters() {
    if (command.parameters.size() <= kMaxStartupParameters) return;
    stop("start-up: " + std::to_string(command.parameters.size()) +
         " parameters after /P; at most 10 are allowed");
  }

  void setOptionFlags() {
    if (ctx.OptionFlags.size() < 10) ctx.OptionFlags = "\xff";
    ctx.OptionFlags[0] = command.suiteTitle ? 'R' : '\xff';
  }

  void setModeFlags() {
    if (ctx.ModeFlags.size() < 10) ctx.ModeFlags = std::string(29, ' ');
    ctx.ReportRequest.clear();
  }

  void setDefaultColours() {
    bool monochrome = runtime.platform().monochrome || command.monochrome;
    setColours(monochrome ? kMonochrome : kColour);
  }

  void setColours(const ColourScheme& scheme) {
    ctx.NormalFg = scheme.normal.fg;
    ctx.NormalBg = scheme.normal.bg;
    ctx.TitleFg = scheme.title.fg;
    ctx.TitleBg = scheme.title.bg;
    ctx.WindowFg = scheme.window.fg;
    ctx.WindowBg = scheme.window.bg;
    ctx.WindowFrameFg = scheme.frame.fg;
    ctx.WindowFrameBg = scheme.frame.bg;
  }

  void normalColours() {
    runtime.screen().color(static_cast<int>(ctx.NormalFg), static_cast<int>(ctx.NormalBg));
  }

  void coldStart() {
    // The keyboard layer reads every function key as its two-byte code; there are no key
    // definitions to clear.
    ctx.FunctionKey3 = key::function(3);
    ctx.ExitKey = key::kF1;
    ctx.HelpKey = kNoHelpKey;
    ctx.KeyboardType = "I";
    ctx.SuiteMode = 2;
    readSystemParameters();
    readDriveSpecification();
    if (command.decode) startNightlyDecode();
  }

  void readSystemParameters() {
    RecordFile parameters(runtime.disk(), std::string(setup::kSystemParameterFile),
                          setup::kSystemParameterRecordLength);
    // A file without record 1 configures nothing: no printer codes, the default colours.
    if (parameters.recordCount() >= 1) {
      Record record = parameters.read(1);
      ctx.PrinterCodes =
          record.text(setup::kPrinterCodesFirst.offset, setup::kPrinterCodesFirst.width) +
          record.text(setup::kPrinterCodesSecond.offset, setup::kPrinterCodesSecond.width);
      if (command.customColours) takeCustomColours(record);
    } else {
      ctx.PrinterCodes.clear();
    }
    normalColours();
  }

  void takeCustomColours(const Record& record) {
    auto colour = [&record](size_t n) {
      return static_cast<float>(record.integer(setup::kCustomColoursOffset + 2 * n));
    };
    ColourPair window{colour(4), colour(5)};
    setColours({{colour(0), colour(1)}, {colour(2), colour(3)}, window, window});
  }

  void readDriveSpecification() {
    RecordFile drives(runtime.disk(), std::string(setup::kDriveSpecFile),
                      setup::kDriveSpecRecordLength);
    if (drives.byteLength() == 0)
      drives.write(1, Record(std::string(setup::kDriveSpecRecordLength, ' ')));
    Record record = drives.read(1);
    ctx.DataPath = driveSpecification(record, 0);
    ctx.DrivePath2 = driveSpecification(record, 20);
    ctx.ProgramPath = driveSpecification(record, 40);
    ctx.DrivePath4 = driveSpecification(record, 60);
  }

  // Marks every P.O.S. device for decoding and starts the decode queue; with no device
  // the start-up goes on as without "/DECODE".
  void startNightlyDecode() {
    ctx.ModeFlags[3] = 'A';
    uint64_t devices = 0;
    {
      RecordFile communications(runtime.disk(), runtime.dataFile(setup::kCommParameterFile),
                                setup::kCommRecordLength);
      // The marks go to the disk together, and are there before the queue starts.
      communications.deferWrites();
      devices = communications.recordCount();
      for (uint64_t n = 1; n <= devices; ++n)
        communications.writePart(n, setup::kCommFields[setup::kDecodeFlagField].offset, "Y");
      communications.flush();
    }
    if (devices == 0) return;
    normalColours();
    handOverTo("KP0dQUE");
  }

  void checkStore() {
    RecordFile stores(runtime.disk(), runtime.dataFile(setup::kStoreControlFile),
                      setup::kStoreControlRecordLength);
    uint64_t count = stores.recordCount();
    if (count == 0) {
      ctx.StoreTitle = kNoStoresTitle;
      ctx.StoreNumber = "XXX";
      ctx.ParamText2 = "INVALID KPD050";
      runtime.screen().printLine(ctx.StoreTitle);
      runtime.endSuite(kExitUsage, ctx.StoreTitle);
    }
    if (count >= 2) {
      runtime.screen().clear();
      runtime.screen().printLine(kTwoStoresMessage);
      runtime.endSuite(kExitUsage, kTwoStoresMessage);
    }
    Record store = stores.read(1);
    ctx.StoreNumber =
        store.text(setup::kStoreControlNumber.offset, setup::kStoreControlNumber.width);
    ctx.StoreRecord = 1;
    ctx.StoreTitle = "  " + ctx.StoreNumber + "-" +
                     store.text(setup::kStoreControlName.offset, setup::kStoreControlName.width);
  }

  void takeParameters() {
    ctx.FunctionCode = numericParameter(1);
    ctx.ParamValue2 = numericParameter(2);
    ctx.Phase = numericParameter(3);
    ctx.ParamText1 = command.parameter(6);
    ctx.ParamText2 = command.parameter(7);
    target = trimSpaces(command.parameter(5));
    if (command.parameter(8).starts_with("REPORT"))
      ctx.ReportRequest = "MEN     " + command.parameter(9);
    ctx.RequestDate = 0;
    if (ctx.ReportRequest.starts_with("MEN")) target = "KP0850";
    if (containsProgramName(target, "kp0pcpc")) ctx.ReturnProgram = "KP0000";
  }

  // The numeric value of parameter n; one beyond the range of a number slot stops the
  // start-up rather than filling the slot with an infinity.
  float numericParameter(size_t n) {
    double value = leadingNumber(command.parameter(n));
    if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
      stop("start-up: parameter " + std::to_string(n) +
           " is too large: " + printable(command.parameter(n)));
    return static_cast<float>(value);
  }

  void handOverToTarget() {
    if (target.empty())
      stop("start-up: no program to start; name it as parameter 5, as in /P,,,,KP0000");
    normalColours();
    handOverTo(target);
  }

  void handOverTo(const std::string& name) {
    try {
      runtime.handOver(name);
    } catch (const Error&) {
      stop("start-up: there is no program " + printable(name) + " to start");
    }
  }

  [[noreturn]] void stop(const std::string& message) {
    normalColours();
    runtime.screen().clear();
    // The message may quote a long name: it is broken between words, never inside one.
    for (const std::string& line : wrapWords(message, Screen::kColumns - 1))
      runtime.screen().printLine(line);
    runtime.endSuite(kExitUsage, message);
  }
};

}  // namespace

void runKp0auto(Runtime& runtime) {
  StartUp(runtime).run();
}

}  // namespace kps
