// Stands in for the main menu KP0000 when the program directory holds no main menu of
// its own: a title line, the current store, and a menu of the suite's programs. Choosing
// one sets the context values that program expects from the menu and hands control to
// it; a program that is not installed gets a short notice instead, and the menu is shown
// again with the bar where it was. The last item (also the exit key) ends the suite once
// the operator has said yes. The bottom line tells how the last unattended job ended, as
// the run log has it.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "frame/file_chooser.h"
#include "frame/key_wait.h"
#include "frame/menu.h"
#include "frame/record_file.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/setup_files.h"
#include "frame/store_control.h"
#include "frame/window.h"
#include "platform/error.h"
#include "platform/letter_case.h"
#include "standins/standins_programs.h"

namespace kps {
namespace {

constexpr const char* kTitle = "KPS Back Office - Main Menu";

struct MenuEntry {
  const char* text;
  const char* program;      // nullptr: ends the suite
  const char* description;  // for the notice when the program is not installed
  void (*prepare)(SharedContext&);
  // The queue decodes only the devices marked "Y" in KPDPCT, and a night leaves them all
  // "N": a decode asked for by hand marks every device first, as the nightly start does.
  bool marksEveryDevice = false;
  // The report writer is sent a "MEN" request for a template chosen here, so that it asks
  // where the report goes (printer, disk or view) as for a report of a menu entry.
  bool choosesTemplate = false;
};

void asLeft(SharedContext&) {}

// The transfer job is unattended: it posts the current store's day in full and comes
// back here (not as part of a queue run, which would clear StoreNumber).
void fullPostingOfTheDay(SharedContext& ctx) {
  ctx.FunctionCode = 1;
  ctx.Phase = 0;
  ctx.ReturnProgram = "KP0000";
}

void menuReport(SharedContext& ctx) {
  ctx.WorkList[1].clear();
  ctx.ReturnProgram = "kp0000";
}

void browseReports(SharedContext& ctx) {
  ctx.FunctionCode = 1;
}

void printReports(SharedContext& ctx) {
  ctx.FunctionCode = 3;
}

// Without "AVG COST" in WorkList(0) the recalculation comes back to the main menu.
void costRecalculation(SharedContext& ctx) {
  ctx.WorkList[0].clear();
}

// FunctionCode 1: the editor asks for the file name.
void lineEditor(SharedContext& ctx) {
  ctx.FunctionCode = 1;
}

void decodeQueue(SharedContext& ctx) {
  ctx.Phase = 0;
  ctx.DecodeMode.clear();
}

// The queue runs every device through the manual hourly decode.
void manualDecode(SharedContext& ctx) {
  ctx.Phase = 0;
  ctx.DecodeMode = "MANUAL";
}

const std::vector<MenuEntry>& menuEntries() {
  static const std::vector<MenuEntry> entries = {
      {" Financial periods          ", "KP0FIN1", "the financial periods editor", &asLeft},
      {" Financial definitions      ", "KP0FIN2", "the financial totals definition editor",
       &asLeft},
      {" Financial totals           ", "KP0FIN3", "the financial totals editor", &asLeft},
      {" Post P.O.S. totals         ", "KP0FIN4", "the P.O.S. to financial transfer job",
       &fullPostingOfTheDay},
      {" Reports                    ", "KP0850", "the report writer", &menuReport, false, true},
      {" Browse disk reports        ", "KP0BRRPT", "the disk report browser", &browseReports},
      {" Print disk reports         ", "KP0BRRPT", "the disk report browser", &printReports},
      {" Recipe cost recalculation  ", "KP0COST", "the recipe cost recalculation",
       &costRecalculation},
      {" Copy store data files      ", "KP0COPY", "the store data copy", &asLeft},
      {" Backup data to diskettes   ", "KP0BACK", "the data backup", &asLeft},
      {" Line editor                ", "KP0ED", "the line editor", &lineEditor},
      {" P.O.S. decode queue        ", "KP0DQUE", "the decode queue", &decodeQueue},
      {" Manual hourly decode       ", "KP0DQUE", "the decode queue", &manualDecode, true},
      {" Exit to operating system   ", nullptr, "", &asLeft},
  };
  return entries;
}

class MainMenu {
 public:
  Runtime& runtime;
  SharedContext& ctx;

  explicit MainMenu(Runtime& r) : runtime(r), ctx(r.context()) {}

  void run() {
    restoreStoreNumber();
    std::vector<std::string> items;
    for (const MenuEntry& entry : menuEntries()) items.emplace_back(entry.text);
    int choice = 1;
    for (;;) {
      showScreen();
      choice = chooseFromMenu(runtime, items, 5, MenuCentring::kOnLongestItem, choice);
      const MenuEntry& chosen = menuEntries()[static_cast<size_t>(choice - 1)];
      if (chosen.program == nullptr) {
        if (!exitConfirmed()) continue;
        runtime.screen().clear();
        runtime.endSuite(0);
      }
      start(chosen);
    }
  }

  // One key more before the suite is left: "Y" leaves, any other key stays.
  bool exitConfirmed() {
    std::vector<std::string> lines = {"", "  Leave the suite for the operating system?  ", "",
                                      "  Y = yes, any other key = no", ""};
    const Where first = showNotice(lines);
    std::string pressed = waitAtMessage(runtime, first.row, first.column);
    closeWindow(runtime);
    return pressed == "y" || pressed == "Y";
  }

