#pragma once
// The report writer's programs set no operation text of their own, so an error raised deep
// in their work would reach the error trap as a number alone ("LINE# 0"). Run through
// runNamingItsFailure(), such an error takes its own words as the operation text
// ("KPDITEM.001: too many records to sort"), which the trap logs and shows as the REV and
// OPERATION lines.

#include "frame/runtime.h"
#include "platform/error.h"

namespace kps {

template <class Job>
void runNamingItsFailure(Runtime& runtime, Job&& job) {
  try {
    job();
  } catch (const Error& error) {
    if (runtime.operationText().find(',') == std::string::npos)
      runtime.setOperationText(runtime.context().Revision + "," + error.what());
    throw;
  }
}

}  // namespace kps
