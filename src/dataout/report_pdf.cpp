#include "dataout/report_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "dataout/c_handle.h"
#include "dataout/data_store.h"
#include "dataout/night_reports.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/host_file.h"
#include "platform/host_tree.h"

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its caches of the host's fonts until the process ends, and pango
// holds the font map that uses them: memory of the libraries, not leaks of ours. Defined
// here, beside the code that loads them, so that every program drawing a PDF has it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango\nleak:libglib\nleak:libgobject\n";
}
// A failure stays one line on stderr (the night's run log takes it).
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

namespace kps {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kShiftIn = '\x0f';         // condensed
constexpr char kDeviceControl2 = '\x12';  // condensed off
constexpr char kFormFeed = '\f';
constexpr char kEndOfFile = '\x1a';
constexpr size_t kCondensedColumns = 132;
constexpr int kLinesPerInch = 6;
// What the report files a store keeps may hold, at most.
constexpr size_t kMaxReportBytes = 512 * 1024 * 1024;

// US letter, portrait, in points; half an inch of margin all round.
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kMargin = 36;
constexpr const char* kFontFamily = "DejaVu Sans Mono";

// Lays the bytes out line by line and page by page, as the printer would.
class PrinterModel {
 public:
  explicit PrinterModel(const PrinterControl& codes) : codes_(codes) {}

  std::vector<PrintedPage> run(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const char c = bytes[i];
      if (c == kEndOfFile) break;
      if (size_t n = storeCode(bytes.substr(i)); n > 0) {
        i += n;
        continue;
      }
      if (c == kEscape) {
        i += escapeSequence(bytes.substr(i));
        continue;
      }
      ++i;
      switch (c) {
        case '\n':
          endLine();
          break;
        case '\r':
          break;
        case kFormFeed:
          formFeed();
          break;
        case kShiftIn:
          condensed_ = true;
          marked_ = true;
          break;
        case kDeviceControl2:
          condensed_ = false;
          marked_ = true;
          break;
        default:
          if (static_cast<unsigned char>(c) >= 32) put(c);
      }
    }
    if (!line_.text.empty() || lineStarted_) endLine();
    if (printsSomething(page_)) pages_.push_back(std::move(page_));
    if (!marked_) condenseWideReport();
    return std::move(pages_);
  }

 private:
  // The store's own codes, matched first; the length matched, or 0.
  size_t storeCode(std::string_view rest) {
    auto matches = [rest](const std::string& code) {
      return !code.empty() && rest.substr(0, code.size()) == code;
    };
    if (matches(codes_.condensed)) {
      condensed_ = true;
      marked_ = true;
      return codes_.condensed.size();
    }
    if (matches(codes_.normal)) {
      condensed_ = false;
      marked_ = true;
      return codes_.normal.size();
    }
    return 0;
  }

  // ESC and what follows it; the bytes taken.
  size_t escapeSequence(std::string_view rest) {
    marked_ = true;
    if (rest.size() < 2) return rest.size();
    const char code = rest[1];
    const auto parameter = [rest](size_t k) {
      return rest.size() > k ? static_cast<unsigned char>(rest[k]) : 0;
    };
    switch (code) {
      case '@':
        condensed_ = false;
        pageLength_ = kDefaultPageLength;
        return 2;
      case kShiftIn:
        condensed_ = true;
        return 2;
      case '!':
        condensed_ = (parameter(2) & 4) != 0;
        return std::min<size_t>(3, rest.size());
      case 'C':
        // ESC C n: n lines to the page; ESC C NUL n: n inches.
        if (parameter(2) == 0) {
          if (parameter(3) > 0) pageLength_ = parameter(3) * kLinesPerInch;
          return std::min<size_t>(4, rest.size());
        }
        pageLength_ = parameter(2);
        return 3;
      default:
        // A code whose effect does not show in the PDF: its parameter bytes are no text.
        return std::min(rest.size(), 2 + parameterBytes(code));
    }
  }

  // The parameter bytes of the common codes ESC letter n ... that take any.
  static size_t parameterBytes(char code) {
    constexpr std::string_view kOne = "3AJNQWlx-SaktUpr+w";
    constexpr std::string_view kTwo = "$\\";
    if (kOne.find(code) != std::string_view::npos) return 1;
    if (kTwo.find(code) != std::string_view::npos) return 2;
    return 0;
  }

  static bool printsSomething(const PrintedPage& page) {
    for (const PrintedLine& line : page.lines)
      if (line.text.find_first_not_of(' ') != std::string::npos) return true;
    return false;
  }

  void put(char c) {
    if (!lineStarted_) line_.condensed = condensed_;
    lineStarted_ = true;
    line_.text.push_back(c);
  }

  void endLine() {
    if (!lineStarted_) line_.condensed = condensed_;
    page_.lines.push_back(std::move(line_));
    line_ = {};
    lineStarted_ = false;
    if (static_cast<int>(page_.lines.size()) >= pageLength_) newPage();
  }

  void formFeed() {
    if (lineStarted_) {
      endLine();
    }
    newPage();
  }

