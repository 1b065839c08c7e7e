#pragma once
// The night's after-steps: what runs once a /DECODE run of kps has ended, whatever its
// status, each step only when kps.conf asks for it, in this order:
//
//   report pdf = yes        kps-data pdf --night        a PDF beside each daily report
//   journal folder = DIR    kps-data journal --night    the journal of the days posted
//   smtp server = URL       kps-data mail --night       daily report PDFs and the journal
//   office = CONNINFO       kps-office push --night-status N
//
// Each is a child process started without a shell in the store directory, with a time
// limit. Its outcome is one run-log line; a step that failed adds a job line, which the
// main menu shows as the last job's outcome. No step changes the night's exit status.

#include <string>
#include <vector>

#include "frame/after_step_settings.h"
#include "platform/clock.h"
#include "platform/disk.h"

namespace kps {

inline constexpr double kAfterStepTimeLimitSeconds = 15 * 60;

struct AfterStep {
  std::string name;                  // in the run log: "journal"
  std::vector<std::string> command;  // the executable's path first
};

// The steps kps.conf enables, with the executables taken from `programDirectory` (the
// directory of the running kps).
std::vector<AfterStep> enabledAfterSteps(const AfterStepSettings& settings,
                                         const std::string& programDirectory, int nightStatus);

// Runs `steps` in order in host directory `storeDirectory` (whose run log `disk` reaches),
// each for at most `timeLimitSeconds`. Returns how many failed.
int runAfterSteps(const std::vector<AfterStep>& steps, const std::string& storeDirectory,
                  Disk& disk, Clock& clock, double timeLimitSeconds = kAfterStepTimeLimitSeconds);

}  // namespace kps
