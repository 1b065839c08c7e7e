#pragma once
// The benches' platform: a store directory on the host disk, a fixed clock, and a
// keyboard, screen and printer kept in memory, as a headless run has them.

#include <string>

#include "platform/host_disk.h"
#include "platform/platform.h"

namespace kps {

struct BenchPlatform {
  BenchPlatform(const std::string& dir, const std::string& date, const std::string& time)
      : disk(dir, {}), clock(date, time), platform{disk,   clock,   printer,   speaker, keyboard,
                                                   screen, display, processes, dir,     false} {}

  HostDisk disk;
  FixedClock clock;
  MemoryPrinter printer;
  Speaker speaker;
  Keyboard keyboard;
  Screen screen;
  HeadlessDisplay display;
  HostProcessRunner processes;
  Platform platform;
};

}  // namespace kps
