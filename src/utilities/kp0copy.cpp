// KP0COPY: copies chosen data files of one store onto another store's, so that a new
// store can start from another's inventory, recipes, labour tables and definitions.

#include <array>
#include <string>
#include <string_view>

#include "frame/field_input.h"
#include "frame/key_wait.h"
#include "frame/menu.h"
#include "frame/numeric_value.h"
#include "frame/output_format.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "utilities/block_copy.h"
#include "utilities/utilities_programs.h"

namespace kps {
namespace {

constexpr std::string_view kTitle = "Data file copy function";
constexpr std::string_view kLineTemplate = "\\                      \\ !";
constexpr int kFirstEntryRow = 12;
constexpr int kMarkColumn = 26;

struct CopyEntry {
  std::string_view description;
  std::string_view baseName;
  std::string mark = "N";
};

// Base names in upper case, as every other program names these files: a copy made onto a
// store that has none yet takes the name as written here.
std::array<CopyEntry, 12> fileTable() {
  return {{{"Inventory", "KPDINVT"},
           {"Sales items", "KPDITEM"},
           {"Labor tables", "KPDEMP"},
           {"Projection", "KPDPROJ"},
           {"Recipes", "KPDRECP"},
           {"Sub-recipes", "KPDSRECP"},
           {"Batch-recipes", "KPDBRECP"},
           {"Polling control", "KPD055"},
           {"Financial File Definition", "KPDDFINA"},
           {"Financial File Pointers", "KPDDFINB"},
           {"P.O.S Totals", "KPDPOS"},
           {"Internals", "KPDINTRN"}}};
}

class StoreCopy {
 public:
  explicit StoreCopy(Runtime& running) : runtime(running) {}

  Runtime& runtime;
  std::array<CopyEntry, 12> entries = fileTable();
  std::string sourceExtension;
  std::string targetExtension;
  int skipped = 0;  // files the source store lacked, noted beside their entries

  void run() {
    askStores();
    showMarkingScreen();
    for (;;) {
      markFiles();
      switch (chooseFromMenu(
          runtime, {" Change files to copy", "     Copy files", "  Exit-DO NOT COPY"}, 5)) {
        case 1:
          continue;
        case 2:
          copyMarkedFiles();
          waitIfSkipped();
          runtime.handOver("KP0000");
        default:
          runtime.handOver("KP0000");
      }
    }
  }

  // First screen: the store to copy from, then the one to copy to; going back from the
  // second asks for the first again.
  void askStores() {
    startScreen(runtime, kTitle);
    int source = 0;
    int target = 0;
    for (;;) {
      if (!askStore("Enter store number to copy from :", 5, source)) continue;
      if (askStore("Enter store number to copy to   :", 6, target)) break;
    }
    sourceExtension = zeroPad(source, 3);
    targetExtension = zeroPad(target, 3);
  }

  // Asks until a valid store number is typed (true) or the operator goes back (false).
  bool askStore(std::string_view prompt, int row, int& store) {
    for (;;) {
      FieldResult field = readField(
          runtime, {.prompt = std::string(prompt), .position = fieldPosition(row, 1), .length = 2});
      if (field.exitKey) runtime.handOver("KP0000");
      if (field.back) return false;
      const double value = leadingNumber(field.answer);
      if (value >= 1 && value <= 99) {
        store = static_cast<int>(value);
        return true;
      }
      showEntryError(runtime, "Invalid selection", field.answer);
    }
  }

  void showMarkingScreen() {
    const SharedContext& context = runtime.context();
    Screen& screen = runtime.screen();
    startScreen(runtime, kTitle);
    screen.locate(2, 1);
    screen.setAttribute(blinkingBrightAttribute(context));
    screen.print("NOTE");
    setColours(runtime, ColourPair::kNormal);
    screen.printLine(" : Copying data to a file will destroy any     OPTIONS :");
    screen.printLine("       existing data in that file!!                 [C]=Copy this file");
    screen.printLine(
        "                                                    [N]=do Not copy this file");
    screen.printLine("       Mark the files to be copied with a [C].");
    screen.printLine("       Any files you do not wish to copy should");
    screen.printLine("       be marked with an [N].");
    screen.printLine("");
    printBanner("[ Copy data files from store #" + sourceExtension + " to store #" +
                targetExtension + " ]");
    screen.printLine(std::string(79, '\xcd'));
    for (size_t i = 0; i < entries.size(); ++i) {
      screen.locate(kFirstEntryRow + static_cast<int>(i), 1);
      screen.print(
          formatUsing(kLineTemplate, {std::string(entries[i].description), entries[i].mark}));
    }
  }

