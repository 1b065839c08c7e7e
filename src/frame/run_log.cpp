#include "frame/run_log.h"

#include <algorithm>

#include "platform/error.h"

namespace kps {
namespace {

constexpr size_t kProgramColumnEnd = 29;               // the program name is padded to here
constexpr size_t kTextColumn = kProgramColumnEnd + 1;  // where a line's text starts
constexpr size_t kStampLength = 19;                    // "MM-DD-YYYY HH:MM:SS"
constexpr std::string_view kJobMark = "*** job ";
constexpr std::string_view kReportFiled = " written to ";

// The lines of the text, last first, each without its line end.
template <typename Visit>
void eachLineFromTheEnd(std::string_view text, Visit visit) {
  size_t end = text.size();
  while (end > 0) {
    size_t start = text.rfind('\n', end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    end = start == 0 ? 0 : start - 1;
    if (!visit(line)) return;
  }
}

bool closesJob(std::string_view line) {
  return line.size() > kTextColumn && line.substr(kTextColumn).rfind(kJobMark, 0) == 0;
}

}  // namespace

RunLog::RunLog(Disk& disk, uint64_t bytesPerRun) : disk_(disk), bytesPerRun_(bytesPerRun) {}

RunLog::~RunLog() {
  finish();
}

void RunLog::append(std::string_view date, std::string_view time, std::string_view program,
                    std::string_view text, RunLogLine kind) {
  stamp_.assign(date).append(" ").append(time);
  if (hasLastLine_ && kind == RunLogLine::kProgress && program == lastProgram_ &&
      text == lastText_) {
    ++repeats_;
    return;
  }
  writeRepeats();
  hasLastLine_ = true;
  lastProgram_.assign(program);
  lastText_.assign(text);
  writeEntry(program, text, kind);
}

void RunLog::finish() {
  writeRepeats();
  hasLastLine_ = false;
  file_.reset();
  cannotOpen_ = false;
  written_ = 0;
  full_ = false;
}

// A line that came once more is simply written again; more repeats are counted.
void RunLog::writeRepeats() {
  if (repeats_ == 0) return;
  std::string note = "... repeated " + std::to_string(repeats_) + " times";
  if (repeats_ == 1) note = lastText_;
  repeats_ = 0;
  writeEntry(lastProgram_, note, RunLogLine::kProgress);
}

void RunLog::writeEntry(std::string_view program, std::string_view text, RunLogLine kind) {
  std::string& entry = entry_;  // kept: no allocation for each line
  entry.assign(stamp_).append(" ").append(program);
  entry.resize(std::max(entry.size(), kProgramColumnEnd), ' ');
  entry.append(" ").append(text).append("\r\n");
  if (kind == RunLogLine::kProgress && written_ + entry.size() > bytesPerRun_) {
    if (full_) return;
    full_ = true;
    std::string note = stamp_ + " " + std::string(program);
    note.resize(std::max(note.size(), kProgramColumnEnd), ' ');
    note += " ... run log full: the rest of this run's lines are not kept\r\n";
    writeWhole(note);
    return;
  }
  writeWhole(entry);
}

bool RunLog::writeWhole(const std::string& entry) {
  try {
    if (!file_) {
      if (cannotOpen_) return false;
      cannotOpen_ = true;
      file_ = disk_.open(std::string(kRunLogName), OpenMode::kAppend);
      cannotOpen_ = false;
    }
    file_->append(entry.data(), entry.size());
    written_ += entry.size();
    return true;
  } catch (const Error&) {
    // The line is dropped whole; the screen still shows it and the work goes on.
    return false;
  }
}

void appendRunLog(Runtime& runtime, std::string_view line, RunLogLine kind) {
  runtime.runLog().append(runtime.clock().date(), runtime.clock().time(), runtime.programName(),
                          line, kind);
  if (JobJournal* journal = runtime.journal()) journal->noteLine(runtime.programName());
}

void JobJournal::noteLine(std::string_view program) {
  if (name_.empty()) name_ = program.empty() ? "KPS" : std::string(program);
}

void JobJournal::noteError(int number) {
  if (error_ == 0) error_ = number;
}

void JobJournal::close(RunLog& log, Clock& clock, JobEnd how) {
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
  // Kept past the run's limit, as the error trap's lines are: the outcome is what the
  // morning shift looks for first.
  log.append(clock.date(), clock.time(), name_, text, RunLogLine::kError);
  name_.clear();
  error_ = 0;
}

std::optional<std::string> lastJobOutcome(std::string_view runLog) {
  std::optional<std::string> outcome;
  eachLineFromTheEnd(runLog, [&outcome](std::string_view line) {
    if (!closesJob(line)) return true;
    std::string_view name = line.substr(kStampLength + 1, kTextColumn - kStampLength - 2);
    name = name.substr(0, name.find(' '));
    std::string_view how = line.substr(kTextColumn + kJobMark.size());
    if (how.starts_with("stopped: ")) how.remove_prefix(9);
    outcome = std::string(name) + " " + std::string(how) + " at " +
              std::string(line.substr(0, kStampLength));
    return false;
  });
  return outcome;
}

std::vector<RunLogEntry> lastJobLines(std::string_view runLog) {
  std::vector<RunLogEntry> lines;
  bool inJob = false;
  eachLineFromTheEnd(runLog, [&](std::string_view line) {
    if (closesJob(line)) {
      if (inJob) return false;
      inJob = true;
      return true;
    }
    if (inJob && line.size() >= kTextColumn) {
      std::string_view program = line.substr(kStampLength + 1, kTextColumn - kStampLength - 2);
      program = program.substr(0, program.find(' '));
      lines.push_back({std::string(program), std::string(line.substr(kTextColumn))});
    }
    return true;
  });
  std::reverse(lines.begin(), lines.end());
  return lines;
}

std::string reportFiledLine(std::string_view templateName, std::string_view file) {
  return "Report " + std::string(templateName) + std::string(kReportFiled) + std::string(file);
}

std::optional<std::string> reportFiledIn(std::string_view line) {
  if (!line.starts_with("Report ")) return std::nullopt;
  const size_t at = line.find(kReportFiled);
  if (at == std::string_view::npos || line.find(' ', 7) != at) return std::nullopt;
  std::string_view file = line.substr(at + kReportFiled.size());
  while (!file.empty() && file.back() == ' ') file.remove_suffix(1);
  if (file.empty()) return std::nullopt;
  return std::string(file);
}

void printProgress(Runtime& runtime, std::string_view line) {
  runtime.screen().printLine(line);
  appendRunLog(runtime, line);
  runtime.presentIfDue();
}

}  // namespace kps
