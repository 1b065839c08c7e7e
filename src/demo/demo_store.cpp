#include "demo/demo_store.h"

namespace kps {

void writeDemoStore(Disk& disk, const DemoStoreSettings& settings) {
  writeDemoFrameFiles(disk, settings);
}

}  // namespace kps
