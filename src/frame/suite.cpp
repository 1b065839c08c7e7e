#include "frame/suite.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "frame/error_trap.h"
#include "frame/run_log.h"
#include "platform/error.h"
#include "platform/host_file.h"

namespace kps {
namespace {

// Splits the "HandOver=NAME" line off the context an outside program left.
std::string takeHandOverLine(std::string& text, bool& found) {
  found = false;
  std::string name;
  std::string rest;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("HandOver=", 0) == 0) {
      found = true;
      name = line.substr(9);
      if (!name.empty() && name.back() == '\r') name.pop_back();
      rest += "\n";  // keeps the line numbers of later lines in messages
      continue;
    }
    rest += line + "\n";
  }
  text = rest;
  return name;
}

}  // namespace

namespace {

bool isFrameSide(char c) {
  return c == '\xBA' || c == '\xB3';  // the double and single vertical lines
}

// A row's text without frames and shades, trimmed; empty when it holds no word.
std::string wordsOf(std::string text) {
  bool hasWord = false;
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127) c = ' ';
    if (std::isalnum(byte)) hasWord = true;
  }
  if (!hasWord) return {};
  const size_t start = text.find_first_not_of(' ');
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

}  // namespace

std::string waitingScreenLine(const Screen& screen) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    const std::string text = screen.rowBytes(row);
    const auto left = std::find_if(text.begin(), text.end(), isFrameSide);
    if (left == text.end()) continue;
    const auto right = std::find_if(left + 1, text.end(), isFrameSide);
    if (right == text.end()) continue;
    std::string inside = wordsOf(std::string(left + 1, right));
    if (!inside.empty()) return inside;
  }
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string line = wordsOf(screen.rowBytes(row));
    if (!line.empty()) return line;
  }
  return {};
}

Suite::Suite(Platform& platform, const ProgramTable& programs)
    : platform_(platform), programs_(programs), runLog_(platform.disk) {}

std::string Suite::outsideExecutable(std::string_view name, const std::string& directoryPrefix) {
  try {
    std::string dosName = directoryPrefix + std::string(name);
    if (platform_.disk.isExecutable(dosName)) return platform_.disk.hostPath(dosName);
  } catch (const Error&) {
    // An unknown drive or a missing directory simply holds no program.
  }
  return {};
}

bool Suite::resolve(std::string_view name, const std::string& directoryPrefix, Resolution& out) {
  if (!isPlainProgramName(name)) return false;
  const ProgramEntry* entry = nullptr;
  for (const ProgramEntry& candidate : programs_)
    if (sameProgramName(candidate.name, name)) entry = &candidate;
  if (entry != nullptr && entry->kind == ProgramKind::kSuite) {
    out = Resolution{StartedAs::kBuiltIn, entry, {}};
    return true;
  }
  std::string executable = outsideExecutable(name, directoryPrefix);
  if (!executable.empty()) {
    out = Resolution{StartedAs::kOutside, nullptr, executable};
    return true;
  }
  if (entry != nullptr) {
    out = Resolution{StartedAs::kStandIn, entry, {}};
    return true;
  }
  return false;
}

bool Suite::canStart(std::string_view name, bool afresh) {
  Checked check{std::string(name), {}, {}};
  if (current_ != nullptr)
    check.directoryPrefix = afresh ? current_->DataPath : current_->ProgramPath;
  checked_.reset();
  if (!resolve(name, check.directoryPrefix, check.resolution)) return false;
  checked_ = std::move(check);
  return true;
}

bool Suite::resolveNext(const std::string& name, const std::string& directoryPrefix,
                        Resolution& out) {
  std::optional<Checked> checked = std::move(checked_);
  checked_.reset();
  if (checked && checked->name == name && checked->directoryPrefix == directoryPrefix) {
    out = std::move(checked->resolution);
    return true;
  }
  return resolve(name, directoryPrefix, out);
}

HandOverSignal Suite::runBuiltIn(const ProgramEntry& entry, SharedContext& context) {
  Runtime runtime(platform_, context, *this, commandLine_);
  runtime.useRunLog(runLog_);
  runtime.setJournal(&journal_);
  // Every program starts with the usual cursor, whatever the one before left.
  platform_.screen.resetCursor();
  // However the program ended, what it printed is one print job. The hand-over, the
  // common end, is handed back rather than thrown on: a night has hundreds of them.
  try {
    try {
      entry.main(runtime);
    } catch (const Error& error) {
      if (!runtime.trapInstalled()) throw;
      runGeneralTrap(runtime, error);
    }
  } catch (HandOverSignal& next) {
    printerClose(runtime);
    return std::move(next);
  } catch (...) {
    closePrinterOnTheWayOut(runtime);
    throw;
  }
  // A program that returns without handing control on ends the suite.
  printerClose(runtime);
  throw EndSuiteSignal{kExitEnded, {}};
}