  // Centred as the title line is, in bright normal text on the title foreground colour.
  void printBanner(const std::string& banner) {
    const SharedContext& context = runtime.context();
    Screen& screen = runtime.screen();
    screen.color(static_cast<int>(context.NormalFg) + 8, static_cast<int>(context.TitleFg));
    screen.printLine(centredTitle(banner));
    setColours(runtime, ColourPair::kNormal);
  }

  // Walks the marks from the first entry: forward on Enter or a mark, back on Backspace,
  // Up or Left (from the first entry to the last). Past the last entry or on the exit
  // key the marking ends.
  void markFiles() {
    int last = static_cast<int>(entries.size());
    int i = 1;
    for (;;) {
      if (i < 1) i = last;
      if (i > last) return;
      FieldResult field = askMark(i);
      CopyEntry& entry = entries[static_cast<size_t>(i - 1)];
      if (!field.exitKey && !field.back && !field.answer.empty()) entry.mark = field.answer;
      printMark(i);
      if (field.exitKey) return;
      i += field.back ? -1 : 1;
    }
  }

  // The mark field of entry i, asked again until it is empty, "C" or "N" (or the
  // operator leaves or goes back).
  FieldResult askMark(int i) {
    for (;;) {
      FieldResult field =
          readField(runtime, {.prompt = "",
                              .position = fieldPosition(kFirstEntryRow - 1 + i, kMarkColumn),
                              .length = 1});
      if (field.exitKey || field.back || field.answer.empty() || field.answer == "C" ||
          field.answer == "N")
        return field;
      showEntryError(runtime, "Invaild selection [C]=Copy/[N]=do Not copy...", field.answer);
    }
  }

  void printMark(int i) {
    Screen& screen = runtime.screen();
    screen.locate(kFirstEntryRow - 1 + i, kMarkColumn);
    screen.print(formatUsing("!", {entries[static_cast<size_t>(i - 1)].mark}));
  }

  void copyMarkedFiles() {
    Screen& screen = runtime.screen();
    for (size_t i = 0; i < entries.size(); ++i) {
      const CopyEntry& entry = entries[i];
      if (entry.mark != "C") continue;
      screen.locate(25, 1);
      screen.setAttribute(blinkingBrightAttribute(runtime.context()));
      screen.print("Copying data files.  One moment please...");
      setColours(runtime, ColourPair::kNormal);
      runtime.presentIfDue();
      std::string base = runtime.dataFile(entry.baseName);
      copyOneFile(base + "." + sourceExtension, base + "." + targetExtension,
                  kFirstEntryRow + static_cast<int>(i));
    }
  }

  // A source store that lacks the file has nothing to give: the target keeps what it has,
  // and the operator and the run log are told.
  void copyOneFile(const std::string& source, const std::string& target, int entryRow) {
    if (!runtime.disk().exists(source)) {
      reportMissing(source, target, entryRow);
      return;
    }
    copyDataFile(runtime.disk(), source, target);
    appendRunLog(runtime, source + " copied to " + target);
  }

  // Beside the file's entry in the table.
  void reportMissing(const std::string& source, const std::string& target, int entryRow) {
    Screen& screen = runtime.screen();
    screen.locate(entryRow, kMarkColumn + 3);
    std::string note = "Not copied: " + source + " is missing";
    screen.print(note.substr(0, Screen::kColumns - kMarkColumn - 3));
    ++skipped;
    appendRunLog(runtime, source + " is missing: " + target + " is left as it was");
  }

  // The notes on files not copied stay until the operator has read them.
  void waitIfSkipped() {
    if (skipped == 0) return;
    Screen& screen = runtime.screen();
    screen.locate(25, 1);
    screen.print(std::string(Screen::kColumns - 1, ' '));
    screen.locate(25, 1);
    screen.print("Some files were not copied.  Press any key to return to the main menu.");
    waitAtMessage(runtime, 25, 1);
  }
};

}  // namespace

void runKp0copy(Runtime& runtime) {
  runtime.beginProgram("KP0COPY", "4.0:003");
  StoreCopy program(runtime);
  program.run();
}

}  // namespace kps
