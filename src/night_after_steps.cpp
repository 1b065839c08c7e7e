/*
 * Turns the store's settings into a list of child commands, runs them one after another and logs
 * how each ended. enabledAfterSteps builds the list without starting anything; runAfterSteps takes
 * it and waits for each child in turn. tell turns a child's outcome into two texts, the line for
 * the run log and a short failure name. An empty failure name is what marks success, so the two
 * functions have to agree on it.
 */
#include "night_after_steps.h"

#include <cctype>
#include <cstdio>

#include "frame/run_log.h"
#include "platform/child_process.h"
#include "platform/error.h"
#include "platform/letter_case.h"

namespace kps {
namespace {

// The reason a child gives goes into the log at most this long.
constexpr size_t kReasonBytes = 200;

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// Brings its own ": " so that callers can append it unconditionally; a child that left no error
// line adds nothing.
std::string reasonOf(const ChildOutcome& outcome) {
  return outcome.lastErrorLine.empty() ? std::string()
                                       : ": " + printable(outcome.lastErrorLine, kReasonBytes);
}

// The run-log line of a step's outcome, and how the failure is called in its job line.
struct Told {
  std::string line;
  std::string failure;  // empty when the step succeeded
};

// With exit status 2 and a last error line "disk full", the journal step gives the line "journal
// failed (exit 2): disk full" and the failure "exit 2". The command must not be empty, since the
// not-started text names its first word.
Told tell(const AfterStep& step, const ChildOutcome& outcome, double timeLimitSeconds) {
  using End = ChildOutcome::End;
  switch (outcome.end) {
    case End::kExited:
      if (outcome.status == 0) return {step.name + " done in " + secondsText(outcome.seconds), {}};
      return {
          step.name + " failed (exit " + std::to_string(outcome.status) + ")" + reasonOf(outcome),
          "exit " + std::to_string(outcome.status)};
    case End::kSignalled:
      return {
          step.name + " failed (signal " + std::to_string(outcome.status) + ")" + reasonOf(outcome),
          "signal " + std::to_string(outcome.status)};
    case End::kTimedOut:
      return {step.name + " stopped at its time limit of " + secondsText(timeLimitSeconds) +
                  reasonOf(outcome),
              "time limit"};
    // Leaves the switch for the return at the end, which also covers a value that no case matches.
    case End::kNotStarted:
      break;
  }
  return {step.name + " could not start " + printable(step.command.front()) + reasonOf(outcome),
          "not started"};
}

}  // namespace

std::vector<AfterStep> enabledAfterSteps(const AfterStepSettings& settings,
                                         const std::string& programDirectory, int nightStatus) {
  const std::string data = programDirectory + "/kps-data";
  const std::string office = programDirectory + "/kps-office";
  std::vector<AfterStep> steps;
  if (settings.reportPdf) steps.push_back({"pdf", {data, "pdf", "--night"}});
  if (!settings.journalFolder.empty()) steps.push_back({"journal", {data, "journal", "--night"}});
  if (!settings.smtpServer.empty()) steps.push_back({"mail", {data, "mail", "--night"}});
  // Only this step is told how the night ended; status 3 becomes the words "--night-status" "3".
  if (!settings.office.empty())
    steps.push_back({"push", {office, "push", "--night-status", std::to_string(nightStatus)}});
  return steps;
}

int runAfterSteps(const std::vector<AfterStep>& steps, const std::string& storeDirectory,
                  Disk& disk, Clock& clock, double timeLimitSeconds) {
  int failed = 0;
  RunLog log(disk);
  for (const AfterStep& step : steps) {
    const ChildOutcome outcome = runWithTimeLimit(step.command, storeDirectory, timeLimitSeconds);
    const Told told = tell(step, outcome, timeLimitSeconds);
    const std::string program = upperCase(step.name);
    // The clock is read after the child has ended, so the entry carries the time of the outcome
    // and not of the start.
    log.append(clock.date(), clock.time(), program, told.line);
    // A failure is counted and logged but does not leave the loop, so later steps still run. Three
    // steps with one timing out write four entries and return 1.
    if (told.failure.empty()) continue;
    ++failed;
    log.append(clock.date(), clock.time(), program,
               "*** job ended with error (" + told.failure + ")", RunLogLine::kError);
  }
  log.finish();
  return failed;
}

}  // namespace kps
