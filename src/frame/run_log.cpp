#include "frame/run_log.h"

#include <algorithm>

#include "platform/error.h"

namespace kps {
namespace {

constexpr size_t kProgramColumnEnd = 29;  // the program name is padded to here

}  // namespace

RunLog::RunLog(Disk& disk, uint64_t bytesPerRun) : disk_(disk), bytesPerRun_(bytesPerRun) {}

RunLog::~RunLog() {
  finish();
}

void RunLog::append(std::string_view date, std::string_view time, std::string_view program,
                    std::string_view text, RunLogLine kind) {
  stamp_.assign(date).append(" ").append(time);
  std::string line = std::string(program).append(1, '\0').append(text);
  if (line == lastLine_ && kind == RunLogLine::kProgress) {
    ++repeats_;
    return;
  }
  writeRepeats();
  lastLine_ = std::move(line);
  lastProgram_ = program;
  writeEntry(program, text, kind);
}

void RunLog::finish() {
  writeRepeats();
  lastLine_.clear();
  file_.reset();
  cannotOpen_ = false;
  written_ = 0;
  full_ = false;
}

// A line that came once more is simply written again; more repeats are counted.
void RunLog::writeRepeats() {
  if (repeats_ == 0) return;
  std::string note = "... repeated " + std::to_string(repeats_) + " times";
  if (repeats_ == 1) note = lastLine_.substr(lastLine_.find('\0') + 1);
  repeats_ = 0;
  writeEntry(lastProgram_, note, RunLogLine::kProgress);
}

void RunLog::writeEntry(std::string_view program, std::string_view text, RunLogLine kind) {
  std::string entry = stamp_ + " ";
  entry += program;
  entry.resize(std::max(entry.size(), kProgramColumnEnd), ' ');
  entry += " ";
  entry += text;
  entry += "\r\n";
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
}

void printProgress(Runtime& runtime, std::string_view line) {
  runtime.screen().printLine(line);
  appendRunLog(runtime, line);
  runtime.presentIfDue();
}

}  // namespace kps
