#pragma once
// The reports the print engine writes to disk, as the disk report browser finds and reads
// them.
//
// The report list: the names matching "*.r*" in the data directory and then in its
// weekday folders FRI\ ... THU\, without report templates (names holding "RPT") and the
// suite's own files (names holding "KPS"); at most 100 names from one directory, each as
// directory + name, after five empty entries and before six, 400 entries at most in all.
//
// A report file read line by line without holding it: a block of the file at a time.
// Lines end with CR LF, a lone LF or a lone CR; the text ends at the first end-of-file
// character (code 26) or at the end of the file. The starts of lines are found once, as
// far as they are needed, and kept: every line whose start is far enough (in lines or
// in bytes) past the last one kept, so that any line is found again from a kept start
// after a short scan, however long the lines are.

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
    uint64_t length = 0;  // the whole line's length (lineStart: see there)
    uint64_t next = 0;    // where the next line starts (lineStart: not known, 0)
  };
  // The line that starts at `offset`, keeping at most `keep` of its bytes; nothing at
  // the end of the text.
  std::optional<Line> lineAt(uint64_t offset, size_t keep = SIZE_MAX);
  // Where line n (from 1) starts; nothing when the text has fewer lines.
  std::optional<uint64_t> lineOffset(uint64_t n);
  // The first `keep` bytes of line n (all of a shorter one), read without the rest of a
  // long line; its length is the line's own when that is at most `keep`, else keep + 1.
  // Nothing when the text has fewer lines.
  std::optional<Line> lineStart(uint64_t n, size_t keep);

 private:
  struct LineEnd {
    uint64_t at = 0;    // where the line's text stops
    uint64_t next = 0;  // where the line after it would start
  };
  // The end of the line that starts at `offset` (within the text).
  LineEnd lineEndFrom(uint64_t offset);
  // The bytes of the text from `offset` on that the block holds (reading the block there
  // when it does not hold `offset`); `available` is 0 at the end of the text.
  const char* bytesAt(uint64_t offset, size_t& available);
  bool inText(uint64_t offset);
  // The nearest CR or LF at or after `offset` within the block's `available` bytes there;
  // UINT64_MAX when there is none.
  uint64_t nextLineEndByte(uint64_t offset, const char* bytes, size_t available);
  // Finds the start of the line after the last one found, or that there is none.
  void findNextLine();

  std::unique_ptr<DiskFile> file_;
  uint64_t length_ = 0;
  uint64_t textEnd_ = 0;  // the file's length until an end-of-file character is met
  std::string block_;
  uint64_t blockStart_ = 0;
  // Where the block's next CR and next LF lie, as last looked up from `from` (UINT64_MAX:
  // none in the block); a look-up from a later offset before them is still good.
  struct Found {
    uint64_t from = UINT64_MAX;
    uint64_t at = UINT64_MAX;
  };
  Found nextCr_;
  Found nextLf_;

  struct KeptStart {
    uint64_t line = 0;
    uint64_t offset = 0;
  };
  std::vector<KeptStart> kept_;  // in the order of the lines; the first is line 1
  uint64_t lastLine_ = 1;        // the last line whose start is known, and that start
  uint64_t lastLineStart_ = 0;
  bool allLinesFound_ = false;
  bool hasText_ = false;  // line 1 is there
};

}  // namespace kps
