#include "frame/run_log.h"

#include <algorithm>

#include "frame/text_file.h"
#include "platform/error.h"

namespace kps {

namespace {

constexpr std::string_view kJobMark = "*** job ";
// "MM-DD-YYYY HH:MM:SS " then the program name, padded so that the text starts here.
constexpr size_t kTextColumn = 30;
constexpr size_t kStampLength = 19;

void appendLine(Disk& disk, Clock& clock, std::string_view program, std::string_view line) {
  std::string entry = clock.date() + " " + clock.time() + " " + std::string(program);
  entry.resize(std::max<size_t>(entry.size(), kTextColumn - 1), ' ');
  entry += " ";
  entry += line;
  try {
    TextFileWriter log(disk, std::string(kRunLogName), TextMode::kAppend);
    log.writeLine(entry);
    log.close();
  } catch (const Error&) {
    // The screen still shows the line; the night goes on without its log.
  }
}

}  // namespace

void appendRunLog(Runtime& runtime, std::string_view line) {
  appendLine(runtime.disk(), runtime.clock(), runtime.programName(), line);
  if (JobJournal* journal = runtime.journal()) journal->noteLine(runtime.programName());
}

void JobJournal::noteLine(std::string_view program) {
  if (name_.empty()) name_ = program.empty() ? "KPS" : std::string(program);
}

void JobJournal::noteError(int number) {
  if (error_ == 0) error_ = number;
}

void JobJournal::close(Disk& disk, Clock& clock, JobEnd how) {
  if (!isOpen()) return;
  std::string text = std::string(kJobMark);
  if (error_ != 0) {
    text += "ended with error " + std::to_string(error_);
    anyFailed_ = true;
  } else if (how == JobEnd::kAtKeyWait) {
    text += "stopped: waiting for a key";
  } else {
    text += "ended normally";
  }
  appendLine(disk, clock, name_, text);
  name_.clear();
  error_ = 0;
}

std::optional<std::string> lastJobOutcome(std::string_view runLog) {
  size_t end = runLog.size();
  while (end > 0) {
    size_t start = runLog.rfind('\n', end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = runLog.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    end = start == 0 ? 0 : start - 1;
    if (line.size() <= kTextColumn || line.substr(kTextColumn).rfind(kJobMark, 0) != 0) continue;
    std::string_view name = line.substr(kStampLength + 1, kTextColumn - kStampLength - 2);
    name = name.substr(0, name.find(' '));
    std::string_view outcome = line.substr(kTextColumn + kJobMark.size());
    if (outcome.starts_with("stopped: ")) outcome.remove_prefix(9);
    return std::string(name) + " " + std::string(outcome) + " at " +
           std::string(line.substr(0, kStampLength));
  }
  return std::nullopt;
}

void printProgress(Runtime& runtime, std::string_view line) {
  runtime.screen().printLine(line);
  appendRunLog(runtime, line);
  runtime.presentIfDue();
}

}  // namespace kps
