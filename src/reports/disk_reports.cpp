#include "reports/disk_reports.h"

#include "frame/record.h"
#include "frame/store_file_name.h"
#include "reports/directory_listing.h"

namespace kps {
namespace {

constexpr uint64_t kKeptEvery = 64;
constexpr size_t kBlockBytes = 64 * 1024;

constexpr std::string_view kWeekdayFolders[] = {"FRI\\", "SAT\\", "SUN\\", "MON\\",
                                                "TUE\\", "WED\\", "THU\\"};
constexpr std::string_view kReportMask = "*.r*";

bool isReportName(std::string_view name) {
  const std::string upper = upperCase(name);
  return upper.find("RPT") == std::string::npos && upper.find("KPS") == std::string::npos;
}

}  // namespace

std::vector<std::string> diskReportList(Disk& disk, const std::string& dataPath) {
  std::vector<std::string> list(kEmptyEntriesBefore);
  std::vector<std::string> directories{dataPath};
  for (std::string_view folder : kWeekdayFolders)
    directories.push_back(dataPath + std::string(folder));
  const size_t room = kReportListEntries - kEmptyEntriesBefore - kEmptyEntriesAfter;
  for (const std::string& directory : directories) {
    size_t taken = 0;
    for (const std::string& name : listDirectory(disk, directory + std::string(kReportMask))) {
      if (taken == kReportsPerDirectory || list.size() - kEmptyEntriesBefore == room) break;
      if (!isReportName(name)) continue;
      list.push_back(directory + name);
      ++taken;
    }
  }
  list.resize(list.size() + kEmptyEntriesAfter);
  return list;
}

std::string diskReportFileName(const ReportTemplate& report, std::string_view templateName,
                               std::string_view storeNumber) {
  checkStoreNumberForFileName(storeNumber);
  const std::string_view directory =
      std::string_view(report.outputDirectory).substr(0, report.outputDirectory.find("  "));
  return std::string(directory) + std::string(templateName) + ".R" +
         std::string(storeNumber.substr(storeNumber.size() > 2 ? storeNumber.size() - 2 : 0));
}

ReportText::ReportText(Disk& disk, const std::string& dosName)
    : file_(disk.open(dosName, OpenMode::kReadOnly)), length_(file_->size()) {
  kept_.push_back(0);
}

int ReportText::byteAt(uint64_t offset) {
  if (offset >= length_ || (textEnd_ && offset >= *textEnd_)) return -1;
  if (offset < blockStart_ || offset >= blockStart_ + block_.size()) {
    block_.resize(kBlockBytes);
    block_.resize(file_->readAt(offset, block_.data(), block_.size()));
    blockStart_ = offset;
    if (block_.empty()) return -1;
  }
  const char byte = block_[offset - blockStart_];
  if (byte == kEndOfFileCharacter) {
    textEnd_ = offset;
    return -1;
  }
  return static_cast<unsigned char>(byte);
}

std::optional<ReportText::Line> ReportText::lineAt(uint64_t offset, size_t keep) {
  if (byteAt(offset) < 0) return std::nullopt;
  Line line;
  uint64_t at = offset;
  for (int byte = byteAt(at); byte >= 0; byte = byteAt(++at)) {
    if (byte == '\n') {
      line.next = at + 1;
      break;
    }
    if (line.text.size() < keep) line.text.push_back(static_cast<char>(byte));
    ++line.length;
    line.next = at + 1;
  }
  if (line.length > 0 && byteAt(offset + line.length - 1) == '\r') {
    --line.length;
    if (line.text.size() > line.length) line.text.pop_back();
  }
  return line;
}

void ReportText::noteLine(uint64_t n, uint64_t offset) {
  if ((n - 1) % kKeptEvery == 0 && (n - 1) / kKeptEvery == kept_.size()) kept_.push_back(offset);
}

std::optional<uint64_t> ReportText::lineOffset(uint64_t n) {
  if (n < 1) return std::nullopt;
  const uint64_t j = std::min<uint64_t>((n - 1) / kKeptEvery, kept_.size() - 1);
  uint64_t line = 1 + j * kKeptEvery;
  uint64_t offset = kept_[j];
  while (line < n) {
    const std::optional<Line> passed = lineAt(offset, 0);
    if (!passed) return std::nullopt;
    offset = passed->next;
    noteLine(++line, offset);
  }
  if (byteAt(offset) < 0) return std::nullopt;
  return offset;
}

}  // namespace kps
