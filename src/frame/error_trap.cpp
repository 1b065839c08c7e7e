#include "frame/error_trap.h"

#include <chrono>
#include <vector>

#include "frame/located.h"
#include "frame/output_format.h"
#include "frame/run_log.h"
#include "frame/text_file.h"
#include "platform/keys.h"

namespace kps {
namespace {

// The fields are filled in the order of the argument list in appendErrorLog, so the two must
// change together. By the PRINT USING convention a backslash pair counts itself: 8 places for the
// program name, 10 for the date, 8 for the time.
constexpr std::string_view kErrorTemplate =
    "PROG \\      \\  ERROR  ###  LINE  #####  DATE  \\        \\  TIME  \\      \\";
constexpr std::string_view kAbendTemplate =
    "PROG \\      \\  ABEND  ###  LINE  #####  DATE  \\        \\  TIME  \\      \\";

// The operation text qualifies when it holds a comma at position 3 or later.
bool operationTextQualifies(const std::string& text) {
  // find counts from 0, so position 3 is index 2: "AB,X" qualifies, "A,X" does not. The two line
  // builders below count on this check.
  size_t comma = text.find(',');
  return comma != std::string::npos && comma >= 2;
}

std::string revisionLine(const std::string& operation) {
  return "       REV = " + operation.substr(0, operation.find(','));
}

// With "1.2,PRINT" this gives "PRINT" and revisionLine gives "1.2". Without a comma, npos + 1
// would wrap to 0 and both would return the whole text.
std::string operationLine(const std::string& operation) {
  return " OPERATION = " + operation.substr(operation.find(',') + 1);
}

}  // namespace

void appendErrorLog(Runtime& runtime, std::string_view programName, int number, unsigned line) {
  std::string logLine =
      formatUsing(runtime.trapWording() == TrapWording::kAbend ? kAbendTemplate : kErrorTemplate,
                  {std::string(programName), static_cast<double>(number), static_cast<double>(line),
                   runtime.clock().date(), runtime.clock().time()});
  TextFileWriter log(runtime.disk(), std::string(kErrorLogName), TextMode::kAppend);
  log.writeLine(logLine);
  const std::string& operation = runtime.operationText();
  if (operationTextQualifies(operation)) {
    log.writeLine(revisionLine(operation));
    log.writeLine(operationLine(operation));
  }
  // Closing explicitly lets an error raised by the close reach the catch in runGeneralTrap like
  // one from a write.
  log.close();
}

void runGeneralTrap(Runtime& runtime, const Error& error) {
  // Noted first: the closing line of a job under way says what happened even when the
  // error log cannot be written.
  if (JobJournal* journal = runtime.journal()) journal->noteError(error.number());
  try {
    appendErrorLog(runtime, runtime.programName(), error.number(), error.location());
  } catch (const Error& logError) {
    Screen& screen = runtime.screen();
    screen.clear();
    screen.printLine("PROG. " + runtime.programName() + " ERROR #" + printNumber(error.number()) +
                     " LINE#" + printNumber(error.location()));
    screen.printLine("The error log " + std::string(kErrorLogName) +
                     " cannot be written: this error is not recorded there.");
    screen.printLine("The program has ended; the message is on the standard error output.");
    runtime.platform().display.present(screen);
    runtime.endSuite(1, "error log cannot be written (" + std::string(logError.what()) +
                            "); unrecorded error " + std::to_string(error.number()) + ": " +
                            error.what());
  }
  Screen& screen = runtime.screen();
  screen.clear();
  screen.resetCursor();  // the failing program may have hidden it or made it a block
  std::string word = runtime.trapWording() == TrapWording::kAbend ? " ABEND #" : " ERROR #";
  std::vector<std::string> lines = {"PROG. " + runtime.programName() + word +
                                    printNumber(error.number()) + " LINE#" +
                                    printNumber(error.location()) + " TIME " +
                                    runtime.clock().time() + " DATE " + runtime.clock().date()};
  const std::string& operation = runtime.operationText();
  if (operationTextQualifies(operation)) {
    lines.push_back(revisionLine(operation));
    lines.push_back(operationLine(operation));
  }
  for (const std::string& line : lines) {
    screen.printLine(line);
    appendRunLog(runtime, line, RunLogLine::kError);
  }
  screen.printLine("");
  screen.printLine("PRESS <ENTER> TO CONTINUE...");
  while (runtime.keyboard().wait() != key::kEnter) {
  }
  screen.clear();
  runtime.handOver("KP0000");
}

void waitForPrinter(Runtime& runtime, const Error& why) {
  Screen& screen = runtime.screen();
  const SharedContext& context = runtime.context();
  screen.clear();
  screen.printLine("* * * P R I N T E R   N O T   R E A D Y * * *");
  screen.printLine("");
  screen.printLine("PRESS <ENTER> WHEN READY OR [F1] TO EXIT THIS SECTION...");
  // At night nobody sees the screen: the morning shift finds the wait in the run log,
  // with what the printer said.
  appendRunLog(runtime, "* * * P R I N T E R   N O T   R E A D Y * * *");
  appendRunLog(runtime, why.what());
  std::string pressed = runtime.keyboard().poll();
  for (;;) {
    if (!pressed.empty()) {
      if (pressed == context.ExitKey) {
        // Given up for good: nothing of the job is sent later, when the program ends.
        runtime.printer().abandonJob();
        appendRunLog(runtime, "The print job was given up at the printer not ready screen");
        if (JobJournal* journal = runtime.journal()) journal->notePrintAbandoned();
        screen.clear();
        runtime.handOver("KP0000");
      }
      if (pressed == context.HelpKey) {
        screen.printLine("");
        screen.printLine("PLEASE CONSULT YOUR OPERATORS MANUAL");
        screen.printLine("FOR HELP...");
      } else if (pressed == key::kEnter) {
        screen.clear();
        return;
      }
    }
    // One beep for every look at the keyboard that finds no key; the wait between
    // looks blocks instead of spinning.
    runtime.speaker().beep();
    pressed = runtime.keyboard().waitFor(std::chrono::milliseconds(400));
  }
}

namespace {

constexpr int kKeptPrintFiles = 999;

// A new file of the store (beside the run log) for what the printer did not take:
// PRINT001.PRN, PRINT002.PRN, ...; the last one is added to when all are there.
std::string newKeptPrintFile(Disk& disk) {
  std::string name;
  for (int n = 1; n <= kKeptPrintFiles; ++n) {
    std::string number = std::to_string(n);
    name = "PRINT" + std::string(3 - number.size(), '0') + number + ".PRN";
    if (!disk.exists(name)) break;
  }
  return name;
}

void addToKeptPrintFile(Runtime& runtime, std::string_view bytes, std::source_location where) {
  if (bytes.empty()) return;
  atLocation(where, [&] {
    auto file = runtime.disk().open(runtime.keptPrintFile(), OpenMode::kAppend);
    file->append(bytes.data(), bytes.size());
  });
}

// Nobody is there to see to the printer: the print job (what the printer held back of it
// and `unsent`) goes into a file of the store, the rest of the job after it, and the
// program goes on as if it had been printed. The run log names the file.
void keepPrintJob(Runtime& runtime, const Error& why, std::string_view unsent,
                  std::source_location where) {
  const std::string held = runtime.printer().abandonJob();
  runtime.setKeptPrintFile(newKeptPrintFile(runtime.disk()));
  addToKeptPrintFile(runtime, held, where);
  addToKeptPrintFile(runtime, unsent, where);
  appendRunLog(runtime, "* * * P R I N T E R   N O T   R E A D Y * * *");
  appendRunLog(runtime, why.what());
  appendRunLog(runtime, "Nobody can see to the printer: the print job is kept in " +
                            runtime.keptPrintFile() + " and the work goes on");
  if (JobJournal* journal = runtime.journal()) journal->notePrintKept(runtime.keptPrintFile());
}

// Repeats a printer operation until it goes through, the operator seeing to the printer
// between the tries; in an unattended run the job is kept in a file instead.
template <typename Operation>
void untilPrinted(Runtime& runtime, std::source_location where, std::string_view unsent,
                  Operation operation) {
  for (;;) {
    try {
      atLocation(where, operation);
      return;
    } catch (const Error& error) {
      if (!isPrinterNotReady(error.number())) throw;
      if (runtime.platform().unattended) return keepPrintJob(runtime, error, unsent, where);
      waitForPrinter(runtime, error);
    }
  }
}

}  // namespace

void printerWrite(Runtime& runtime, std::string_view bytes, std::source_location where) {
  if (!runtime.keptPrintFile().empty()) return addToKeptPrintFile(runtime, bytes, where);
  untilPrinted(runtime, where, bytes, [&] { runtime.printer().write(bytes); });
}

void printerClose(Runtime& runtime, std::source_location where) {
  if (runtime.keptPrintFile().empty())
    untilPrinted(runtime, where, {}, [&] { runtime.printer().endJob(); });
  else
    addToKeptPrintFile(runtime, runtime.printer().abandonJob(), where);
  // The job has ended: the next one tries the printer again (and gets a file of its own).
  runtime.setKeptPrintFile({});
}

}  // namespace kps
