/*
 * Carries a program through its start, its hand-over and its end, and gives it file names, a run
 * log and a throttled screen refresh. Leaving a program works by throwing: handOver, startAfresh
 * and endSuite throw signals and do not return, so code after such a call does not run. The start
 * methods rely on this to stop at their first failed condition.
 */
#include "frame/runtime.h"

#include <cctype>

#include "frame/run_log.h"
#include "frame/store_file_name.h"
#include "platform/error.h"
#include "platform/letter_case.h"

namespace kps {

bool isPlainProgramName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // The cast matters because isalnum is undefined for negative char values. Dots, spaces and
    // path separators are refused, so a name cannot carry a path or an extension.
    bool allowed =
        std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '_' || c == '-' || c == '#';
    if (!allowed) return false;
  }
  return true;
}

bool sameProgramName(std::string_view a, std::string_view b) {
  return equalIgnoringCase(a, b);
}

Runtime::Runtime(Platform& platform, SharedContext& context, ProgramResolver& resolver,
                 std::string commandLine)
    : platform_(platform),
      context_(context),
      resolver_(resolver),
      commandLine_(std::move(commandLine)) {}

void Runtime::beginProgram(std::string recordedName, std::string revision, TrapWording wording) {
  programName_ = std::move(recordedName);
  context_.Revision = std::move(revision);
  // The name is recorded before this check, so it is known if the hand-over fails with an error.
  if (context_.RedirectCode == "99") handOver("KP0VP");
  if (context_.SuiteMode != 2) {
    screen().clear();
    endSuite(0, programName_ +
                    " runs only within the suite (SuiteMode is not 2): start it from the main "
                    "menu, or give --run a context from a running suite (--context FILE)");
  }
  // Reached only when neither check above has thrown, so a program that is turned away leaves no
  // trap marked as installed.
  trapInstalled_ = true;
  trapWording_ = wording;
}

void Runtime::beginStartUp(std::string recordedName, std::string revision) {
  programName_ = std::move(recordedName);
  context_.Revision = std::move(revision);
  if (context_.RedirectCode == "99") handOver("KP0VP");
}

void Runtime::handOver(std::string_view name, std::source_location where) {
  // Checked before the signal is thrown, so a missing program is an error at the caller, whose
  // line the default argument supplies.
  if (!resolver_.canStart(name, false))
    throw Error(err::kFileNotFound, "program not found: " + std::string(name), where.line());
  throw HandOverSignal{std::string(name), false};
}

void Runtime::startAfresh(std::string_view name, std::source_location where) {
  if (!resolver_.canStart(name, true))
    throw Error(err::kFileNotFound, "program not found: " + std::string(name), where.line());
  throw HandOverSignal{std::string(name), true};
}

void Runtime::endSuite(int status, std::string message) {
  throw EndSuiteSignal{status, std::move(message)};
}

std::string Runtime::dataFile(std::string_view base) const {
  // Plain joining: no separator is added, so DataPath has to end in its own.
  return context_.DataPath + std::string(base);
}

std::string Runtime::storeFile(std::string_view base) const {
  return storeFileName(context_.DataPath, base, context_.StoreNumber);
}

// Defined here because the header only declares RunLog, and destroying the unique_ptr needs the
// complete type.
Runtime::~Runtime() = default;

RunLog& Runtime::runLog() {
  // A log of its own is made at first use only if useRunLog has not supplied one.
  if (runLog_ == nullptr) {
    ownRunLog_ = std::make_unique<RunLog>(disk());
    runLog_ = ownRunLog_.get();
  }
  return *runLog_;
}

// Called for every line of a batch job: the platform's clock costs a few nanoseconds and
// is exact enough for a quarter of a second.
namespace {
constexpr int64_t kPresentIntervalMicros = 250'000;
}  // namespace

bool Runtime::presentIsDue() const {
  return platform_.clock.nowMicros() - lastPresentMicros_ >= kPresentIntervalMicros;
}

void Runtime::presentIfDue() {
  // One reading serves both the test and the new start time. After a refresh at 1,000,000 a call
  // at 1,200,000 does nothing, and one at 1,900,000 refreshes and moves the next to 2,150,000 at
  // the earliest.
  const int64_t now = platform_.clock.nowMicros();
  if (now - lastPresentMicros_ < kPresentIntervalMicros) return;
  lastPresentMicros_ = now;
  platform_.display.present(platform_.screen);
}

}  // namespace kps
