// KP0BACK: backs every data file of every store up onto one or more diskettes in drive
// A: or B:. Each diskette is erased before use; when one fills up, the file being copied
// is removed from it and copied again, from its start, onto the next diskette, so that
// every diskette of a backup set holds whole files only.

#include <string>
#include <string_view>
#include <vector>

#include "frame/field_input.h"
#include "frame/key_wait.h"
#include "frame/output_format.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "reports/directory_listing.h"
#include "utilities/block_copy.h"
#include "utilities/utilities_programs.h"

namespace kps {
namespace {

constexpr std::string_view kProbeFile = "dat.001";
constexpr int kDriveProblemColumn = 11;
constexpr int kDiskPromptRow = 10;

// Blanks `width` positions at (row, column), then prints `text` there.
void replaceAt(Screen& screen, int row, int column, size_t width, std::string_view text) {
  printAt(screen, row, column, std::string(width, ' '));
  printAt(screen, row, column, text);
}

class DataBackup {
 public:
  explicit DataBackup(Runtime& running) : runtime(running) {}

  Runtime& runtime;
  std::string destination;  // "A:" or "B:"
  int diskNumber = 0;
  // Shown on the entry screen when the drive chosen last cannot be used.
  std::vector<std::string> driveProblem;

  Screen& screen() { return runtime.screen(); }

  void run() {
    chooseDrive();
    if (!prepareNextDiskette()) runtime.handOver("KP0000");
    for (const std::string& name : listDirectory(runtime.disk(), runtime.dataFile("kpd*.*")))
      backUp(name);
    runtime.handOver("KP0000");
  }

  // The drive entry screen, shown again until A: or B: (or the exit key) is typed and the
  // drive has a directory to stand for it.
  void chooseDrive() {
    for (;;) {
      showEntryScreen();
      FieldResult field = readField(runtime, {.prompt = "Enter Destination Drive Letter A: or B:  ",
                                              .position = fieldPosition(6, 11),
                                              .length = 2});
      if (field.exitKey) runtime.handOver("KP0000");
      char letter = field.answer.empty() ? 'A' : field.answer.front();
      size_t shownProblemLines = driveProblem.size();
      driveProblem.clear();
      if (letter != 'A' && letter != 'B') {
        runtime.speaker().beep();
        continue;
      }
      destination = std::string(1, letter) + ":";
      printAt(screen(), 6, 52, destination);
      if (driveIsUsable()) {
        blankProblemLines(shownProblemLines);
        return;
      }
      runtime.speaker().beep();
    }
  }

  // The disk prompt comes up under the entry screen: the problem of the drive chosen
  // before must not stay on it.
  void blankProblemLines(size_t count) {
    for (size_t i = 0; i < count; ++i)
      printAt(screen(), 8 + static_cast<int>(i), 1, std::string(80, ' '));
  }

  void showEntryScreen() {
    const SharedContext& context = runtime.context();
    setColours(runtime, ColourPair::kNormal);
    screen().clear();
    screen().locate(2, 1);
    screen().color(static_cast<int>(context.NormalBg), static_cast<int>(context.NormalFg));
    screen().print(
        "                                 Data Backup                                  ");
    setColours(runtime, ColourPair::kNormal);
    screen().setAttribute(brightAttribute(context));
    for (size_t i = 0; i < driveProblem.size(); ++i)
      printAt(screen(), 8 + static_cast<int>(i), kDriveProblemColumn, driveProblem[i]);
    setColours(runtime, ColourPair::kNormal);
    printAt(screen(), 6, 52, "A:");
  }

