/*
 * Runs the subsystem writers in dependency order and detects an existing store by its set-up
 * files.
 */
#include "demo/demo_store.h"

namespace kps {

void writeEmptyStore(Disk& disk, const DemoStoreSettings& settings) {
  writeDemoFrameFiles(disk, settings);
  writeRegisterFiles(disk, settings);
}

bool holdsStore(Disk& disk) {
  // One of these files is enough, so a partly written store counts too.
  return disk.exists("KPD000") || disk.exists("KPD111") || disk.exists("DATA\\KPD050");
}

void writeDemoStore(Disk& disk, const DemoStoreSettings& settings) {
  // Goes first: it creates DATA, which the decode writer assumes exists.
  writeDemoFrameFiles(disk, settings);
  writeDemoDecodeFiles(disk, settings);
  writeDemoCalendarFiles(disk, settings);
  writeDemoFinancialFiles(disk, settings);
  writeDemoCostingFiles(disk, settings);
  writeDemoReportFiles(disk, settings);
}

}  // namespace kps
