#pragma once
// Where a report goes: the printer ("LPT1:") or a file. Every line ends in CR LF.
//
// The printer takes each line as it is produced (a printer that is not ready waits for
// the operator at that line). A file is written beside its final name, streaming through
// the text writer, and renamed into place by close(): until then a report of the same
// name from an earlier run stays whole, and a run that fails before close() (through the
// error trap or a crash) leaves no half report under the final name; the destructor
// removes the temporary file of an output that was never closed.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame/runtime.h"
#include "frame/text_file.h"

namespace kps {

inline constexpr std::string_view kPrinterOutput = "LPT1:";

class ReportOutput {
 public:
  // "LPT1:" (any letter case) is the printer; any other name a file.
  ReportOutput(Runtime& runtime, std::string name,
               std::source_location where = std::source_location::current());
  ~ReportOutput();
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  bool isPrinter() const { return !writer_; }
  const std::string& name() const { return name_; }

  void write(std::string_view bytes);  // without a line end (printer control codes)
  // Inline to the file's writer: a report writes millions of lines.
  void writeLine(std::string_view text) {
    if (writer_)
      writer_->writeLine(text);
    else
      printLine(text);
  }
  // A line built in place (TextFileWriter::lineInPlace()): its text is appended to the
  // string lineInPlace() returns, then endLineInPlace() writes it as writeLine() would.
  std::string& lineInPlace() {
    if (writer_) return writer_->lineInPlace();
    line_.clear();
    return line_;
  }
  void endLineInPlace() {
    if (writer_)
      writer_->endLineInPlace();
    else
      printBuiltLine();
  }
  // Ends the output; a file is put in place. A second call does nothing.
  void close(std::source_location where = std::source_location::current());

 private:
  void discardTemporary();
  void printLine(std::string_view text);
  void printBuiltLine();  // line_, built in place

  Runtime& runtime_;
  std::string name_;
  std::string temporary_;
  std::unique_ptr<TextFileWriter> writer_;
  std::string line_;  // reused for a printer line and its line end
  bool closed_ = false;
};

// True for the printer device name, without regard to letter case.
bool isPrinterName(std::string_view name);

}  // namespace kps
