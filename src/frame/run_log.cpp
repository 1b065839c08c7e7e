/*
 * Formats stamped lines into the run log, tracks the unattended job they belong to, and reads the
 * log's text back for the last job's outcome and lines. appendRunLog first lets the JobJournal
 * open a job, which makes RunLog reserve a closing line, and then appends the line itself.
 * JobJournal::close later turns the facts noted meanwhile into that closing line. While room is
 * reserved, end_ and room_ together describe the file's tail, and write positions are computed
 * from them. The readers depend on the same column constants and job mark as the writers.
 */
#include "frame/run_log.h"

#include <algorithm>

#include "platform/error.h"

namespace kps {
namespace {

// The 19 characters of the stamp and one space leave nine columns for the name (20 to 28, counted
// from 0); the space at 29 then puts the text at 30.
constexpr size_t kProgramColumnEnd = 29;               // the program name is padded to here
constexpr size_t kTextColumn = kProgramColumnEnd + 1;  // where a line's text starts
constexpr size_t kStampLength = 19;                    // "MM-DD-YYYY HH:MM:SS"
constexpr std::string_view kJobMark = "*** job ";
constexpr std::string_view kReportFiled = " written to ";

// The lines of the text, last first, each without its line end.
template <typename Visit>
void eachLineFromTheEnd(std::string_view text, Visit visit) {
  size_t end = text.size();
  // Text that ends in a line end gives an empty line first: "a\r\nb\r\n" is visited as "", "b",
  // "a". The visitor returns false to stop.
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
  // The size test comes first because substr throws when its start lies past the end of a short
  // line.
  return line.size() > kTextColumn && line.substr(kTextColumn).rfind(kJobMark, 0) == 0;
}

}  // namespace

RunLog::RunLog(Disk& disk, uint64_t bytesPerRun) : disk_(disk), bytesPerRun_(bytesPerRun) {}

RunLog::~RunLog() {
  finish();
}

void RunLog::append(std::string_view date, std::string_view time, std::string_view program,
                    std::string_view text, RunLogLine kind) {
  // Set before the repeats are written out, so their note carries the time of the line that ended
  // them.
  stamp_.assign(date).append(" ").append(time);
  // An error line is not counted as a repeat, so it is written even when it equals the line
  // before.
  if (hasLastLine_ && kind == RunLogLine::kProgress && program == lastProgram_ &&
      text == lastText_) {
    ++repeats_;
    return;
  }
  // Must come before lastProgram_ and lastText_ change, as the note is made from them. A, A, A, B
  // gives A, "... repeated 2 times", B.
  writeRepeats();
  hasLastLine_ = true;
  lastProgram_.assign(program);
  lastText_.assign(text);
  writeEntry(program, text, kind);
}

void RunLog::finish() {
  writeRepeats();
  hasLastLine_ = false;
  // Needs the file still open, since it truncates the placeholder of an unclosed job away; hence
  // the reset comes after it.
  dropRoom();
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

std::string RunLog::entryOf(std::string_view program, std::string_view text) const {
  std::string entry = stamp_ + " " + std::string(program);
  entry.resize(std::max(entry.size(), kProgramColumnEnd), ' ');
  return entry.append(" ").append(text).append("\r\n");
}

void RunLog::writeEntry(std::string_view program, std::string_view text, RunLogLine kind) {
  std::string& entry = entry_;  // kept: no allocation for each line
  entry.assign(stamp_).append(" ").append(program);
  // The max keeps a name that runs past its column whole; resize alone would cut it.
  entry.resize(std::max(entry.size(), kProgramColumnEnd), ' ');
  entry.append(" ").append(text).append("\r\n");
  // Only progress lines are held to the limit, but error lines add to written_ as well and so use
  // up the same allowance.
  if (kind == RunLogLine::kProgress && written_ + entry.size() > bytesPerRun_) {
    if (full_) return;
    full_ = true;
    writeWhole(entryOf(program, "... run log full: the rest of this run's lines are not kept"));
    return;
  }
  writeWhole(entry);
}

bool RunLog::openFile(OpenMode mode) {
  // Jobs write at chosen positions and other lines append, so a change between the two closes the
  // file and opens it again.
  if (file_ && mode_ == mode) return true;
  file_.reset();
  if (cannotOpen_) return false;
  try {
    // Set before the attempt and cleared after success, so a failed open stays remembered and
    // later lines do not try again until finish() resets it.
    cannotOpen_ = true;
    file_ = disk_.open(std::string(kRunLogName), mode);
    mode_ = mode;
    end_ = file_->size();
    cannotOpen_ = false;
    return true;
  } catch (const Error&) {
    file_.reset();
    return false;
  }
}

bool RunLog::writeWhole(const std::string& entry) {
  try {
    if (room_.empty()) {
      if (!openFile(OpenMode::kAppend)) return false;
      file_->append(entry.data(), entry.size());
    } else {
      // In front of the room kept for the closing line, which moves on behind it.
      const uint64_t at = end_ - room_.size();
      // With end_ at 1000 and 200 bytes of room, a 50-byte entry is written at 800 together with
      // the room; end_ becomes 1050 and the room is again the last 200 bytes.
      const std::string both = entry + room_;
      try {
        file_->writeAt(at, both.data(), both.size());
      } catch (const Error&) {
        // Puts the tail back as it was before the attempt. end_ and written_ have not moved yet,
        // so they still match the file when the outer handler drops the line.
        file_->truncate(end_);
        file_->writeAt(at, room_.data(), room_.size());
        throw;
      }
      end_ += entry.size();
    }
    written_ += entry.size();
    return true;
  } catch (const Error&) {
    // The line is dropped whole; the screen still shows it and the work goes on.
    return false;
  }
}

void RunLog::beginJob(std::string_view date, std::string_view time, std::string_view program) {
  stamp_.assign(date).append(" ").append(time);
  // Pending repeats belong to what came before, so they go in before the new placeholder is made.
  writeRepeats();
  dropRoom();
  std::string room = entryOf(program, "*** job broken off: the run ended before its closing line");
  // Pads with spaces in front of the line end to exactly kClosingLineBytes. A name of up to nine
  // characters makes an 89-byte line, which gets 111 spaces.
  room.insert(room.size() - 2, kClosingLineBytes - room.size(), ' ');
  if (!openFile(OpenMode::kReadWrite)) return;
  try {
    file_->writeAt(end_, room.data(), room.size());
    end_ += room.size();
    room_ = std::move(room);
  } catch (const Error&) {
    // No room for it: the closing line is written as any line is, when it fits.
    try {
      // Cuts off whatever part of the placeholder reached the file; room_ is still empty, so later
      // lines are appended.
      file_->truncate(end_);
    } catch (const Error&) {
    }
  }
}

void RunLog::closeJob(std::string_view date, std::string_view time, std::string_view program,
                      std::string_view text) {
  stamp_.assign(date).append(" ").append(time);
  writeRepeats();
  // Keeps the first line after this job from being counted as a repeat of a line in front of the
  // closing line.
  hasLastLine_ = false;
  std::string entry = entryOf(program, text);
  if (room_.empty()) {
    writeWhole(entry);
    return;
  }
  // The cut entry is exactly as long as the room: 195 bytes, three dots and the line end. A longer
  // one would need new disk space.
  if (entry.size() > room_.size()) entry = entry.substr(0, room_.size() - 5) + "...\r\n";
  try {
    const uint64_t at = end_ - room_.size();
    file_->writeAt(at, entry.data(), entry.size());
    // Removes what is left of the placeholder: a 54-byte closing line at 800 leaves the file 854
    // bytes long.
    file_->truncate(at + entry.size());
    end_ = at + entry.size();
  } catch (const Error&) {
    // Written over bytes that are there: only a failing device gets here.
  }
  room_.clear();
}

// The room of a job that did not close (a run that ends without closing it) goes.
void RunLog::dropRoom() {
  if (room_.empty()) return;
  try {
    file_->truncate(end_ - room_.size());
    end_ -= room_.size();
  } catch (const Error&) {
  }
  room_.clear();
}

void appendRunLog(Runtime& runtime, std::string_view line, RunLogLine kind) {
  // The job must be opened before the line is appended, so that the line lands in front of the
  // reserved room.
  if (JobJournal* journal = runtime.journal())
    journal->noteLine(runtime.runLog(), runtime.clock(), runtime.programName());
  runtime.runLog().append(runtime.clock().date(), runtime.clock().time(), runtime.programName(),
                          line, kind);
}

void JobJournal::noteLine(RunLog& log, Clock& clock, std::string_view program) {
  if (!name_.empty()) return;
  // An empty name_ means that no job is open, so a program without a name needs a substitute.
  name_ = program.empty() ? "KPS" : std::string(program);
  log.beginJob(clock.date(), clock.time(), name_);
}

void JobJournal::noteError(int number) {
  // The first error of a job is the one reported; 0 stands for none.
  if (error_ == 0) error_ = number;
}

void JobJournal::notePrintKept(const std::string& file) {
  // kept_ feeds this job's closing line and is cleared by close(), while allKept_ collects the
  // files of the whole run.
  if (std::find(kept_.begin(), kept_.end(), file) == kept_.end()) kept_.push_back(file);
  if (std::find(allKept_.begin(), allKept_.end(), file) == allKept_.end()) allKept_.push_back(file);
}

void JobJournal::noteKeyWait(std::string_view program, std::string_view screenLine) {
  keyWait_ = "in " + std::string(program) + ": " + std::string(screenLine);
}

std::string JobJournal::closingText(JobEnd how) const {
  std::string text = std::string(kJobMark);
  if (error_ != 0) return text + "ended with error " + std::to_string(error_);
  if (printAbandoned_) return text + "ended at printer not ready";
  if (!kept_.empty()) {
    text += "ended with printer not ready; printing kept in ";
    for (size_t i = 0; i < kept_.size(); ++i) text += (i == 0 ? "" : ", ") + kept_[i];
    return text;
  }
  if (how == JobEnd::kAtKeyWait)
    return text + "stopped: waiting for a key" + (keyWait_.empty() ? "" : "; " + keyWait_);
  return text + "ended normally";
}

void JobJournal::close(RunLog& log, Clock& clock, JobEnd how) {
  if (isOpen()) {
    // Has to be worked out before the fields below are cleared; it stays set for later jobs.
    if (error_ != 0 || !kept_.empty()) anyFailed_ = true;
    // Kept past the run's limit, as the error trap's lines are: the outcome is what the
    // morning shift looks for first.
    log.closeJob(clock.date(), clock.time(), name_, closingText(how));
  }
  name_.clear();
  error_ = 0;
  printAbandoned_ = false;
  kept_.clear();
  keyWait_.clear();
}

std::optional<std::string> lastJobOutcome(std::string_view runLog) {
  std::optional<std::string> outcome;
  eachLineFromTheEnd(runLog, [&outcome](std::string_view line) {
    if (!closesJob(line)) return true;
    // Takes the nine name columns, leaving out the space on either side.
    std::string_view name = line.substr(kStampLength + 1, kTextColumn - kStampLength - 2);
    name = name.substr(0, name.find(' '));
    std::string_view how = line.substr(kTextColumn + kJobMark.size());
    while (!how.empty() && how.back() == ' ') how.remove_suffix(1);
    if (how.starts_with("stopped: ")) how.remove_prefix(9);
    // Splits off the detail so that the time goes in front of it: "ended with printer not ready;
    // printing kept in X" becomes "ended with printer not ready at (time); printing kept in X".
    const size_t detail = how.find("; ");
    outcome = std::string(name) + " " + std::string(how.substr(0, detail)) + " at " +
              std::string(line.substr(0, kStampLength));
    if (detail != std::string_view::npos) *outcome += std::string(how.substr(detail));
    return false;
  });
  return outcome;
}

std::vector<RunLogEntry> lastJobLines(std::string_view runLog) {
  std::vector<RunLogEntry> lines;
  bool inJob = false;
  eachLineFromTheEnd(runLog, [&](std::string_view line) {
    if (closesJob(line)) {
      // Going backwards, a second closing line belongs to the job before, so the collection ends
      // there. Lines met before the first one came after the last closed job and are passed over.
      if (inJob) return false;
      inJob = true;
      return true;
    }
    // A line of exactly kTextColumn characters has an empty text and still counts; a shorter one
    // has no text column.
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
  // The first space after "Report " must be the one that starts " written to ", so the template
  // name holds no space. "Report DAILYITM written to X" matches at 15 in both searches; "Report on
  // sales written to X" is refused.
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
