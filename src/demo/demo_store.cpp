/*
 * Runs the subsystem writers in order for a full demo or an empty store, and detects an existing
 * one.
 */
#include "demo/demo_store.h"

#include "frame/store_control.h"

namespace kps {

void writeEmptyStore(Disk& disk, const DemoStoreSettings& settings) {
  writeDemoFrameFiles(disk, settings);
  writeRegisterFiles(disk, settings);
  writeBundledReports(disk);
}

bool holdsStore(Disk& disk) {
  // The store control file in DATA is enough by itself.
  return holdsSetUpFiles(disk) || disk.exists("DATA\\KPD050");
}

void writeDemoStore(Disk& disk, const DemoStoreSettings& settings) {
  // Must come first: it creates DATA, where the later writers put their files.
  writeDemoFrameFiles(disk, settings);
  writeDemoDecodeFiles(disk, settings);
  writeDemoCalendarFiles(disk, settings);
  writeDemoFinancialFiles(disk, settings);
  writeDemoCostingFiles(disk, settings);
  writeDemoReportFiles(disk, settings);
}

}  // namespace kps