  // A diskette drive is a host directory named in the settings; without one nothing may
  // be written, and the operator is told why. Since the diskette is erased, a directory
  // that is also the data directory or the current one is refused.
  bool driveIsUsable() {
    std::string letter = destination.substr(0, 1);
    try {
      if (runtime.disk().isDirectory(destination)) {
        if (!holdsSuiteFiles()) return true;
        setDriveProblem("Drive " + destination +
                        " is set to the data directory or the current directory, which the "
                        "backup would erase. Set \"drive " +
                        letter + " = DIR\" to another one.");
        return false;
      }
      setDriveProblem("Drive " + destination +
                      " is not ready: the directory set for it does not exist. Check \"drive " +
                      letter + " = DIR\" in kps.conf.");
    } catch (const Error& error) {
      if (error.number() != err::kPathNotFound) throw;
      setDriveProblem("Drive " + destination +
                      " has no directory set: nothing was written. Set one with kps --drive " +
                      letter + "=DIR or \"drive " + letter + " = DIR\" in kps.conf.");
    }
    return false;
  }

  // Shown from column 11, in lines that end before the screen's edge.
  void setDriveProblem(std::string_view text) {
    driveProblem = wrapWords(text, Screen::kColumns - kDriveProblemColumn);
  }

  bool holdsSuiteFiles() {
    for (const std::string& directory :
         {std::string(), splitMask(runtime.dataFile("kpd*.*")).directory}) {
      try {
        if (runtime.disk().sameFile(destination, directory)) return true;
      } catch (const Error&) {
        continue;  // a directory on no known drive cannot be the diskette's
      }
    }
    return false;
  }

  // Asks for the next diskette and erases it. False when the operator leaves with the
  // exit key instead; the diskette is then not touched.
  bool prepareNextDiskette() {
    // Keys typed before a diskette prompt are not an answer to it.
    runtime.keyboard().discardTypedAhead();
    if (diskNumber > 0) screen().clear();
    ++diskNumber;
    const std::string prompt = "                   Place Backup Disk Number " +
                               printNumber(diskNumber) + " in Drive " + destination;
    replaceAt(screen(), kDiskPromptRow, 1, 62, prompt);
    screen().newLine();
    screen().printLine("        **** Data on Diskett Used for Backup Will First Be Erased **** ");
    screen().printLine("                    Press any Key to Continue 'F1' to Exit ");
    const int promptColumn = static_cast<int>(prompt.find_first_not_of(' ')) + 1;
    if (waitAtMessage(runtime, kDiskPromptRow, promptColumn) == runtime.context().ExitKey)
      return false;
    eraseDiskette();
    screen().clear();
    return true;
  }

  // The probe file makes sure the erase finds a file even on an empty diskette. Only the
  // ordinary files directly on the diskette are removed.
  void eraseDiskette() {
    runtime.disk().open(destination + std::string(kProbeFile), OpenMode::kTruncate);
    for (const std::string& name : listDirectory(runtime.disk(), destination + "*.*"))
      deleteFile(runtime.disk(), destination + name);
  }

  // Copies one data file; on a full diskette the partial copy is removed and the file is
  // copied again from its start onto the next diskette.
  void backUp(const std::string& name) {
    std::string target = destination + name;
    for (;;) {
      replaceAt(screen(), 16, 10, 50, "Backing Up " + name + " to " + destination);
      if (copyFile(runtime.dataFile(name), target)) return;
      if (runtime.disk().exists(target)) deleteFile(runtime.disk(), target);
      if (!prepareNextDiskette()) runtime.handOver("KP0000");
    }
  }

  // False when the diskette filled up during the copy.
  bool copyFile(const std::string& source, const std::string& target) {
    replaceAt(screen(), 10, 10, 37, "Copying     " + source);
    runtime.presentIfDue();
    try {
      backUpFile(runtime.disk(), source, target);
      return true;
    } catch (const Error& error) {
      if (error.number() != err::kDiskFull) throw;
      return false;
    }
  }
};

}  // namespace

void runKp0back(Runtime& runtime) {
  runtime.beginProgram("KP0bkup", "4.1:000");
  DataBackup program(runtime);
  program.run();
}

}  // namespace kps
