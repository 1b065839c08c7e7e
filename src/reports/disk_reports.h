#pragma once
// The reports the print engine writes to disk, as the disk report browser finds and reads
// them.
//
// The report list: the names matching "*.r*" in the data directory and then in its
// weekday folders FRI\ ... THU\, without report templates (names holding "RPT") and the
// suite's own files (names holding "KPS"); at most 100 names from one directory, each as
// directory + name, after five empty entries and before six, 400 entries at most in all.
//
// A report file read line by line without holding it: a block of the file at a
// time, with the place of every 64th line kept as it is passed, so that any line is found
// again from the nearest kept place. Lines end with CR LF (a lone LF ends one too); the
// text ends at the first end-of-file character (code 26) or at the end of the file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "reports/report_template.h"

namespace kps {

inline constexpr char kEndOfFileCharacter = '\x1a';

inline constexpr size_t kReportListEntries = 400;
inline constexpr size_t kEmptyEntriesBefore = 5;
inline constexpr size_t kEmptyEntriesAfter = 6;
inline constexpr size_t kReportsPerDirectory = 100;

std::vector<std::string> diskReportList(Disk& disk, const std::string& dataPath);

// The file a standard report written to disk goes to: the template's output directory
// (up to its first two spaces), the template name, ".R" and the last two characters of
// the store number ("DATA\DAILYITM.R01").
std::string diskReportFileName(const ReportTemplate& report, std::string_view templateName,
                               std::string_view storeNumber);

class ReportText {
 public:
  // The file must exist (53 otherwise).
  ReportText(Disk& disk, const std::string& dosName);

  uint64_t byteLength() const { return length_; }

  struct Line {
    std::string text;     // without its line end; at most `keep` bytes of it
    uint64_t length = 0;  // the whole line's length
    uint64_t next = 0;    // where the next line starts
  };
  // The line that starts at `offset`, keeping at most `keep` of its bytes; nothing at
  // the end of the text.
  std::optional<Line> lineAt(uint64_t offset, size_t keep = SIZE_MAX);
  // Where line n (from 1) starts; nothing when the text has fewer lines.
  std::optional<uint64_t> lineOffset(uint64_t n);

 private:
  int byteAt(uint64_t offset);  // -1 at the end of the text
  void noteLine(uint64_t n, uint64_t offset);

  std::unique_ptr<DiskFile> file_;
  uint64_t length_ = 0;
  std::string block_;
  uint64_t blockStart_ = 0;
  std::optional<uint64_t> textEnd_;  // where the end-of-file character was met
  std::vector<uint64_t> kept_;       // kept_[j]: where line 1 + 64 j starts
};

}  // namespace kps
