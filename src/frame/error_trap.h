#pragma once
// The error trap every program (but start-up) installs. A printer that is not ready is a
// condition the operator clears, after which the failed operation is repeated: that is
// handled at the failing call (printerWrite). Every other error unwinds the program and
// takes the general path: one line (three with an operation text) appended to KPDELOG,
// the error shown, Enter, and the main menu.

#include <source_location>
#include <string_view>

#include "frame/runtime.h"
#include "platform/error.h"

namespace kps {

inline constexpr std::string_view kErrorLogName = "KPDELOG";

// Appends the error's lines to KPDELOG in the current directory.
void appendErrorLog(Runtime& runtime, std::string_view programName, int number, unsigned line);

// The general path. Does not return: hands control to KP0000 after Enter, or ends the
// suite with status 1 when the error log itself cannot be written (no data file is
// touched on that way out).
[[noreturn]] void runGeneralTrap(Runtime& runtime, const Error& error);

// The printer-not-ready screen and its beep loop; the run log gets `why` (what the printer
// said). Returns when the operator pressed Enter (the caller repeats the operation); on
// the exit key the print job is given up for good and control goes to KP0000.
void waitForPrinter(Runtime& runtime, const Error& why);

// Writes bytes to the printer, waiting for the operator while it is not ready. In an
// unattended run (nobody to wait for) the print job is kept in a file of the store
// instead (PRINT001.PRN, ... named in the run log) and the program goes on.
void printerWrite(Runtime& runtime, std::string_view bytes,
                  std::source_location where = std::source_location::current());

// Closes the printer output: the print job so far goes to the printer, with the same
// wait while it is not ready. The dispatcher does it at the end of every program.
void printerClose(Runtime& runtime, std::source_location where = std::source_location::current());

}  // namespace kps