  // Programs of a per-store job clear StoreNumber when they hand control back; the
  // interactive programs need it, so it is taken again from the store's control record.
  void restoreStoreNumber() {
    if (ctx.StoreNumber.empty()) ctx.StoreNumber = storeNumberOfRecord(runtime, ctx.StoreRecord);
  }

  void showScreen() {
    startScreen(runtime, kTitle);
    Screen& screen = runtime.screen();
    screen.locate(3, 1);
    screen.print("Store:" + (ctx.StoreTitle.empty() ? "  (none)" : ctx.StoreTitle));
    screen.locate(24, 1);
    screen.print("Up/Down choose   Enter starts   F1 leaves the suite");
    showLastJob();
  }

  // The end of the run log, where the last job's closing line is: the log grows night
  // after night, and the menu reads no more of it than it needs.
  std::string runLogTail() {
    constexpr uint64_t kTail = 64 * 1024;
    auto log = runtime.disk().open(std::string(kRunLogName), OpenMode::kReadOnly);
    uint64_t size = log->size();
    uint64_t from = size > kTail ? size - kTail : 0;
    std::string tail(static_cast<size_t>(size - from), '\0');
    tail.resize(log->readAt(from, tail.data(), tail.size()));
    return tail;
  }

  // The status line: the outcome of the last unattended job (the night, a posting, ...).
  void showLastJob() {
    std::optional<std::string> outcome;
    try {
      outcome = lastJobOutcome(runLogTail());
    } catch (const Error&) {
      // No run log yet, or none that can be read: no job to tell of.
    }
    if (!outcome) return;
    std::string line = "Last job: " + *outcome;
    Screen& screen = runtime.screen();
    screen.locate(25, 1);
    screen.print(line.substr(0, Screen::kColumns - 1));
  }

  void start(const MenuEntry& entry) {
    entry.prepare(ctx);
    if (entry.choosesTemplate && !chooseReport()) return;
    if (entry.marksEveryDevice) markEveryDeviceForDecoding();
    showWaitNotice(runtime);
    try {
      runtime.handOver(entry.program);
    } catch (const Error&) {
      showNotInstalled(entry);
    }
  }

  // The report template, from the data directory's preprocessed ones in the file chooser
  // (as the report writer offers them); false when the user left it. A name typed that
  // has no preprocessed template beeps and is asked again.
  bool chooseReport() {
    constexpr int kChooserLowerRight = 3;
    for (;;) {
      ChooserResult chosen = chooseFile(runtime, preprocessedTemplates(), kChooserLowerRight);
      if (chosen.exitKey) return false;
      const bool plain =
          !chosen.name.empty() && chosen.name.find_first_of(":\\/.") == std::string::npos;
      if (plain && runtime.disk().exists(ctx.DataPath + chosen.name + ".PRE")) {
        // The report writer's request from a menu entry: "MEN", the device it fills in,
        // the template name from position 9.
        ctx.ReportRequest = "MEN     " + chosen.name;
        return true;
      }
      runtime.speaker().beep();
    }
  }

  // The names of the data directory's preprocessed templates ("DAILYITM.PRE"), in the
  // directory's order.
  std::vector<std::string> preprocessedTemplates() {
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : runtime.disk().listNames(ctx.DataPath)) {
      if (!entry.regular || entry.name.size() <= 4 || entry.name.starts_with(".")) continue;
      if (upperCase(entry.name.substr(entry.name.size() - 4)) == ".PRE")
        names.push_back(entry.name);
    }
    return names;
  }

  // Without KPDPCT there is no device to mark, and the queue says so itself.
  void markEveryDeviceForDecoding() {
    std::string name = runtime.dataFile(setup::kCommParameterFile);
    if (!runtime.disk().exists(name)) return;
    RecordFile devices(runtime.disk(), name, setup::kCommRecordLength);
    const FieldSpan flag = setup::kCommFields[setup::kDecodeFlagField];
    for (uint64_t n = 1; n <= devices.recordCount(); ++n) devices.writePart(n, flag.offset, "Y");
  }

  void showNotInstalled(const MenuEntry& entry) {
    Screen& screen = runtime.screen();
    screen.locate(25, 1);
    screen.print(std::string(10, ' '));  // the wait notice: nothing is starting
    std::string name = entry.program;
    const Where first = showNotice({
        "",
        "  " + name + ", " + entry.description + ",",
        "  is not installed on this computer.",
        "",
        "  Press any key to return to the main menu.",
    });
    waitAtMessage(runtime, first.row, first.column);
    closeWindow(runtime);
  }

  struct Where {
    int row = 0;
    int column = 0;
  };

  // A window centred on the screen holding the lines; the caller closes it. Returns where
  // the first text of the lines is, where the operator starts reading.
  Where showNotice(const std::vector<std::string>& lines) {
    size_t width = 0;
    for (const std::string& line : lines) width = std::max(width, line.size() + 2);
    int left = 40 - static_cast<int>(width) / 2;
    openWindow(runtime, 10, left, 10 + static_cast<int>(lines.size()) - 1,
               left + static_cast<int>(width) - 1);
    window_cells::writeLines(runtime.screen(), runtime.windows().top(), lines);
    int row = 10;
    for (const std::string& line : lines) {
      size_t text = line.find_first_not_of(' ');
      if (text != std::string::npos) return {row, left + static_cast<int>(text)};
      ++row;
    }
    return {10, left};
  }
};

}  // namespace

void runKp0000(Runtime& runtime) {
  runtime.beginProgram("KP0000", "1.0:000");
  MainMenu(runtime).run();
}

}  // namespace kps
