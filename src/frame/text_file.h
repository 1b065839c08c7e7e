#pragma once
// Text files of lines ending in CR LF (a lone LF is accepted when reading, and a DOS end
// marker byte 26 as the last byte of the file is dropped). Writers stream: they hold at
// most one buffer of text (kTextWriteBuffer bytes) and put it on the disk whenever it is
// full and at close(). A failing write is reported once, by the call that met it (with
// that call's location); the file is then closed and later calls write nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace kps {

class TextFileReader {
 public:
  // The file must exist (53 otherwise).
  TextFileReader(Disk& disk, const std::string& dosName,
                 std::source_location where = std::source_location::current());
  bool atEnd() const { return position_ >= contents_.size(); }
  // The next line without its line end; 62 (input past end) when there is none.
  std::string readLine(std::source_location where = std::source_location::current());

 private:
  std::string name_;
  std::string contents_;
  size_t position_ = 0;
};

enum class TextMode {
  kOutput,
  kAppend,
  kTemporaryOutput,  // output to a name from temporaryNameFor (OpenMode::kTemporary)
};

inline constexpr size_t kTextWriteBuffer = 64 * 1024;

class TextFileWriter {
 public:
  TextFileWriter(Disk& disk, const std::string& dosName, TextMode mode,
                 std::source_location where = std::source_location::current());
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Without a line end.
  void write(std::string_view text, std::source_location where = std::source_location::current());
  // The text and CR LF. Inline while the line fits in the buffer: a report writes
  // millions of lines.
  void writeLine(std::string_view text,
                 std::source_location where = std::source_location::current()) {
    if (file_ && pending_.size() + text.size() + 2 <= kTextWriteBuffer) {
      pending_.append(text);
      pending_.append("\r\n", 2);
      return;
    }
    writeLineOut(text, where);
  }
  // A line appended in place to what is pending, for a writer of millions of lines that
  // builds each one straight into the buffer: the text goes onto the end of the string
  // lineInPlace() returns, and endLineInPlace() ends it with CR LF (the buffer is put on
  // the disk once it is full, so it may hold one line more than its size). After a
  // failure the string is a scratch one whose text is never written.
  std::string& lineInPlace() { return file_ ? pending_ : discarded_; }
  void endLineInPlace(std::source_location where = std::source_location::current()) {
    if (!file_) return discarded_.clear();
    pending_.append("\r\n", 2);
    if (pending_.size() >= kTextWriteBuffer) writePending(where);
  }
  void close(std::source_location where = std::source_location::current());
  // As close(), the file's bytes made durable first. A writer that will close this way
  // calls writeBehind() at its start: every few megabytes written are then sent on to the
  // disk while it goes on, so the final sync waits only for the last of them.
  void closeDurably(std::source_location where = std::source_location::current());
  void writeBehind() { writeBehind_ = true; }

 private:
  void writePending(std::source_location where);
  void writeLineOut(std::string_view text, std::source_location where);
  void put(std::string_view text);
  void writeOut(std::string_view bytes);
  // Runs `body`; a failure in it closes the file and is reported at `where`.
  template <class Body>
  void orClose(std::source_location where, Body&& body);

  std::string name_;
  std::unique_ptr<DiskFile> file_;
  uint64_t end_ = 0;
  bool writeBehind_ = false;
  uint64_t writtenBack_ = 0;  // the bytes before this offset are on their way to the disk
  std::string pending_;
  std::string discarded_;  // lines built in place after a failure
};

// All lines of a text file (53 when it does not exist).
std::vector<std::string> readTextLines(
    Disk& disk, const std::string& dosName,
    std::source_location where = std::source_location::current());

// The lines of a text file as readTextLines gives them, read a block at a time, for a
// file whose lines have a known longest length: the first line longer than `longestLine`
// (its line end aside) stops the reading, and its number is kept in `tooLong` (0 when
// every line fits); the lines before it are returned. A file of one endless line costs
// one block, not the whole file in memory.
std::vector<std::string> readTextLinesUpTo(
    Disk& disk, const std::string& dosName, size_t longestLine, size_t& tooLong,
    std::source_location where = std::source_location::current());

// Replaces a whole file in one step: `fill` writes the new contents into a temporary file
// beside it, which is made durable and then renamed over the old one, taking the old
// one's permissions (a file that could not be written in place is refused, 70 or 75).
// When anything fails the temporary file is removed and the old file stays whole.
void replaceFile(Disk& disk, const std::string& dosName,
                 const std::function<void(DiskFile& file)>& fill,
                 std::source_location where = std::source_location::current());
void replaceTextFile(Disk& disk, const std::string& dosName, const std::vector<std::string>& lines,
                     std::source_location where = std::source_location::current());

// The temporary name replaceFile uses beside `dosName`, unique to this process.
std::string temporaryNameFor(const std::string& dosName);
// Removes the temporary files beside `dosName` that runs which were killed left behind
// (their process is gone, so nothing will rename them in any more); replaceFile does this
// first, and so does any other writer of a file through a temporary one.
void removeStaleTemporaries(Disk& disk, const std::string& dosName);

void deleteFile(Disk& disk, const std::string& dosName,
                std::source_location where = std::source_location::current());

}  // namespace kps
