#pragma once
// The report request of the shared context (ReportRequest), positions from 1:
//   1-3  kind: "RUN" (the report queue), "MEN" (a menu entry), anything else interactive
//        ("&&&" as the front end writes it)
//   4-7  output device: "PRNT", "DISK" or "VIEW" (on entry, position 7 "D" asks for disk
//        when the user is not asked)
//   9-   template name, ended by the first two consecutive spaces or the end
// and the messages the report writer's programs show in their message box.

#include <string>
#include <string_view>

#include "frame/context.h"

namespace kps {

class Runtime;

inline constexpr std::string_view kRunRequest = "RUN";
inline constexpr std::string_view kMenuRequest = "MEN";
inline constexpr std::string_view kInteractiveRequest = "&&&";
inline constexpr std::string_view kPrinterDevice = "PRNT";
inline constexpr std::string_view kDiskDevice = "DISK";
inline constexpr std::string_view kViewDevice = "VIEW";
inline constexpr std::string_view kSummaryDone = "SUMMARY DONE";

std::string requestKind(std::string_view request);
std::string requestDevice(std::string_view request);
std::string requestTemplateName(std::string_view request);
// Positions 4-7 become `device` (the request is first padded to 8 characters).
void setRequestDevice(std::string& request, std::string_view device);

// A template name names a file of the data directory only: not empty, and without drive
// or directory characters (":", "\", "/") or a "." (the extension is the program's).
bool isPlainTemplateName(std::string_view name);
// DataPath + name + extension (".RPT", ".PRE").
std::string templateFileName(const SharedContext& context, std::string_view name,
                             std::string_view extension);

// The record count as ReportRecordCount holds it: the whole number with a leading space
// (" 365"), never in exponent form.
std::string recordCountText(uint64_t count);
// ReportRecordCount read back (0 when it is no whole number).
uint64_t recordCountOf(std::string_view text);

// The message box: a window over interior rows 10-17, columns 10-65, opened by the first
// message of the front end; each message goes at row 13, column 11 over 50 blanked
// columns, blinking in the normal colours, which are set again afterwards.
void openReportMessageBox(Runtime& runtime);
void showReportMessage(Runtime& runtime, std::string_view message);

// A report template in error: "FILE CONTAINS ERRORS..." on a cleared screen, and with the
// file and its first bad line in the run log. A user (any request kind but "RUN") reads
// it and presses Enter; at night the report queue goes on at once. The caller then hands
// control back.
void showTemplateErrors(Runtime& runtime, std::string_view request, const std::string& fileName,
                        size_t errorLine);

}  // namespace kps
