#include "demo/demo_store.h"

namespace kps {

void writeDemoStore(Disk& disk, const DemoStoreSettings& settings) {
  writeDemoFrameFiles(disk, settings);
  writeDemoDecodeFiles(disk, settings);
  writeDemoCalendarFiles(disk, settings);
  writeDemoFinancialFiles(disk, settings);
  writeDemoCostingFiles(disk, settings);
  writeDemoReportFiles(disk, settings);
}

}  // namespace kps
