/*
 * Runs the disk report browser KP0BRRPT headless against report files written for each test, and
 * checks the screen, the printer output, the error log and the program started last. The fixture
 * sets up a data directory and a main menu that ends the run, then feeds a scripted string of keys
 * to the program. Function codes 1 and 3 open the picking window, to view or to print, while 2
 * goes straight to the report named in the context's request. A script that runs out inside a
 * window leaves that window on the screen for the checks. Two tests call the list builder
 * directly, without running the program.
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

const std::string kMainMenuName = "KP0000";

// A report of `lines` lines "LINE n" padded to `width` characters, CR LF after each.
std::string reportOf(int lines, size_t width = 60, const std::string& stem = "LINE ") {
  std::string text;
  for (int n = 1; n <= lines; ++n) {
    // With the default width a line takes 60 + 2 = 62 bytes, so four lines (248 bytes) already
    // pass the 200 bytes a report needs to be shown. The tests that view a report depend on this.
    std::string line = stem + std::to_string(n);
    // The resize also cuts, so a stem and number longer than the width would lose their end.
    line.resize(width, '.');
    text += line + "\r\n";
  }
  return text;
}

// Fixture with an empty data directory and a context ready for the browser. Tests write their
// reports first, then call browse() or show(), or queue keys and run the program themselves.
class Browser : public ::testing::Test {
 protected:
  Browser() {
    // The menu's entry is changed in place, so chaining to the main menu ends the run and leaves
    // the browser's last screen to be read.
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, kMainMenuName)) entry.main = &test::endsTheSuite;
    suite.context.DataPath = "DATA\\";
    suite.context.ReturnProgram = "KP0870";
    // Two codes of three characters in one string: the first switches to condensed print, the last
    // goes out after the report. Readable marks make them easy to find in the printed text.
    suite.context.PrinterCodes = "<C><N>";
    std::filesystem::create_directories(suite.path("DATA"));
  }

  void write(const std::string& relative, const std::string& bytes) {
    // Creates the weekday folder too, so a test can write "DATA/FRI/X.R01" without preparing
    // anything.
    std::filesystem::create_directories(std::filesystem::path(suite.path(relative)).parent_path());
    test::writeHostFile(suite.path(relative), bytes);
  }

  test::SuiteRun browse(const std::string& keys, int function = 1) {
    // 1 views a picked report, 2 shows the one named in the request, 3 prints a picked one.
    suite.context.FunctionCode = static_cast<float>(function);
    suite.keys(keys);
    return suite.run("KP0BRRPT");
  }
  test::SuiteRun show(const std::string& name, const std::string& keys = "{Esc}") {
    // The report name starts at the ninth character, as in the request the print engine hands
    // over. The blanks after it must not become part of the name.
    suite.context.ReportRequest = "VIEW    " + name + "  ";
    return browse(keys, 2);
  }

  // The viewer's rows 2-24 as shown, without the frame and trailing spaces.
  static std::vector<std::string> viewed(const test::SuiteRun& run) {
    // Screen row r lands at index r - 2, giving 23 rows, 0 to 22.
    std::vector<std::string> rows;
    for (int r = 2; r <= 24; ++r) {
      std::string row = run.row(r);
      const std::string frame = "\u2551";
      // The frame character is several bytes long in UTF-8, so it is cut by its byte length from
      // either end, and only where it is present.
      if (row.rfind(frame, 0) == 0) row = row.substr(frame.size());
      if (row.size() >= frame.size() &&
          row.compare(row.size() - frame.size(), frame.size(), frame) == 0)
        row.resize(row.size() - frame.size());
      // On a blank row the search gives npos, and npos + 1 is 0, so the whole row is erased and
      // compares equal to "".
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
  static bool endedInMainMenu(const test::SuiteRun& run) {
    // The comparison is exact, including case, and a run that started nothing counts as not ended
    // there.
    return !run.started.empty() && run.started.back() == kMainMenuName;
  }

  test::HeadlessSuite suite;
};

TEST_F(Browser, ListsTheReportsOfTheDataDirectoryAndItsWeekdayFoldersInOrder) {
  // The folders are written in the order FRI, THU, MON but expected as FRI, MON, THU, after the
  // data directory's own report. The template, KPSRUN.R01 and the text file must stay out.
  write("DATA/DAILY.R01", reportOf(5));
  write("DATA/SALES.RPT", "template");
  write("DATA/KPSRUN.R01", "suite file");
  write("DATA/NOTES.TXT", "not a report");
  write("DATA/FRI/SALES.R01", reportOf(5));
  write("DATA/THU/SALES.R01", reportOf(5));
  write("DATA/MON/PTD.R01", reportOf(5));
  const std::vector<std::string> list = diskReportList(suite.hostDisk, "DATA\\");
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
  // 100 of the 105 names in the data directory plus the one in FRI make 101, so reaching the limit
  // in one directory must not stop the folders after it.
  EXPECT_EQ(list.size(), kEmptyEntriesBefore + 101 + kEmptyEntriesAfter);
  EXPECT_EQ(list[kEmptyEntriesBefore + 100], "DATA\\FRI\\LAST.R01");

  // Now 100 + 1 + 6 x 100 = 701 names compete for the list. The empty entries at its end count
  // towards the limit, so names are dropped to keep them.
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
  // Neither Up on the first report nor the plain character 8 may move the bar. Enter opens the
  // report and Esc leaves the viewer.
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
  // The bar stays on row 11: after Down the second report stands there and the first has moved up
  // to row 10.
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
    // The box character is three bytes long, so substr(0, 3) compares exactly one character on the
    // screen.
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
  // The first Enter or Tab ends the typing, the next Enter picks the entry under the bar, and the
  // last Esc leaves the viewer. Lower-case text finds the upper-case names.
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
  suite.keys("?daily{Enter}");
  const test::SuiteRun run = suite.run("KP0BRRPT");
  EXPECT_EQ(run.row(25),
            "     Search active    \u2502   Scroll  \u2191\u2193   \u2502   [Esc] exit   \u2502   "
            "\u25c4\u2518 Paste   \u2502");
}

TEST_F(Browser, AReportShorterThanTwoHundredBytesIsNotShown) {
  const std::string report = reportOf(3, 64);  // 3 x 66 bytes
  write("DATA/SHORT.R01", report.substr(0, 199));
  // 198 + 2 = 200 bytes, just enough to be shown. The last line ends in a CR without an LF and
  // must still appear, as "A".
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
  // 30 lines of 300 characters, each character telling its column's tens and units.
  std::string report;
  for (int n = 1; n <= 30; ++n) {
    std::string line = "L" + std::to_string(n) + ":";
    // Past the label a character is the last digit of its column, so the first characters of a row
    // tell how far the view has moved sideways: "1234567" fits column 11.
    for (int c = static_cast<int>(line.size()) + 1; c <= 300; ++c)
      line += static_cast<char>('0' + c % 10);
    report += line + "\r\n";
  }
  write("DATA/WIDE.R01", report);
  struct Case {
    std::string keys;
    std::string firstRowStart;
  };
  // With 23 rows the last screen of 30 lines starts at 30 - 23 + 1 = 8. With 78 columns inside the
  // frame, End starts at 223 so that column 300 is the last one shown.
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
      {"{End}", "3456789"},  // 300 - 77 = 223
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
  // Column 150 gives the digit 0, hence "012". Tab can end one column further, at 151, because it
  // still adds its ten from 141.
  EXPECT_EQ(viewed(show("DATA\\WIDE.R01", rights + "{Esc}"))[0].substr(0, 3), "012");
}

TEST_F(Browser, TheFrameColoursAreSwappedForTheViewerAndGivenBack) {
  suite.context.WindowFrameFg = 4;
  suite.context.WindowFrameBg = 3;
  write("DATA/DAILY.R01", reportOf(10));
  suite.context.FunctionCode = 1;
  suite.keys("{Enter}");  // the script ends inside the viewer
  const test::SuiteRun inside = suite.run("KP0BRRPT");
  EXPECT_EQ(suite.screen.at(1, 30).attr, attributeOf(3, 4));  // "<Disk Report Browse>"
  EXPECT_EQ(suite.screen.at(25, 32).attr, attributeOf(3, 4));
  // The context must hold its own colours again even though no Esc closed the viewer and the run
  // ended inside it.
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
    // The printer keeps the output of the earlier cases, so only what this run adds is compared.
    const size_t before = suite.printer.printed().size();
    const test::SuiteRun run = browse("{Enter}", 3);
    EXPECT_EQ(run.row(1), "                              PRINT DISK REPORTS");
    // The report goes out byte for byte. The closing code follows it even when condensed print was
    // not switched on.
    EXPECT_EQ(suite.printer.printed().substr(before),
              std::string(c.condensed ? "<C>" : "") + std::string(c.firstWidth, 'A') + "\r\n" +
                  std::string(c.secondWidth, 'B') + "\r\n" + body + "<N>");
    EXPECT_TRUE(endedInMainMenu(run));
  }
}

TEST_F(Browser, AReportOfOneLineCannotBePrintedAndTheLogNamesTheOperation) {
  write("DATA/ONE.R01", "ONLY LINE\r\n");
  // The keys are queued before browse(), which adds an empty script: one Enter picks the report,
  // the other is for the stop at the error.
  suite.keys("{Enter}{Enter}");
  const test::SuiteRun run = browse("", 3);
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
  // Differs from both the fixture's value and the main menu, so a browser that went back to the
  // program named here would fail the check.
  suite.context.ReturnProgram = "kp0rque";
  const test::SuiteRun run = show("DATA\\DAILY.R01");
  EXPECT_TRUE(endedInMainMenu(run));
  EXPECT_NE(run.row(25).find("\u25c4-WAIT-\u25ba"), std::string::npos);
}

}  // namespace
}  // namespace kps