  // A page that got nothing printed on it (paper fed on after the last form feed) is left
  // out.
  void newPage() {
    if (printsSomething(page_)) pages_.push_back(std::move(page_));
    page_ = {};
    page_.length = pageLength_;
  }

  // A file written to disk carries no codes: wide lines make the whole report condensed.
  void condenseWideReport() {
    bool wide = false;
    for (const PrintedPage& page : pages_)
      for (const PrintedLine& line : page.lines) wide = wide || line.text.size() > kNormalColumns;
    for (PrintedPage& page : pages_)
      for (PrintedLine& line : page.lines) line.condensed = wide;
  }

  const PrinterControl& codes_;
  std::vector<PrintedPage> pages_;
  PrintedPage page_;
  PrintedLine line_;
  bool lineStarted_ = false;
  bool condensed_ = false;
  bool marked_ = false;  // a printer code was met
  int pageLength_ = kDefaultPageLength;
};

using Surface = CHandle<cairo_surface_t, cairo_surface_destroy>;
using Cairo = CHandle<cairo_t, cairo_destroy>;
void unrefObject(PangoLayout* p) {
  g_object_unref(p);
}
void unrefFont(PangoFont* p) {
  g_object_unref(p);
}
using TextLayout = CHandle<PangoLayout, unrefObject>;
using Font = CHandle<PangoFont, unrefFont>;
using Description = CHandle<PangoFontDescription, pango_font_description_free>;
using Metrics = CHandle<PangoFontMetrics, pango_font_metrics_unref>;

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The font at a size whose line (ascent + descent) is `pitch` points, so that box and
// line characters of one line meet those of the next; its advance per column.
struct LineFont {
  Description description;
  double advance = 0;
  double ascent = 0;
};

LineFont lineFont(PangoContext* context, double pitch) {
  constexpr double kProbeSize = 10;
  Description probe(pango_font_description_new());
  pango_font_description_set_family(probe.get(), kFontFamily);
  pango_font_description_set_absolute_size(probe.get(), kProbeSize * PANGO_SCALE);
  Font font(pango_context_load_font(context, probe.get()));
  if (!font)
    throw Error(err::kDeviceIo, std::string("the font ") + kFontFamily + " cannot be loaded");
  Description found(pango_font_describe(font.get()));
  const char* family = pango_font_description_get_family(found.get());
  if (family == nullptr || std::string_view(family) != kFontFamily)
    throw Error(err::kFileNotFound, std::string("the font ") + kFontFamily +
                                        " is not installed (Debian package fonts-dejavu-core)");
  Metrics metrics(pango_font_get_metrics(font.get(), nullptr));
  const double height = static_cast<double>(pango_font_metrics_get_ascent(metrics.get()) +
                                            pango_font_metrics_get_descent(metrics.get())) /
                        PANGO_SCALE;
  const double scale = pitch / height;
  LineFont result;
  result.description.reset(pango_font_description_copy(probe.get()));
  pango_font_description_set_absolute_size(result.description.get(),
                                           kProbeSize * scale * PANGO_SCALE);
  result.advance =
      static_cast<double>(pango_font_metrics_get_approximate_char_width(metrics.get())) /
      PANGO_SCALE * scale;
  result.ascent =
      static_cast<double>(pango_font_metrics_get_ascent(metrics.get())) / PANGO_SCALE * scale;
  return result;
}

void drawPage(cairo_t* cr, PangoLayout* layout, const PrintedPage& page, const LineFont& font,
              double pitch) {
  constexpr double kTextWidth = kPageWidth - 2 * kMargin;
  const double condensedScale =
      kTextWidth / (static_cast<double>(kCondensedColumns) * font.advance);
  std::string utf8;
  for (size_t i = 0; i < page.lines.size(); ++i) {
    const PrintedLine& line = page.lines[i];
    if (line.text.find_first_not_of(' ') == std::string::npos) continue;
    double scale = line.condensed ? condensedScale : 1.0;
    const double width = static_cast<double>(line.text.size()) * font.advance * scale;
    if (width > kTextWidth) scale *= kTextWidth / width;  // never off the paper
    utf8 = cp437::toUtf8(line.text);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    cairo_save(cr);
    cairo_translate(cr, kMargin, kMargin + static_cast<double>(i) * pitch);
    cairo_scale(cr, scale, 1.0);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
  }
}

std::string titleOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One report to one PDF; an error message, or nothing when it was written.
std::optional<std::string> writePdf(const std::string& report, const std::string& out,
                                    const PrinterControl& codes) {
  try {
    replaceHostFile(out, pdfOfReportFile(report, codes));
  } catch (const Error& error) {
    return error.what();
  }
  return std::nullopt;
}

