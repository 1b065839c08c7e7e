#include "frame/text_file.h"

#include <cctype>
#include <string_view>

#include "frame/located.h"
#include "platform/error.h"
#include "platform/letter_case.h"
#include "platform/process.h"

namespace kps {
namespace {

std::string readWhole(DiskFile& file) {
  std::string contents(file.size(), '\0');
  contents.resize(file.readAt(0, contents.data(), contents.size()));
  return contents;
}

// The process id in a temporary name NAME.<id>.$$$ of `base` (upper case), or 0.
long temporaryOwner(const std::string& entry, const std::string& base) {
  static constexpr std::string_view kSuffix = ".$$$";
  const std::string name = upperCase(entry);
  if (name.size() <= base.size() + 1 + kSuffix.size() || name.rfind(base + ".", 0) != 0 ||
      !name.ends_with(kSuffix))
    return 0;
  const std::string digits =
      name.substr(base.size() + 1, name.size() - base.size() - 1 - kSuffix.size());
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::stol(digits);
}

OpenMode openModeFor(TextMode mode) {
  switch (mode) {
    case TextMode::kOutput:
      return OpenMode::kTruncate;
    case TextMode::kTemporaryOutput:
      return OpenMode::kTemporary;
    case TextMode::kAppend:
      break;
  }
  return OpenMode::kReadWrite;
}

}  // namespace

void removeStaleTemporaries(Disk& disk, const std::string& dosName) {
  const size_t separator = dosName.find_last_of("\\/:");
  const std::string directory =
      separator == std::string::npos ? std::string() : dosName.substr(0, separator + 1);
  const std::string base =
      upperCase(separator == std::string::npos ? dosName : dosName.substr(separator + 1));
  std::vector<DirectoryEntry> entries;
  try {
    entries = disk.listNames(directory);
  } catch (const Error&) {
    return;  // the rewrite itself reports what is wrong with the directory
  }
  for (const DirectoryEntry& entry : entries) {
    const long owner = temporaryOwner(entry.name, base);
    if (!entry.regular || owner == 0 || owner == currentProcessId() || processRunning(owner))
      continue;
    try {
      disk.remove(directory + entry.name);
    } catch (const Error&) {
      // Left for the next rewrite; it is not in the way of this one.
    }
  }
}

TextFileReader::TextFileReader(Disk& disk, const std::string& dosName, std::source_location where)
    : name_(dosName) {
  atLocation(where, [&] {
    auto file = disk.open(dosName, OpenMode::kReadOnly);
    contents_ = readWhole(*file);
  });
  // A DOS end marker closing the file is not text; a byte 26 inside a file is kept, so
  // nothing after it is lost when the file is written back.
  if (!contents_.empty() && contents_.back() == '\x1a') contents_.pop_back();
}

std::string TextFileReader::readLine(std::source_location where) {
  if (atEnd()) throw Error(err::kInputPastEnd, "input past end of " + name_, where.line());
  size_t end = contents_.find('\n', position_);
  if (end == std::string::npos) end = contents_.size();
  std::string line = contents_.substr(position_, end - position_);
  position_ = end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

TextFileWriter::TextFileWriter(Disk& disk, const std::string& dosName, TextMode mode,
                               std::source_location where)
    : name_(dosName) {
  atLocation(where, [&] {
    file_ = disk.open(dosName, openModeFor(mode));
    end_ = file_->size();
  });
}

TextFileWriter::~TextFileWriter() {
  if (!file_) return;
  try {
    writeOut(pending_);
  } catch (const Error&) {
    // Reached only while unwinding from another failure; that failure is the one to report.
  }
}

template <class Body>
void TextFileWriter::orClose(std::source_location where, Body&& body) {
  if (!file_) return;  // closed, or failed before: reported then
  try {
    atLocation(where, body);
  } catch (...) {
    pending_.clear();
    file_.reset();
    throw;
  }
}

void TextFileWriter::write(std::string_view text, std::source_location where) {
  orClose(where, [&] { put(text); });
}

void TextFileWriter::writeLineOut(std::string_view text, std::source_location where) {
  orClose(where, [&] {
    put(text);
    put("\r\n");
  });
}

// The buffer never grows past its size: a text that does not fit goes out after what is
// pending, and one as large as the buffer goes out directly.
void TextFileWriter::put(std::string_view text) {
  if (pending_.size() + text.size() > kTextWriteBuffer) {
    writeOut(pending_);
    pending_.clear();
    if (text.size() >= kTextWriteBuffer) {
      writeOut(text);
      return;
    }
  }
  pending_.append(text);
}

void TextFileWriter::writeOut(std::string_view bytes) {
  if (bytes.empty()) return;
  file_->writeAt(end_, bytes.data(), bytes.size());
  end_ += bytes.size();
  constexpr uint64_t kWriteBehindBytes = 8 << 20;
  if (writeBehind_ && end_ - writtenBack_ >= kWriteBehindBytes) {
    file_->startWriteBack(writtenBack_, end_ - writtenBack_);
    writtenBack_ = end_;
  }
}

void TextFileWriter::writePending(std::source_location where) {
  orClose(where, [&] {
    writeOut(pending_);
    pending_.clear();
  });
}

void TextFileWriter::close(std::source_location where) {
  orClose(where, [&] { writeOut(pending_); });
  pending_.clear();
  file_.reset();
}

void TextFileWriter::closeDurably(std::source_location where) {
  orClose(where, [&] {
    writeOut(pending_);
    file_->syncData();
  });
  pending_.clear();
  file_.reset();
}

std::vector<std::string> readTextLines(Disk& disk, const std::string& dosName,
                                       std::source_location where) {
  TextFileReader reader(disk, dosName, where);
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.push_back(reader.readLine(where));
  return lines;
}

std::vector<std::string> readTextLinesUpTo(Disk& disk, const std::string& dosName,
                                           size_t longestLine, size_t& tooLong,
                                           std::source_location where) {
  constexpr size_t kBlock = 64 * 1024;
  std::vector<std::string> lines;
  tooLong = 0;
  atLocation(where, [&] {
    auto file = disk.open(dosName, OpenMode::kReadOnly);
    const uint64_t size = file->size();
    std::string line;
    std::string block(kBlock, '\0');
    uint64_t offset = 0;
    while (offset < size) {
      const size_t got = file->readAt(offset, block.data(), block.size());
      if (got == 0) break;
      offset += got;
      size_t length = got;
      // A DOS end marker closing the file is not text (as TextFileReader reads it).
      if (offset >= size && block[length - 1] == '\x1a') --length;
      for (size_t i = 0; i < length; ++i) {
        if (block[i] != '\n') {
          line.push_back(block[i]);
          // One more than the longest line leaves room for a CR before the line end.
          if (line.size() > longestLine + 1) {
            tooLong = lines.size() + 1;
            return;
          }
          continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > longestLine) {
          tooLong = lines.size() + 1;
          return;
        }
        lines.push_back(std::move(line));
        line.clear();
      }
    }
    // The last line without a line end is a line too; after a final line end there is none.
    if (line.empty()) return;
    if (line.back() == '\r') line.pop_back();
    if (line.size() > longestLine)
      tooLong = lines.size() + 1;
    else
      lines.push_back(std::move(line));
  });
  return lines;
}

std::string temporaryNameFor(const std::string& dosName) {
  // Two runs that rewrite the same file never share a temporary file.
  return dosName + "." + std::to_string(currentProcessId()) + ".$$$";
}

void replaceFile(Disk& disk, const std::string& dosName,
                 const std::function<void(DiskFile& file)>& fill, std::source_location where) {
  removeStaleTemporaries(disk, dosName);
  std::string temporary = temporaryNameFor(dosName);
  atLocation(where, [&] {
    try {
      {
        auto file = disk.open(temporary, OpenMode::kTemporary);
        fill(*file);
        file->sync();
      }
      disk.replace(temporary, dosName);
    } catch (...) {
      try {
        if (disk.exists(temporary)) disk.remove(temporary);
      } catch (const Error&) {
        // The failure that brought us here is the one to report.
      }
      throw;
    }
  });
}

void replaceTextFile(Disk& disk, const std::string& dosName, const std::vector<std::string>& lines,
                     std::source_location where) {
  replaceFile(
      disk, dosName,
      [&](DiskFile& file) {
        std::string contents;
        for (const std::string& line : lines) {
          contents += line;
          contents += "\r\n";
        }
        file.writeAt(0, contents.data(), contents.size());
      },
      where);
}

void deleteFile(Disk& disk, const std::string& dosName, std::source_location where) {
  atLocation(where, [&] { disk.remove(dosName); });
}

}  // namespace kps
