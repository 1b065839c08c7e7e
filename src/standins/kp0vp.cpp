#include "frame/runtime.h"
#include "standins/standins_programs.h"

namespace kps {

// Stands in for the redirect program: a program finds RedirectCode "99" and hands
// control here first. Without the real program there is nothing to redirect to.
void runKp0vp(Runtime& runtime) {
  Screen& screen = runtime.screen();
  screen.clear();
  screen.printLine(
      "KP0VP: control was redirected (RedirectCode 99); no redirect program is installed.");
  runtime.endSuite(0);
}

}  // namespace kps