int pdfOfNight(DataStore& store) {
  std::string whyNot;
  const auto reports = nightReports(store, whyNot);
  if (!reports) {
    std::cerr << "kps-data pdf: " << whyNot << "\n";
    return 1;
  }
  const PrinterControl codes = storePrinterCodes(store);
  std::optional<std::string> failure;
  for (const NightReport& report : *reports) {
    const std::string out = pdfNameBeside(report.hostPath);
    if (auto bad = writePdf(report.hostPath, out, codes)) {
      if (!failure) failure = bad;
      continue;
    }
    std::cout << "kps-data: " << pdfNameBeside(report.dosName) << " written\n";
  }
  if (failure) {
    std::cerr << "kps-data pdf: " << *failure << "\n";
    return 1;
  }
  return 0;
}

constexpr const char* kUsage = "usage: kps-data pdf REPORT [--out PATH] | kps-data pdf --night\n";

}  // namespace

PrinterControl storePrinterCodes(DataStore& store) {
  PrinterControl codes;
  try {
    const std::string name(setup::kSystemParameterFile);
    if (!store.disk->exists(name)) return codes;
    RecordFile parameters =
        RecordFile::openExisting(*store.disk, name, setup::kSystemParameterRecordLength);
    if (parameters.recordCount() == 0) return codes;
    const Record record = parameters.read(1);
    auto code = [&record](FieldSpan span) {
      std::string text = record.text(span.offset, 3);
      // Blanks pad a code shorter than three bytes; a code is never a blank.
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    };
    codes.condensed = code(setup::kPrinterCodesFirst);
    codes.normal = code(FieldSpan{setup::kPrinterCodesFirst.offset + 3, 3});
  } catch (const Error&) {
    // No codes of the store's own: the common ones still apply.
  }
  return codes;
}

std::string pdfOfReportFile(const std::string& hostPath, const PrinterControl& codes) {
  std::string whyNot;
  const std::optional<std::string> bytes = readWholeHostFile(hostPath, kMaxReportBytes, &whyNot);
  if (!bytes) throw Error(err::kFileNotFound, hostPath + ": " + whyNot);
  const std::vector<PrintedPage> pages = layOutReport(*bytes, codes);
  if (pages.empty()) throw Error(err::kInputPastEnd, hostPath + ": the report is empty");
  return renderReportPdf(pages, titleOf(hostPath));
}

std::vector<PrintedPage> layOutReport(std::string_view bytes, const PrinterControl& codes) {
  return PrinterModel(codes).run(bytes);
}

std::string renderReportPdf(const std::vector<PrintedPage>& pages, const std::string& title) {
  std::string pdf;
  Surface surface(
      cairo_pdf_surface_create_for_stream(&appendToString, &pdf, kPageWidth, kPageHeight));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "kps-data");
  Cairo cr(cairo_create(surface.get()));
  // Glyphs at their exact columns: positions rounded to whole points would move the
  // narrow columns of a condensed line off their places.
  PangoContext* context = pango_cairo_create_context(cr.get());
  pango_context_set_round_glyph_positions(context, FALSE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  TextLayout layout(pango_layout_new(context));
  g_object_unref(context);
  const double pitchOfFirst = (kPageHeight - 2 * kMargin) / pages.front().length;
  LineFont font = lineFont(pango_layout_get_context(layout.get()), pitchOfFirst);
  int fontLength = pages.front().length;
  pango_layout_set_font_description(layout.get(), font.description.get());
  for (const PrintedPage& page : pages) {
    const int length = std::max(page.length, 1);
    const double pitch = (kPageHeight - 2 * kMargin) / length;
    if (length != fontLength) {
      font = lineFont(pango_layout_get_context(layout.get()), pitch);
      pango_layout_set_font_description(layout.get(), font.description.get());
      fontLength = length;
    }
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    drawPage(cr.get(), layout.get(), page, font, pitch);
    cairo_show_page(cr.get());
  }
  cr.reset();
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw Error(err::kDeviceIo, std::string("cairo: ") +
                                    cairo_status_to_string(cairo_surface_status(surface.get())));
  return pdf;
}

int runPdfCommand(const std::vector<std::string>& args) {
  std::string report;
  std::string out;
  bool night = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--night") {
      night = true;
    } else if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else if (report.empty() && !args[i].starts_with("--")) {
      report = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (night == !report.empty() || (night && !out.empty())) {
    std::cerr << kUsage;
    return 2;
  }
  std::string whyNot;
  std::optional<DataStore> store = openDataStore(whyNot);
  if (night) {
    if (!store) {
      std::cerr << "kps-data pdf: " << whyNot << "\n";
      return 1;
    }
    return pdfOfNight(*store);
  }
  // A single report needs no store; in one, the store's printer codes apply.
  const PrinterControl codes = store ? storePrinterCodes(*store) : PrinterControl{};
  const std::string base = store ? store->directory : hostCurrentDirectory();
  const std::string reportPath = report[0] == '/' ? report : base + "/" + report;
  const std::string outPath =
      out.empty() ? pdfNameBeside(reportPath) : (out[0] == '/' ? out : base + "/" + out);
  if (auto bad = writePdf(reportPath, outPath, codes)) {
    std::cerr << "kps-data pdf: " << *bad << "\n";
    return 1;
  }
  std::cout << "kps-data: " << (out.empty() ? pdfNameBeside(report) : out) << " written\n";
  return 0;
}

}  // namespace kps