// The suite can always be left: the exit key on the printer screen gives the print job
// up, and the end (or failure) the program came to goes on.
void Suite::closePrinterOnTheWayOut(Runtime& runtime) {
  try {
    printerClose(runtime);
  } catch (const HandOverSignal&) {
  }
}

void Suite::runOutside(const std::string& name, const std::string& executable,
                       SharedContext& context) {
  // A private file for the context handed over, removed when the program is done with it.
  TemporaryHostFile handed("kps-context");
  const std::string& contextFile = handed.path();
  writeWholeHostFile(contextFile, writeContextText(context));
  // The redirect has already been taken on the way here: the trap only needs the name
  // to log the outside program's failures under.
  Runtime runtime(platform_, context, *this, commandLine_);
  runtime.useRunLog(runLog_);
  runtime.setJournal(&journal_);
  runtime.recordName(name);
  int status = 0;
  platform_.display.stepAside();
  try {
    status = platform_.processes.run(executable, platform_.currentDirectory,
                                     {{"KPS_CONTEXT", contextFile}});
  } catch (const Error& cannotStart) {
    platform_.display.resume(platform_.screen);
    runGeneralTrap(runtime, cannotStart);
  }
  platform_.display.resume(platform_.screen);

  std::optional<std::string> left = readWholeHostFile(contextFile, kMaxContextTextBytes);
  std::string text = left.value_or("");
  bool hasHandOver = false;
  std::string next = takeHandOverLine(text, hasHandOver);
  try {
    if (status != 0)
      throw Error(status > 0 && status < 256 ? status : err::kDeviceIo,
                  name + " ended with status " + std::to_string(status));
    if (!left) throw Error(err::kFileNotFound, name + " left no context file " + contextFile);
    context = parseContextText(text);
    if (!hasHandOver) throw EndSuiteSignal{kExitEnded, {}};
    runtime.handOver(next);  // a name that cannot start is error 53 of this program
  } catch (const ContextFormatError& bad) {
    runGeneralTrap(runtime, Error(err::kDeviceIo, name + " left a bad context: " + bad.what()));
  } catch (const Error& error) {
    runGeneralTrap(runtime, error);
  }
}

void Suite::takeHandOver(const HandOverSignal& next, std::string& name,
                         std::optional<std::string>& afreshPrefix, SharedContext& context) {
  name = next.name;
  if (next.afresh) {
    afreshPrefix = context.DataPath;
    context = SharedContext{};
  }
}

int Suite::run(const std::string& firstProgram, SharedContext& context) {
  struct EndOfRun {
    RunLog& log;
    ~EndOfRun() { log.finish(); }
  } endOfRun{runLog_};
  std::string name = firstProgram;
  // A program started afresh is looked for under the DataPath of the context it left.
  std::optional<std::string> afreshPrefix;
  for (;;) {
    current_ = &context;
    try {
      Resolution resolution;
      if (!resolveNext(name, afreshPrefix.value_or(context.ProgramPath), resolution)) {
        failure_ = "no program named '" + name + "'";
        return kExitUsage;
      }
      afreshPrefix.reset();
      // Back in the main menu, the job that ran before it is over.
      if (sameProgramName(name, "KP0000")) closeJob(JobEnd::kNormally);
      if (trace_) trace_(name, resolution.how);
      if (resolution.how == StartedAs::kOutside)
        runOutside(name, resolution.executable, context);
      else
        takeHandOver(runBuiltIn(*resolution.entry, context), name, afreshPrefix, context);
    } catch (const HandOverSignal& next) {
      takeHandOver(next, name, afreshPrefix, context);
    } catch (const EndSuiteSignal& end) {
      closeJob(JobEnd::kNormally);
      failure_ = end.message;
      return end.status;
    } catch (const KeysExhausted&) {
      keyWait_ = KeyWait{name, waitingScreenLine(platform_.screen)};
      journal_.noteKeyWait(keyWait_->program, keyWait_->screenLine);
      closeJob(JobEnd::kAtKeyWait);
      return kExitNeedsKey;
    } catch (const Error& error) {
      journal_.noteError(error.number());
      closeJob(JobEnd::kWithError);
      failure_ = name + ": error " + std::to_string(error.number()) + " at line " +
                 std::to_string(error.location()) + ": " + error.what();
      return kExitInternal;
    }
  }
}

}  // namespace kps
