#include "frame/text_file.h"

#include "frame/located.h"
#include "platform/error.h"

namespace kps {
namespace {

std::string readWhole(DiskFile& file) {
  std::string contents(file.size(), '\0');
  contents.resize(file.readAt(0, contents.data(), contents.size()));
  return contents;
}

}  // namespace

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
    file_ =
        disk.open(dosName, mode == TextMode::kOutput ? OpenMode::kTruncate : OpenMode::kReadWrite);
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

void TextFileWriter::writeLine(std::string_view text, std::source_location where) {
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
}

void TextFileWriter::close(std::source_location where) {
  orClose(where, [&] { writeOut(pending_); });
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

std::string temporaryNameFor(const std::string& dosName) {
  return dosName + ".$$$";
}

void replaceFile(Disk& disk, const std::string& dosName,
                 const std::function<void(DiskFile& file)>& fill, std::source_location where) {
  std::string temporary = temporaryNameFor(dosName);
  atLocation(where, [&] {
    try {
      {
        auto file = disk.open(temporary, OpenMode::kTruncate);
        fill(*file);
        file->sync();
      }
      disk.rename(temporary, dosName);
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
