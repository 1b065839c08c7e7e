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
};

}  // namespace kps
