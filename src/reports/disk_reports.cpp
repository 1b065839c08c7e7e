/*
 * Builds the list of report files, forms the file name a report is written to, and reads a
 * report's lines by number or by offset. ReportText sends its reads of the file through bytesAt(),
 * which holds one block in memory and moves textEnd_ down when it meets the end-of-file character.
 * lineOffset() drives findNextLine() forward only as far as asked; an earlier line is walked to
 * again from the nearest entry of kept_. A pointer from bytesAt() holds only until a call that
 * loads another block, so its users ask again after moving.
 */
#include "reports/disk_reports.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "frame/record.h"
#include "frame/store_file_name.h"
#include "reports/directory_listing.h"

namespace kps {
namespace {

// A line start is kept 1,024 lines or 64 KiB past the last one kept, whichever comes
// first: at most a few MiB of starts for a file of a GiB, and no line is more than 64 KiB
// of scanning from a kept start.
constexpr uint64_t kKeptEvery = 1024;
constexpr uint64_t kKeptAfterBytes = 64 * 1024;
constexpr size_t kBlockBytes = 256 * 1024;

constexpr std::string_view kWeekdayFolders[] = {"FRI\\", "SAT\\", "SUN\\", "MON\\",
                                                "TUE\\", "WED\\", "THU\\"};
constexpr std::string_view kReportMask = "*.r*";

// Both words are sought in an upper-cased copy, so "daily.rpt" and "DAILY.RPT" are refused alike,
// wherever in the name the letters stand.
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
      // With 400 entries, 5 empty before and 6 after, there is room for 389 names. Names that
      // isReportName() refuses count towards neither limit. The break leaves only this directory:
      // the next one starts again at 0 taken, while a full list makes each later one stop at its
      // first name.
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
  // Without two spaces in a row find() gives npos, and substr() then takes the whole directory.
  const std::string_view directory =
      std::string_view(report.outputDirectory).substr(0, report.outputDirectory.find("  "));
  // Store "1234" gives ".R34"; a number of one or two characters is used whole, as the subtraction
  // would wrap for a single one.
  return std::string(directory) + std::string(templateName) + ".R" +
         std::string(storeNumber.substr(storeNumber.size() > 2 ? storeNumber.size() - 2 : 0));
}

ReportText::ReportText(Disk& disk, const std::string& dosName)
    : file_(disk.open(dosName, OpenMode::kReadOnly)), length_(file_->size()), textEnd_(length_) {
  kept_.push_back({1, 0});
  hasText_ = inText(0);
}

const char* ReportText::bytesAt(uint64_t offset, size_t& available) {
  available = 0;
  if (offset >= textEnd_) return nullptr;
  if (offset < blockStart_ || offset >= blockStart_ + block_.size()) {
    block_.resize(kBlockBytes);
    block_.resize(file_->readAt(offset, block_.data(), block_.size()));
    blockStart_ = offset;
    // The look-ups describe the block just replaced; a UINT64_MAX left over from it would hide the
    // line ends of the new one.
    nextCr_ = {};
    nextLf_ = {};
    // Every byte before a block was in an earlier one: the first end-of-file character
    // met is the first of the file.
    if (const void* eof = std::memchr(block_.data(), kEndOfFileCharacter, block_.size()))
      textEnd_ = offset + static_cast<uint64_t>(static_cast<const char*>(eof) - block_.data());
    // A file cut short while it is read ends where its bytes end.
    if (block_.empty()) textEnd_ = offset;
    // textEnd_ may just have come down to this very offset, when the first byte read is the
    // end-of-file character.
    if (offset >= textEnd_) return nullptr;
  }
  const uint64_t end = std::min(blockStart_ + block_.size(), textEnd_);
  available = static_cast<size_t>(end - offset);
  return block_.data() + (offset - blockStart_);
}

bool ReportText::inText(uint64_t offset) {
  size_t available = 0;
  bytesAt(offset, available);
  return available > 0;
}

uint64_t ReportText::nextLineEndByte(uint64_t offset, const char* bytes, size_t available) {
  auto next = [&](Found& found, char byte) {
    // CR and LF are remembered apart, so a file with LF alone, read forwards, is searched for a CR
    // once per block and not once per line.
    if (found.from > offset || found.at < offset) {
      const void* hit = std::memchr(bytes, byte, available);
      found.from = offset;
      found.at = hit == nullptr
                     ? UINT64_MAX
                     : offset + static_cast<uint64_t>(static_cast<const char*>(hit) - bytes);
    }
    return found.at;
  };
  return std::min(next(nextCr_, '\r'), next(nextLf_, '\n'));
}

ReportText::LineEnd ReportText::lineEndFrom(uint64_t offset) {
  uint64_t at = offset;
  for (;;) {
    size_t available = 0;
    const char* bytes = bytesAt(at, available);
    if (available == 0) return {at, at};
    const uint64_t end = nextLineEndByte(at, bytes, available);
    if (end == UINT64_MAX) {
      at += available;
      continue;
    }
    // This must be read before bytesAt() is called again: when the CR is the block's last byte,
    // that call replaces the block to see whether an LF follows, and `bytes` no longer holds.
    const bool cr = bytes[end - at] == '\r';
    size_t following = 0;
    const char* after = cr ? bytesAt(end + 1, following) : nullptr;
    return {end, end + (following > 0 && after[0] == '\n' ? 2 : 1)};
  }
}

void ReportText::findNextLine() {
  const uint64_t next = lineEndFrom(lastLineStart_).next;
  // A line end that closes the text starts no further line: "A", CR, LF is one line, since offset
  // 3 lies outside the text.
  if (!inText(next)) {
    allLinesFound_ = true;
    return;
  }
  ++lastLine_;
  lastLineStart_ = next;
  const KeptStart& kept = kept_.back();
  if (lastLine_ - kept.line >= kKeptEvery || next - kept.offset >= kKeptAfterBytes)
    kept_.push_back({lastLine_, next});
}

std::optional<uint64_t> ReportText::lineOffset(uint64_t n) {
  if (n < 1 || !hasText_) return std::nullopt;
  while (n > lastLine_ && !allLinesFound_) findNextLine();
  if (n > lastLine_) return std::nullopt;
  if (n == lastLine_) return lastLineStart_;
  // From the last start kept at or before line n: no line start between them lies
  // kKeptAfterBytes or more past it.
  const auto after =
      std::upper_bound(kept_.begin(), kept_.end(), n,
                       [](uint64_t line, const KeptStart& k) { return line < k.line; });
  const KeptStart& from = *std::prev(after);
  uint64_t offset = from.offset;
  for (uint64_t line = from.line; line < n; ++line) offset = lineEndFrom(offset).next;
  return offset;
}

std::optional<ReportText::Line> ReportText::lineStart(uint64_t n, size_t keep) {
  const std::optional<uint64_t> start = lineOffset(n);
  if (!start) return std::nullopt;
  Line line;
  uint64_t at = *start;
  while (line.text.size() <= keep) {
    size_t available = 0;
    const char* bytes = bytesAt(at, available);
    if (available == 0) break;
    // One byte more than `keep` is enough to tell a longer line: with keep 80, a line of 200 bytes
    // yields 81, so its length is given as 81 and the text is cut back to 80.
    const size_t take = std::min(available, keep + 1 - line.text.size());
    const char* end =
        std::find_if(bytes, bytes + take, [](char c) { return c == '\r' || c == '\n'; });
    line.text.append(bytes, end);
    at += static_cast<uint64_t>(end - bytes);
    if (end != bytes + take) break;
  }
  line.length = line.text.size();
  if (line.text.size() > keep) line.text.resize(keep);
  return line;
}

std::optional<ReportText::Line> ReportText::lineAt(uint64_t offset, size_t keep) {
  if (!inText(offset)) return std::nullopt;
  // Finding the end may have moved the block far past the line's start, so the loop below asks
  // bytesAt() for the text again and gathers it block by block.
  const LineEnd end = lineEndFrom(offset);
  Line line;
  line.length = end.at - offset;
  line.next = end.next;
  const uint64_t wanted = std::min<uint64_t>(keep, line.length);
  while (line.text.size() < wanted) {
    size_t available = 0;
    const char* bytes = bytesAt(offset + line.text.size(), available);
    if (available == 0) break;  // the file was cut short meanwhile
    line.text.append(bytes, std::min<uint64_t>(available, wanted - line.text.size()));
  }
  return line;
}

}  // namespace kps
