/*
 * Finds the reports of the last night from the end of the run log, and names the PDF that goes
 * beside a report. nightReports accepts the log's last job only when it begins with the decode
 * queue, then turns the report queue's filing lines into names and host paths, in log order.
 */
#include "dataout/night_reports.h"

#include "frame/run_log.h"
#include "platform/error.h"
#include "platform/host_file.h"

namespace kps {
namespace {

// The run log grows night after night; a night's lines lie well within its last part.
constexpr size_t kRunLogTail = 8 * 1024 * 1024;

std::optional<std::string> runLogTail(DataStore& store, std::string& whyNot) {
  try {
    const std::string name(kRunLogName);
    if (!store.disk->exists(name)) {
      whyNot = "no run log (KPSRUN.LOG): no night has run in this store";
      return std::nullopt;
    }
    auto file = store.disk->open(name, OpenMode::kReadOnly);
    const uint64_t size = file->size();
    // A 10 MiB log is read from 2 MiB on, so the first line of the tail may be cut; a log of 8 MiB
    // or less is read whole.
    const uint64_t from = size > kRunLogTail ? size - kRunLogTail : 0;
    std::string tail(static_cast<size_t>(size - from), '\0');
    tail.resize(file->readAt(from, tail.data(), tail.size()));
    return tail;
  } catch (const Error& error) {
    whyNot = std::string("cannot read the run log: ") + error.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::vector<NightReport>> nightReports(DataStore& store, std::string& whyNot) {
  const std::optional<std::string> log = runLogTail(store, whyNot);
  if (!log) return std::nullopt;
  const std::vector<RunLogEntry> lines = lastJobLines(*log);
  if (lines.empty() || lines.front().program != "KP0DQUE") {
    whyNot = "the run log's last job is no night (no decode queue run)";
    return std::nullopt;
  }
  std::vector<NightReport> reports;
  for (const RunLogEntry& line : lines) {
    if (line.program != "KP0RQUE") continue;
    const std::optional<std::string> file = reportFiledIn(line.text);
    if (!file) continue;
    try {
      reports.push_back({*file, store.hostPath(*file)});
    } catch (const Error& error) {
      whyNot = *file + ": " + error.what();
      // One name that cannot be resolved discards the whole list, so no caller takes a partial
      // night for a full one.
      return std::nullopt;
    }
  }
  return reports;
}

std::string pdfNameBeside(const std::string& reportPath) {
  const size_t slash = reportPath.find_last_of("/\\");
  const size_t dot = reportPath.rfind('.');
  // A dot counts only after the last slash: A.B\REPORT has no extension and becomes
  // A.B\REPORT.PDF, not A.PDF.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? reportPath.substr(0, dot) : reportPath) + ".PDF";
}

}  // namespace kps
