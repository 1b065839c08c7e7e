/*
 * Runs the program KP0BRRPT headlessly, with scripted keys against files written into a scratch
 * DATA directory, and checks what it lists, shows, prints and logs. A test writes its report files
 * first, then starts a run through the fixture, which sets the function code and the keys and
 * returns the finished run. The checks then read that run's screen rows, its context and the
 * programs it started. Two report functions, the directory listing and the line finder, are also
 * called directly, without the screen. Runs within one test share the same disk, printer and
 * context, so later cases see what earlier ones left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "platform/error.h"
#include "reports/disk_reports.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

// Serves both to find the program entry the fixture replaces and to check the last program
// started, so the two cannot drift apart.
const std::string kMainMenuName = "KP0000";

// A report of `lines` lines "LINE n" padded to `width` characters, CR LF after each.
std::string reportOf(int lines, size_t width = 60, const std::string& stem = "LINE ") {
  // With the default width a line takes 62 bytes, so 5 lines make 310. That matters because the
  // viewer refuses reports under 200 bytes. A stem and number longer than `width` would be cut by
  // the resize.
  std::string text;
  for (int n = 1; n <= lines; ++n) {
    std::string line = stem + std::to_string(n);
    line.resize(width, '.');
    text += line + "\r\n";
  }
  return text;
}

// Googletest builds a new Browser for each TEST_F, so files and settings do not pass from test to
// test through `suite`. They do persist between the browse() and show() calls of one test, and
// that is why tables of cases can reuse files written once.
class Browser : public ::testing::Test {
 protected:
  Browser() {
    // The main menu's entry point is swapped for one that ends the suite, so a run stops when the
    // browser hands over to it. The name still lands in `started`, where endedInMainMenu() looks
    // for it.
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, kMainMenuName)) entry.main = &test::endsTheSuite;
    suite.context.DataPath = "DATA\\";
    suite.context.ReturnProgram = "KP0870";
    // The printing test expects the first three characters before a condensed report and the last
    // three after every report it prints.
    suite.context.PrinterCodes = "<C><N>";
    std::filesystem::create_directories(suite.path("DATA"));
  }

  // Makes the missing folders first, so a test can write straight into a weekday folder such as
  // DATA/FRI. Paths here use "/", while the programs under test are given "\\".
  void write(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(suite.path(relative)).parent_path());
    test::writeHostFile(suite.path(relative), bytes);
  }

  // Function 1 picks a report and views it, 2 views the report named in ReportRequest, and 3 picks
  // one and prints it. The code and keys must be in place before run(), which returns only when
  // the suite has ended.
  test::SuiteRun browse(const std::string& keys, int function = 1) {
    suite.context.FunctionCode = static_cast<float>(function);
    suite.keys(keys);
    return suite.run("KP0BRRPT");
  }
  // Skips the picking window: the request is "VIEW" padded to eight characters, then the name. No
  // {Enter} is needed, and the default {Esc} just leaves the viewer.
  test::SuiteRun show(const std::string& name, const std::string& keys = "{Esc}") {
    suite.context.ReportRequest = "VIEW    " + name + "  ";
    return browse(keys, 2);
  }

  // The viewer's rows 2-24 as shown, without the frame and trailing spaces.
  static std::vector<std::string> viewed(const test::SuiteRun& run) {
    // Index 0 is screen row 2 and index 22 is row 24, so a full screen holds 23 report lines. Most
    // expected line numbers below follow from that 23.
    std::vector<std::string> rows;
    for (int r = 2; r <= 24; ++r) {
      std::string row = run.row(r);
      const std::string frame = "\u2551";
      if (row.rfind(frame, 0) == 0) row = row.substr(frame.size());
      // The frame character takes three bytes in UTF-8, so it is compared and removed by its byte
      // length, not as one character.
      if (row.size() >= frame.size() &&
          row.compare(row.size() - frame.size(), frame.size(), frame) == 0)
        row.resize(row.size() - frame.size());
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
      // erased and "" is returned.
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
  // Looks only at the last program started, so programs started earlier in the run do not matter.
  // An empty list counts as not ended there.
  static bool endedInMainMenu(const test::SuiteRun& run) {
    return !run.started.empty() && run.started.back() == kMainMenuName;
  }

  test::HeadlessSuite suite;
};

// The template, the KPSRUN file and the .TXT file must be left out. The folders are written as
// FRI, THU, MON but expected as FRI, MON, THU, so the order cannot come from the order of writing.
TEST_F(Browser, ListsTheReportsOfTheDataDirectoryAndItsWeekdayFoldersInOrder) {
  write("DATA/DAILY.R01", reportOf(5));
  write("DATA/SALES.RPT", "template");
  write("DATA/KPSRUN.R01", "suite file");
  write("DATA/NOTES.TXT", "not a report");
  write("DATA/FRI/SALES.R01", reportOf(5));
  write("DATA/THU/SALES.R01", reportOf(5));
  write("DATA/MON/PTD.R01", reportOf(5));
  const std::vector<std::string> list = diskReportList(suite.hostDisk, "DATA\\");
  // The list is padded with empty entries at both ends; the reports sit between them, so the first
  // report has index kEmptyEntriesBefore.
  std::vector<std::string> expected(kEmptyEntriesBefore);
  for (const char* name :
       {"DATA\\DAILY.R01", "DATA\\FRI\\SALES.R01", "DATA\\MON\\PTD.R01", "DATA\\THU\\SALES.R01"})
    expected.push_back(name);
  expected.resize(expected.size() + kEmptyEntriesAfter);
  EXPECT_EQ(list, expected);
}

TEST_F(Browser, TakesAtMostAHundredNamesADirectoryAndFourHundredEntries) {
  for (int n = 0; n < 105; ++n) write("DATA/D" + std::to_string(n) + ".R01", "x");
  write("DATA/FRI/LAST.R01", "x");
  std::vector<std::string> list = diskReportList(suite.hostDisk, "DATA\\");
  // Of the 105 files in DATA 100 are taken, and the single one in FRI makes 101. That one
  // therefore stands at offset 100, right after the full directory.
  EXPECT_EQ(list.size(), kEmptyEntriesBefore + 101 + kEmptyEntriesAfter);
  EXPECT_EQ(list[kEmptyEntriesBefore + 100], "DATA\\FRI\\LAST.R01");

  // Six more folders of 100 bring the candidates to 701, more than the list can hold. The limit
  // kReportListEntries counts the empty entries too, so the last report stands just before the
  // trailing ones.
  for (const char* folder : {"SAT", "SUN", "MON", "TUE", "WED", "THU"})
    for (int n = 0; n < 100; ++n)
      write("DATA/" + std::string(folder) + "/R" + std::to_string(n) + ".R01", "x");
  list = diskReportList(suite.hostDisk, "DATA\\");
  EXPECT_EQ(list.size(), kReportListEntries);
  EXPECT_EQ(list[kReportListEntries - kEmptyEntriesAfter - 1].empty(), false);
  EXPECT_TRUE(std::all_of(list.end() - kEmptyEntriesAfter, list.end(),
                          [](const std::string& entry) { return entry.empty(); }));
}

TEST_F(Browser, StartsWithTheFirstReportUnderTheBarAndUpDoesNothingThere) {
  write("DATA/FIRST.R01", reportOf(5, 60, "FIRST "));
  write("DATA/FRI/SECOND.R01", reportOf(5, 60, "SECOND "));
  // Neither Up nor 8 may move the bar off the first report. Enter then opens it and Esc leaves the
  // viewer; had the bar moved, the first row would not read "FIRST 1".
  const test::SuiteRun run = browse("{Up}8{Enter}{Esc}");
  EXPECT_EQ(viewed(run)[0], "FIRST 1" + std::string(53, '.'));
  EXPECT_TRUE(endedInMainMenu(run));
}

TEST_F(Browser, ThePickingWindowShowsTheKeyLineAndMovesTheListUnderTheBar) {
  write("DATA/FIRST.R01", reportOf(5));
  write("DATA/FRI/SECOND.R01", reportOf(5, 60, "SECOND "));
  suite.context.FunctionCode = 1;
  suite.keys("{Down}");  // the script ends in the picking window
  const test::SuiteRun run = suite.run("KP0BRRPT");
  EXPECT_EQ(run.row(1), "                              BROWSE DISK REPORTS");
  // The bar stays on its row and the list moves: after one Down the second report is on row 11 and
  // the first has gone up to row 10.
  EXPECT_NE(run.row(11).find("DATA\\FRI\\SECOND.R01"), std::string::npos);
  EXPECT_NE(run.row(10).find("DATA\\FIRST.R01"), std::string::npos);
  EXPECT_EQ(run.row(25),
            "Browse  \u2502 ESC-end search \u2502 \u25c4\u2518-Paste \u2502 PgDn \u2502 PgUp "
            "\u2502 \u2191\u2193 scroll \u2502 ?-search \u2502");
}

TEST_F(Browser, PickingAnEmptyEntryOrNothingEndsWithoutShowingAReport) {
  for (const char* keys : {"{Enter}", "{Esc}", "{F1}"}) {
    SCOPED_TRACE(keys);
    const test::SuiteRun run = browse(keys);  // no reports: the bar is on an empty entry
    EXPECT_TRUE(endedInMainMenu(run));
    EXPECT_FALSE(run.shows("<Disk Report Browse>"));
    // Three bytes are compared because the bar character is three bytes long in UTF-8.
    EXPECT_EQ(run.row(25).substr(0, 3), "\u2502");
    EXPECT_NE(run.row(25).find("\u25c4-WAIT-\u25ba"), std::string::npos);
  }
}

TEST_F(Browser, SearchMovesTheListToTheNextEntryHoldingTheText) {
  write("DATA/DAILY.R01", reportOf(5, 60, "DAILY "));
  write("DATA/FRI/SALES.R01", reportOf(5, 60, "FRIDAY "));
  write("DATA/MON/SALES.R01", reportOf(5, 60, "MONDAY "));
  write("DATA/TUE/SALES.R01", reportOf(5, 60, "TUESDAY "));
  struct Case {
    std::string keys;
    std::string firstLine;
  };
  // In a typical case the first Enter ends the typing, the second picks the entry under the bar,
  // and Esc leaves the viewer. Lower-case typing finds the upper-case names. While the search is
  // active, Down and Up go between matches instead of neighbouring entries.
  const std::vector<Case> cases = {
      {"?mon{Enter}{Enter}{Esc}", "MONDAY 1"},
      {"?sales{Tab}{Enter}{Esc}", "FRIDAY 1"},          // the first holding it
      {"?sales{Enter}{Down}{Enter}{Esc}", "MONDAY 1"},  // Down seeks the next one
      {"?sales{Enter}{Down}{Up}{Enter}{Esc}", "FRIDAY 1"},
      {"?tue.r01{Enter}{Enter}{Esc}", "TUESDAY 1"},  // the text up to its first "."
      {"?x{Bksp}mon{Enter}{Enter}{Esc}", "MONDAY 1"},
      {"?mon{Esc}{Enter}{Esc}", "DAILY 1"},          // Esc gives the typing up
      {"?mon{Enter}{Esc}{Enter}{Esc}", "MONDAY 1"},  // back to picking where it stands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const test::SuiteRun run = browse(c.keys);
    EXPECT_EQ(viewed(run)[0].substr(0, c.firstLine.size()), c.firstLine);
  }
}

TEST_F(Browser, TheSearchKeyLine) {
  write("DATA/DAILY.R01", reportOf(5));
  suite.context.FunctionCode = 1;
  // The keys run out while the search is still active, so row 25 holds the search key line and not
  // the picking one.
  suite.keys("?daily{Enter}");
  const test::SuiteRun run = suite.run("KP0BRRPT");
  EXPECT_EQ(run.row(25),
            "     Search active    \u2502   Scroll  \u2191\u2193   \u2502   [Esc] exit   \u2502   "
            "\u25c4\u2518 Paste   \u2502");
}

TEST_F(Browser, AReportShorterThanTwoHundredBytesIsNotShown) {
  // At 198 bytes the short file falls below the limit. Adding "A\r" makes the other exactly 200
  // bytes, which is enough to be shown, and gives it a fourth line.
  const std::string report = reportOf(3, 64);  // 3 x 66 bytes
  write("DATA/SHORT.R01", report.substr(0, 199));
  write("DATA/LONG.R01", report + "A\r");
  const test::SuiteRun shortRun = show("DATA\\SHORT.R01", "");  // no key is read
  EXPECT_TRUE(shortRun.shows("<Disk Report Browse>"));
  EXPECT_EQ(viewed(shortRun)[0], "");
  EXPECT_TRUE(endedInMainMenu(shortRun));
  const test::SuiteRun longRun = show("DATA\\LONG.R01");
  EXPECT_EQ(viewed(longRun)[0], "LINE 1" + std::string(58, '.'));
  EXPECT_EQ(viewed(longRun)[3], "A");
}

TEST_F(Browser, TextAfterTheEndOfFileCharacterIsNeverShown) {
  write("DATA/EOF.R01", reportOf(4) + "\x1a" + reportOf(10, 60, "HIDDEN "));
  const test::SuiteRun run = show("DATA\\EOF.R01", "{Down}{Down}{PgDn}{Esc}");
  const std::vector<std::string> rows = viewed(run);
  EXPECT_EQ(rows[3], "LINE 4" + std::string(54, '.'));
  EXPECT_EQ(rows[4], "");
  EXPECT_FALSE(run.shows("HIDDEN"));
}

TEST_F(Browser, TheViewerScrollsWithinTheReport) {
  // 30 lines of 200 characters, each character telling its column's units.
  std::string report;
  for (int n = 1; n <= 30; ++n) {
    std::string line = "L" + std::to_string(n) + ":";
    // Digits start at the column after the prefix: "L1:" fills columns 1 to 3, so column 4 shows
    // 4. The first character of a row thus tells the units of the column the view starts at.
    for (int c = static_cast<int>(line.size()) + 1; c <= 200; ++c)
      line += static_cast<char>('0' + c % 10);
    report += line + "\r\n";
  }
  write("DATA/WIDE.R01", report);
  struct Case {
    std::string keys;
    std::string firstRowStart;
  };
  const std::vector<Case> cases = {
      {"", "L1:4567"},
      {"{Down}{Down}", "L3:4567"},
      {"{Up}", "L1:4567"},
      {"{PgDn}", "L8:4567"},  // 30 lines: the last screen starts at line 8
      {"{PgDn}{Down}", "L8:4567"},
      {"{PgDn}{PgUp}", "L1:4567"},
      {"{Right}{Right}", ":456789"},  // column 3
      {"{Right}{Left}{Left}", "L1:4567"},
      {"{Tab}", "1234567"},                   // column 11
      {std::string(15 * 5, ' '), "L1:4567"},  // other keys are ignored
      {"{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}",
       "1234567"},           // 141 + 10 = 151, no further
      {"{End}", "3456789"},  // 200 - 77 = 123
      {"{End}{Home}", "L1:4567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const test::SuiteRun run = show("DATA\\WIDE.R01", c.keys + "{Esc}");
    EXPECT_EQ(viewed(run)[0].substr(0, c.firstRowStart.size()), c.firstRowStart);
  }
  // Right stops at column 150.
  std::string rights;
  for (int i = 0; i < 160; ++i) rights += "{Right}";
  // Column 150 shows 0, so "012" means the view begins there. Without the stop, 160 moves would
  // reach column 161 and show "123".
  EXPECT_EQ(viewed(show("DATA\\WIDE.R01", rights + "{Esc}"))[0].substr(0, 3), "012");
}

// A line of `width` characters telling their columns' units, but for its last, "Z".
std::string columnsLine(size_t width) {
  std::string line;
  for (size_t c = 1; c < width; ++c) line += static_cast<char>('0' + c % 10);
  return line + "Z";
}

TEST_F(Browser, TheViewerShowsSeventyEightCharactersAndEndShowsTheLastOneInTheLastColumn) {
  struct Case {
    size_t width;
    std::string keys;
    std::string firstRow;  // the whole interior row, trailing spaces aside
  };
  const std::vector<Case> cases = {
      {78, "", columnsLine(78)},                    // the 78th character in the last column
      {77, "", columnsLine(77)},                    // and a space after a shorter line
      {100, "{End}", columnsLine(100).substr(22)},  // column 100 - 77 = 23
      {100, "{End}{Right}", columnsLine(100).substr(23)},
      {60, "{End}", columnsLine(60)},                    // at least column 1
      {227, "{End}", columnsLine(227).substr(149)},      // column 150, as far as Right goes
      {300, "{End}", columnsLine(300).substr(149, 78)},  // End stops there too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + c.keys);
    std::string report;
    // Five equal lines lift even the 60-character case over the 200-byte limit, at 5 x 62 = 310
    // bytes.
    for (int n = 0; n < 5; ++n) report += columnsLine(c.width) + "\r\n";
    write("DATA/COLUMNS.R01", report);
    EXPECT_EQ(viewed(show("DATA\\COLUMNS.R01", c.keys + "{Esc}"))[0], c.firstRow);
  }
}

TEST_F(Browser, LinesEndedByACarriageReturnAloneAreLinesToo) {
  std::string report;
  for (int n = 1; n <= 40; ++n) report += "LINE " + std::to_string(n) + "\r";
  write("DATA/CR.R01", report);
  struct Case {
    std::string keys;
    std::string first;
    std::string last;
  };
  const std::vector<Case> cases = {
      {"", "LINE 1", "LINE 23"},
      {"{Down}", "LINE 2", "LINE 24"},
      {"{PgDn}", "LINE 18", "LINE 40"},  // the last screen
      {"{PgDn}{Down}", "LINE 18", "LINE 40"},
      {"{PgDn}{Up}", "LINE 17", "LINE 39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::vector<std::string> rows = viewed(show("DATA\\CR.R01", c.keys + "{Esc}"));
    EXPECT_EQ(rows[0], c.first);
    EXPECT_EQ(rows[22], c.last);
  }
}

TEST_F(Browser, AFileWithoutALineEndIsOneLineShownFromItsStart) {
  const std::string line = columnsLine(5000);
  write("DATA/ONE.R01", line);
  struct Case {
    std::string keys;
    std::string first;
  };
  // Tab adds ten columns even from column 150, giving 160 and so offset 159 here. In the scrolling
  // test it does nothing from column 151.
  const std::vector<Case> cases = {
      {"", line.substr(0, 78)},
      {"{Down}{PgDn}", line.substr(0, 78)},  // nothing below it
      {"{End}", line.substr(149, 78)},
      {"{End}{Tab}", line.substr(159, 78)},
      {"{End}{Home}", line.substr(0, 78)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::vector<std::string> rows = viewed(show("DATA\\ONE.R01", c.keys + "{Esc}"));
    EXPECT_EQ(rows[0], c.first);
    EXPECT_EQ(rows[1], "");
  }
}

TEST_F(Browser, AVeryLongLineIsShownFromItsStartAndTheLinesAfterItFollow) {
  const std::string longLine = columnsLine(300 * 1024);
  write("DATA/LONG.R01", "SHORT\r\n" + longLine + "\r\n" + reportOf(30));
  struct Case {
    std::string keys;
    std::vector<std::string> firstRows;
  };
  const std::vector<Case> cases = {
      {"", {"SHORT", longLine.substr(0, 78), "LINE 1" + std::string(54, '.')}},
      {"{Down}", {longLine.substr(0, 78), "LINE 1" + std::string(54, '.')}},
      {"{Down}{Down}{Down}{Up}", {"LINE 1" + std::string(54, '.')}},
      {"{PgDn}{PgUp}", {"SHORT", longLine.substr(0, 78)}},
      {"{End}", {"", longLine.substr(149, 78), ""}},        // column 150: the long line decides
      {"{PgDn}{PgDn}", {"LINE 8" + std::string(54, '.')}},  // 32 lines: the last screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::vector<std::string> rows = viewed(show("DATA\\LONG.R01", c.keys + "{Esc}"));
    for (size_t k = 0; k < c.firstRows.size(); ++k) EXPECT_EQ(rows[k], c.firstRows[k]) << k;
  }
}

// The lines of a text as a plain reading of it gives them: up to the first end-of-file
// character, ended by CR LF, LF or CR.
std::vector<std::string> linesOf(const std::string& bytes) {
  const std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    // When no line end is left, `end` becomes the text's size. Comparing at that position is
    // allowed and finds nothing, so `at` moves past the size and the loop stops.
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

TEST_F(Browser, EveryLineIsFoundAgainWhateverItsEndAndLengthAndWhereTheFileIsRead) {
  // Lines ended every way, some long, an empty one, "\r\r\n" (a line and an empty one),
  // and a CR LF across every power of two from 4 KiB to 2 MiB, where reads of the file
  // may part.
  std::string text;
  const char* const ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\n"};
  size_t boundary = 4096;
  for (int n = 0; text.size() < 3 * 1024 * 1024; ++n) {
    std::string line = "L" + std::to_string(n);
    if (n % 97 == 0) line += std::string(70 * 1024 + static_cast<size_t>(n), 'x');
    // A line that would reach the boundary is cut or padded to end one byte before it. For 4096
    // the first line becomes 4095 characters, putting CR at offset 4095 and LF at 4096, on either
    // side of the boundary.
    if (text.size() + line.size() + 1 >= boundary) {
      line.resize(boundary - 1 - text.size(), '-');
      text += line + "\r\n";
      boundary *= 2;
      continue;
    }
    text += line + ends[n % 5];
  }
  write("DATA/MIXED.R01", text + "\x1a" + "HIDDEN\r\n");
  const std::vector<std::string> expected = linesOf(text);
  ReportText report(suite.hostDisk, "DATA\\MIXED.R01");
  // Found in order, then again backwards and by jumps, from the kept starts.
  std::vector<uint64_t> starts;
  // Line numbers start at 1 while `starts` is indexed from 0, so line n is at starts[n - 1].
  // Asking for one line past the last must give no value.
  for (uint64_t n = 1; n <= expected.size(); ++n) starts.push_back(*report.lineOffset(n));
  EXPECT_FALSE(report.lineOffset(expected.size() + 1));
  // Steps back by 1 to 7 lines, depending on n, so lookups go backwards at uneven distances
  // instead of following the order of the first pass.
  for (uint64_t n = expected.size(); n >= 1; n -= (n % 7) + 1) {
    SCOPED_TRACE(n);
    ASSERT_EQ(report.lineOffset(n), starts[n - 1]);
    const std::optional<ReportText::Line> line = report.lineAt(starts[n - 1]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, expected[n - 1]);
    // `next` is the offset just after the line's end characters. For the last line that is
    // text.size(), where the end-of-file character stands.
    EXPECT_EQ(line->next, n < expected.size() ? starts[n] : text.size()) << "next";
    const std::optional<ReportText::Line> start = report.lineStart(n, 100);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->text, expected[n - 1].substr(0, 100));
    // The length is counted only to one past the limit: a 40-character line gives 40, and a line
    // of 70 KiB gives 101, which tells that it was cut.
    EXPECT_EQ(start->length, std::min<uint64_t>(expected[n - 1].size(), 101));
    // `n` is unsigned, so a step such as 3 - 4 would wrap to a huge number and pass the n >= 1
    // test. From 8 up, the largest step of 7 still leaves at least 1.
    if (n <= 7) break;
  }
}

TEST_F(Browser, TheFrameColoursAreSwappedForTheViewerAndGivenBack) {
  suite.context.WindowFrameFg = 4;
  suite.context.WindowFrameBg = 3;
  write("DATA/DAILY.R01", reportOf(10));
  suite.context.FunctionCode = 1;
  suite.keys("{Enter}");  // the script ends inside the viewer
  const test::SuiteRun inside = suite.run("KP0BRRPT");
  // The screen still shows the viewer, drawn with foreground 3 and background 4, while the context
  // already holds 4 and 3 again. The colours are thus given back even when the run ends inside the
  // viewer.
  EXPECT_EQ(suite.screen.at(1, 30).attr, attributeOf(3, 4));  // "<Disk Report Browse>"
  EXPECT_EQ(suite.screen.at(25, 32).attr, attributeOf(3, 4));
  EXPECT_EQ(inside.context.WindowFrameFg, 4);
  EXPECT_EQ(inside.context.WindowFrameBg, 3);

  const test::SuiteRun done = browse("{Enter}{Esc}");
  EXPECT_EQ(done.context.WindowFrameFg, 4);
  EXPECT_EQ(done.context.WindowFrameBg, 3);
  EXPECT_TRUE(endedInMainMenu(done));
}

TEST_F(Browser, PrintingSwitchesToCondensedPrintForAWideHeading) {
  struct Case {
    std::string name;
    size_t firstWidth;
    size_t secondWidth;
    bool condensed;
  };
  // The limit is 80 characters, and either of the first two lines can pass it. The body lines are
  // 40 wide, so they have no part in the choice.
  const std::vector<Case> cases = {
      {"both lines of 80", 80, 80, false},
      {"a first line of 81", 81, 80, true},
      {"a second line of 81", 80, 81, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = reportOf(3, 40, "BODY ");
    write("DATA/WIDE.R01", std::string(c.firstWidth, 'A') + "\r\n" +
                               std::string(c.secondWidth, 'B') + "\r\n" + body);
    // The printer keeps the output of all runs in this test, so only what was added after this
    // point belongs to the current case.
    const size_t before = suite.printer.printed().size();
    const test::SuiteRun run = browse("{Enter}", 3);
    EXPECT_EQ(run.row(1), "                              PRINT DISK REPORTS");
    EXPECT_EQ(suite.printer.printed().substr(before),
              std::string(c.condensed ? "<C>" : "") + std::string(c.firstWidth, 'A') + "\r\n" +
                  std::string(c.secondWidth, 'B') + "\r\n" + body + "<N>");
    EXPECT_TRUE(endedInMainMenu(run));
  }
}

TEST_F(Browser, AReportOfOneLineCannotBePrintedAndTheLogNamesTheOperation) {
  write("DATA/ONE.R01", "ONLY LINE\r\n");
  suite.keys("{Enter}{Enter}");
  const test::SuiteRun run = browse("", 3);
  // The run must still reach the main menu after the failure, and the log must hold both the
  // program's name and the operation it was doing.
  EXPECT_TRUE(endedInMainMenu(run));
  const std::string log = test::readHostFile(suite.path("KPDELOG"));
  EXPECT_NE(log.find("KP0BRRPT"), std::string::npos);
  EXPECT_NE(log.find("getting directory"), std::string::npos);
}

TEST_F(Browser, AReportLargerThanItsPagesIsReadAsItIsShown) {
  write("DATA/BIG.R01", reportOf(20000));
  std::string keys;
  for (int i = 0; i < 500; ++i) keys += "{PgDn}";
  const test::SuiteRun run = show("DATA\\BIG.R01", keys + "{Up}{Esc}");
  const std::vector<std::string> rows = viewed(run);
  EXPECT_EQ(rows[0].substr(0, 11), "LINE 11500.");  // 1 + 500 x 23 moves, then one up
  EXPECT_EQ(rows[22].substr(0, 11), "LINE 11522.");
}

TEST_F(Browser, EndsInTheMainMenuWhateverReturnProgramHolds) {
  write("DATA/DAILY.R01", reportOf(10));
  // Differs from the fixture's value in both name and letter case; the run must still go to KP0000
  // and not to the program named here.
  suite.context.ReturnProgram = "kp0rque";
  const test::SuiteRun run = show("DATA\\DAILY.R01");
  EXPECT_TRUE(endedInMainMenu(run));
  EXPECT_NE(run.row(25).find("\u25c4-WAIT-\u25ba"), std::string::npos);
}

}  // namespace
}  // namespace kps
