#include "reports/report_output.h"

#include <algorithm>
#include <cctype>

#include "frame/error_trap.h"
#include "frame/located.h"
#include "platform/letter_case.h"

namespace kps {

bool isPrinterName(std::string_view name) {
  return equalIgnoringCase(name, kPrinterOutput);
}

ReportOutput::ReportOutput(Runtime& runtime, std::string name, std::source_location where)
    : runtime_(runtime), name_(std::move(name)) {
  if (isPrinterName(name_)) return;
  removeStaleTemporaries(runtime_.disk(), name_);
  temporary_ = temporaryNameFor(name_);
  writer_ = std::make_unique<TextFileWriter>(runtime_.disk(), temporary_,
                                             TextMode::kTemporaryOutput, where);
  writer_->writeBehind();
}

ReportOutput::~ReportOutput() {
  if (closed_ || !writer_) return;
  writer_.reset();
  discardTemporary();
}

void ReportOutput::discardTemporary() {
  try {
    if (runtime_.disk().exists(temporary_)) runtime_.disk().remove(temporary_);
  } catch (const Error&) {
    // The failure that ends the report is the one to report.
  }
}

void ReportOutput::write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (writer_) {
    writer_->write(bytes);
  } else {
    printerWrite(runtime_, bytes);
  }
}

void ReportOutput::printLine(std::string_view text) {
  line_.assign(text);
  line_ += "\r\n";
  printerWrite(runtime_, line_);
}

void ReportOutput::printBuiltLine() {
  line_ += "\r\n";
  printerWrite(runtime_, line_);
}

void ReportOutput::close(std::source_location where) {
  if (closed_) return;
  closed_ = true;
  if (!writer_) return;
  try {
    // A report is the store's record of its day: its bytes are on the disk before it takes
    // the place of the old one, so a power cut leaves the old report or the new one, never
    // an empty file. Put in place by exchange (a rename over the old file would make the
    // file system write the new one out within the rename; it is written out already). A
    // report written over an old one keeps its permissions (and a read-only one stays).
    writer_->closeDurably(where);
    atLocation(where, [&] { runtime_.disk().replaceNotDurable(temporary_, name_); });
  } catch (...) {
    discardTemporary();
    throw;
  }
}

}  // namespace kps
