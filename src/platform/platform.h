#pragma once
// Everything the old PC gave the programs, as one object passed in (never a global).

#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace kps {

struct Platform {
  Disk& disk;
  Clock& clock;
  Printer& printer;
  Speaker& speaker;
  Keyboard& keyboard;
  Screen& screen;
  Display& display;
  ProcessRunner& processes;
  // Host directory of the suite's current directory (the store directory).
  std::string currentDirectory;
  bool monochrome = false;
  // Nobody is at the keyboard (a headless run: the night under cron): a printer that is
  // not ready cannot be seen to, so what it should print is kept in a file instead.
  bool unattended = false;
  // The manual hourly decode folds in a poll date it has folded in before (an
  // operator's deliberate re-run), instead of passing over it.
  bool decodeAgain = false;
};

}  // namespace kps
