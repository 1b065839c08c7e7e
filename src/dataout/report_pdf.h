#pragma once
// Saved reports as PDF: a report file the print engine wrote to disk (.Rnn), its export
// (.PRN) or what it sent to the printer, laid out as the printer would have put it on
// paper and drawn with cairo and pango in DejaVu Sans Mono.
//
// The paper is US letter, portrait; a page holds the page length's lines (66 at six lines
// to the inch, or what an ESC C code of the printer sets) between margins of half an
// inch. A form feed ends a page; the line end the print engine writes after it feeds the
// first line of the next, as on the printer; a page with nothing printed on it is left
// out. Printer codes are taken as the printer took them and never drawn: the store's own
// condensed and normal codes (KPD111) and the common ones (SI and ESC SI condensed, DC2
// normal, ESC @ reset, ESC ! n, ESC C n); other ESC codes (with their parameters) and
// control bytes are left out. A condensed line is drawn narrower, so that 132 columns fit
// the page. A report with no printer codes in it (a file written to disk) is condensed as
// a whole when any of its lines is wider than 80 columns, as the disk report browser
// prints it; a line too wide for the page at normal width is drawn condensed whatever the
// codes. Code page 437 characters, box and line characters among them, are drawn as
// such; the text ends at an end-of-file character (code 26).

#include <string>
#include <string_view>
#include <vector>

namespace kps {

inline constexpr int kDefaultPageLength = 66;

struct PrintedLine {
  std::string text;  // code page 437 bytes, without printer codes
  bool condensed = false;
};

struct PrintedPage {
  std::vector<PrintedLine> lines;
  int length = kDefaultPageLength;  // lines to the page, as the printer was set when the page began
};

struct PrinterControl {
  std::string condensed;  // the store's codes (PrinterCodes 1-3 and 4-6); empty: none
  std::string normal;
};

inline constexpr size_t kNormalColumns = 80;

std::vector<PrintedPage> layOutReport(std::string_view bytes, const PrinterControl& codes);

// The PDF of the pages. Throws Error when the font is missing or cairo fails.
std::string renderReportPdf(const std::vector<PrintedPage>& pages, const std::string& title);

struct DataStore;

// The store's printer codes (KPD111); none when it has no such file.
PrinterControl storePrinterCodes(DataStore& store);

// The PDF of a report file at a host path; Error when it cannot be read, is empty or the
// PDF cannot be made.
std::string pdfOfReportFile(const std::string& hostPath, const PrinterControl& codes);

// kps-data pdf REPORT [--out PATH] | --night
int runPdfCommand(const std::vector<std::string>& args);

}  // namespace kps
