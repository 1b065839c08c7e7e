#pragma once
// What the stand-ins for outside programs share. A stand-in runs the start-of-program
// protocol like any program of the suite, so that the redirect and the SuiteMode check
// apply and a failure takes the error trap's path under the stand-in's name (as a
// failing outside program is logged under its own). It keeps the context's Revision as
// it found it: callers expect the context back as they left it, but for what the
// program is for.

#include <string>

#include "frame/runtime.h"

namespace kps {

inline void beginStandIn(Runtime& runtime, std::string name) {
  runtime.beginProgram(std::move(name), runtime.context().Revision);
}

// The caller to hand control back to: ReturnProgram, or the main menu when none is named.
inline std::string callerOf(const SharedContext& context) {
  return context.ReturnProgram.empty() ? std::string("KP0000") : context.ReturnProgram;
}

}  // namespace kps
