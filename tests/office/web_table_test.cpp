// The web view's tables: what a page shows is escaped, and its CSV holds the same cells.

#include <gtest/gtest.h>

#include "office/web_store.h"
#include "office/web_table.h"

namespace kps {
namespace {

TEST(OfficeWebTable, EscapesWhatItShows) {
  EXPECT_EQ(htmlEscape(R"(<script>alert("1")</script> & 'x')"),
            "&lt;script&gt;alert(&quot;1&quot;)&lt;/script&gt; &amp; &#39;x&#39;");
  WebTable table;
  table.columns = {{"<b>", false, ""}, {"Amount", true, "amount"}};
  table.addRow({"<img src=x onerror=alert(1)>", "1.00"});
  // The address goes into an attribute, so its ampersand and quotes must come out as entities; a
  // bare quote would end the href early.
  table.link(0, "/store/1?a=1&b=\"2\"");
  const std::string html = htmlOf(table, "/?", {});
  // Looks for the opening of the tag only, so the cell's text may still appear in its escaped
  // form.
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("href=\"/store/1?a=1&amp;b=&quot;2&quot;\""), std::string::npos);
  EXPECT_NE(html.find("href=\"/?sort=amount\""), std::string::npos);
}

TEST(OfficeWebTable, CsvQuotesOnlyWhatNeedsIt) {
  WebTable table;
  table.columns = {{"Name", false, ""}, {"Amount", true, ""}};
  table.addRow({"O'Brien \"Grill\", Main", "-3.50"});
  table.addRow({"two\nlines", ""});
  table.addRow({"ÄÖÜ café", "1234.00"});
  // A spreadsheet would run a cell starting with = or @ as a formula, so such text gets an
  // apostrophe in front. Signed numbers such as -1.00 and +1 stay as they are, or they would no
  // longer add up.
  table.addRow({"=HYPERLINK(\"http://x\")", "-1.00"});
  table.addRow({"@SUM(A1)", "+1"});
  EXPECT_EQ(csvOf(table),
            "Name,Amount\r\n\"O'Brien \"\"Grill\"\", Main\",-3.50\r\n\"two\nlines\",\r\n"
            "ÄÖÜ café,1234.00\r\n\"'=HYPERLINK(\"\"http://x\"\")\",-1.00\r\n'@SUM(A1),+1\r\n");
}

TEST(OfficeWebTable, AmountsAndPercentages) {
  // A missing value gives empty text, not zero. -0.001 rounds to zero and must lose its sign.
  // 2.125 is exact in binary, a true tie, and goes up to 2.13, where rounding to even would give
  // 2.12.
  const struct {
    std::optional<double> value;
    const char* money;
    const char* percent;
  } cases[] = {
      {std::nullopt, "", ""},     {0.0, "0.00", "0.0"},
      {-0.001, "0.00", "0.0"},    {2.125, "2.13", "2.1"},
      {-25.5, "-25.50", "-25.5"}, {1e12, "1000000000000.00", "1000000000000.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(moneyText(c.value), c.money);
    EXPECT_EQ(percentText(c.value), c.percent);
  }
}

TEST(OfficeWebTable, DatesOfTheQuery) {
  // 2028 is a leap year, and the outer two dates are the first and last accepted: 1899-12-31 is
  // refused below. Digits must be padded and nothing may follow the day.
  for (const char* good : {"2026-12-21", "2028-02-29", "1900-01-01", "2099-12-31"})
    EXPECT_TRUE(isIsoDate(good)) << good;
  for (const char* bad : {"", "2026-12-32", "2026-02-30", "2026-13-01", "12-21-2026", "2026-1-21",
                          "2026-12-21x", "1899-12-31", "2026-12-2'", "-026-12-21"})
    EXPECT_FALSE(isIsoDate(bad)) << bad;
}

TEST(OfficeWebTable, ChartOfThirteenPeriods) {
  std::vector<PeriodSales> periods;
  // Period 13 has no second figure, yet it must still get its group and its label.
  for (int p = 1; p <= 13; ++p)
    periods.push_back({2026, p, p * 1000.0, p == 13 ? std::nullopt : std::optional(p * 900.0)});
  const std::string svg = periodChartSvg(periods);
  size_t groups = 0;
  for (size_t at = svg.find("<g class=\"period\""); at != std::string::npos;
       at = svg.find("<g class=\"period\"", at + 1))
    ++groups;
  EXPECT_EQ(groups, 13u);
  EXPECT_NE(svg.find(">15,000</text>"), std::string::npos);  // the axis up to 13,000 and a step
  EXPECT_NE(svg.find(">Net sales</text>"), std::string::npos);
  EXPECT_NE(svg.find(">P13</text>"), std::string::npos);
}

}  // namespace
}  // namespace kps
