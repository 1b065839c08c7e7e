#include "dataout/report_pdf.h"

#include <gtest/gtest.h>

namespace kps {
namespace {

using namespace std::string_literals;

// Each page as its lines' texts, a condensed line marked with a leading "~".
std::vector<std::vector<std::string>> pagesOf(std::string_view bytes,
                                              const PrinterControl& codes = {}) {
  std::vector<std::vector<std::string>> result;
  for (const PrintedPage& page : layOutReport(bytes, codes)) {
    result.emplace_back();
    for (const PrintedLine& line : page.lines)
      result.back().push_back((line.condensed ? "~" : "") + line.text);
  }
  return result;
}

using Pages = std::vector<std::vector<std::string>>;

TEST(ReportLayout, PagesEndAtFormFeedsAndAtThePageLength) {
  std::string sixtySeven;
  for (int i = 1; i <= 67; ++i) sixtySeven += "L" + std::to_string(i) + "\r\n";
  const Pages long_ = pagesOf(sixtySeven);
  ASSERT_EQ(long_.size(), 2u);
  EXPECT_EQ(long_[0].size(), 66u);
  EXPECT_EQ(long_[1], std::vector<std::string>{"L67"});

  struct Case {
    std::string bytes;
    Pages pages;
  };
  const Case cases[] = {
      // The print engine's form feed line: its line end feeds the next page's first line.
      {"A\r\nB\r\n\f\r\nC\r\n", {{"A", "B"}, {"", "C"}}},
      // Paper fed after the last form feed prints no page.
      {"A\r\n\f\r\n", {{"A"}}},
      {"A\r\n\f\r\n\f\r\n\f", {{"A"}}},
      // A form feed inside a line ends it there; a lone LF ends a line too.
      {"A\fB\nC", {{"A"}, {"B", "C"}}},
      // Nothing after an end-of-file character; other control bytes are not printed.
      {"A\x01\x07 B\r\n\x1a"
       "C\r\n",
       {{"A B"}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(pagesOf(c.bytes), c.pages) << c.bytes;
}

TEST(ReportLayout, PrinterCodesSwitchCondensedPrintAndAreNeverPrinted) {
  struct Case {
    std::string bytes;
    PrinterControl codes;
    Pages pages;
  };
  const PrinterControl none;
  const PrinterControl store{"\x1b@\x0f", "\x12\x1b@"};  // the demo store's KPD111
  const Case cases[] = {
      {"\x1b@\x0fHEAD\r\n\x12\x1b@BODY\r\n", store, {{"~HEAD", "BODY"}}},
      {"\x0fHEAD\r\n\x12"
       "BODY\r\n",
       none,
       {{"~HEAD", "BODY"}}},
      {"\x1b\x0fHEAD\r\n\x1b@BODY\r\n", none, {{"~HEAD", "BODY"}}},
      {"\x1b!\x04HEAD\r\n\x1b!\x00"
       "BODY\r\n"s,
       none,
       {{"~HEAD", "BODY"}}},
      // A store's code of its own, which no common printer knows.
      {"#CHEAD\r\n#NBODY\r\n", {"#C", "#N"}, {{"~HEAD", "BODY"}}},
      // The parameters of codes that do not show are no text either (ESC 3 n: line
      // spacing, ESC $ n1 n2: a position).
      {"\x1b"
       "3$A\x1b$AB"
       "B\r\n",
       none,
       {{"AB"}}},
      // ESC C n: n lines to the page from the next page on.
      {"\x1b"
       "C\x02"
       "A\r\nB\r\nC\r\n",
       none,
       {{"A", "B"}, {"C"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(pagesOf(c.bytes, c.codes), c.pages) << c.bytes;
}

TEST(ReportLayout, AReportWithoutCodesIsCondensedWholeWhenALineIsWiderThanEighty) {
  const std::string wide(131, '-');
  EXPECT_EQ(pagesOf("NARROW\r\n" + wide + "\r\n"), (Pages{{"~NARROW", "~" + wide}}));
  const std::string eighty(80, '=');
  EXPECT_EQ(pagesOf("NARROW\r\n" + eighty + "\r\n"), (Pages{{"NARROW", eighty}}));
}

TEST(ReportLayout, BoxCharactersOfCodePage437AreKept) {
  EXPECT_EQ(pagesOf("\xc9\xcd\xbb\r\n\xba \xba\r\n"), (Pages{{"\xc9\xcd\xbb", "\xba \xba"}}));
}

TEST(ReportPdf, APageOfThePdfForEachPage) {
  const std::string pdf = renderReportPdf(layOutReport("A\r\n\f\r\nB\r\n\f\r\nC\r\n", {}), "T");
  ASSERT_TRUE(pdf.starts_with("%PDF-"));
  EXPECT_NE(pdf.find("/Count 3"), std::string::npos);
}

}  // namespace
}  // namespace kps
