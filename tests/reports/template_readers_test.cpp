/*
 * Checks two readers that turn a list of text lines into a structure: report templates, whose
 * lines are told apart by their first letter, and preprocessed templates, whose lines are told
 * apart by their position in the list. For each, a helper builds valid input, one test reads it
 * back member by member, and others damage one thing at a time. The first reader marks its result
 * in error and keeps the line number; the second throws an error that carries file, line and
 * number. The sample preprocessed template and the line constants after it depend on each other
 * and must change together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "reports/preprocessed_template.h"
#include "reports/report_template.h"

namespace kps {
namespace {

// A template line of letter `letter` at its full length, with `fields` placed at their
// positions (from 1).
std::string rptLine(char letter, const std::vector<std::pair<size_t, std::string>>& fields = {}) {
  // The length comes from the code under test, so lines built here follow any change to it. The
  // length cases that spell out 250 or 45 characters do not.
  std::string line(reportLineLength(letter), ' ');
  line[0] = letter;
  // Replaces as many characters as the text has, which keeps the length only while the text ends
  // inside the line. A longer text would stretch the line and make it one of a wrong length.
  for (const auto& [position, text] : fields) line.replace(position - 1, text.size(), text);
  return line;
}

TEST(ReportTemplateTest, TakesEveryLetterAtItsPositions) {
  const std::vector<std::string> lines = {
      rptLine('A', {{2, "3"}, {4, "C:\\REPORT\\"}, {14, "DAILY\\"}, {26, "Y"}, {27, "S"}}),
      rptLine('B', {{2, "DAILY SALES"}, {32, "Category"}, {52, "Y"}, {53, "Y"}, {69, "C"}}),
      rptLine('C', {{2, "F3 = 2"}, {52, "second"}}),
      rptLine('D', {{2, "1234567Item"}}),
      rptLine('E', {{2, "       Name"}}),
      rptLine('H', {{2, "A"}, {5, "F01"}, {9, "Y"}, {10, "F2*F4"}, {50, "B"}}),
      rptLine('H', {{2, "N"}, {5, "F02"}, {10, "F2"}, {50, "A"}}),
      rptLine('I', {{2, "Q=RUN F2"}}),
      rptLine('F'),
      rptLine('G'),
  };
  ReportTemplate report = parseReportTemplate(lines);
  ASSERT_FALSE(report.inError);
  EXPECT_EQ(report.dataSource(), 3);
  // The directory takes positions 4 to 25 and keeps its padding: 10 characters from position 4, 6
  // from position 14, then 6 blanks.
  EXPECT_EQ(report.outputDirectory, "C:\\REPORT\\DAILY\\      ");
  EXPECT_TRUE(report.formFeedEachPage);
  EXPECT_TRUE(report.summaryOnly);
  EXPECT_EQ(report.title, "DAILY SALES                   ");
  EXPECT_EQ(report.groupLabel, "Category       ");
  EXPECT_TRUE(report.grandTotals);
  EXPECT_EQ(report.finalFormFeed, "Y   ");
  EXPECT_TRUE(report.isExport());
  EXPECT_EQ(report.selectionTexts[0].substr(0, 6), "F3 = 2");
  // The selection texts lie 50 characters apart: the first starts at position 2, the second at 52.
  EXPECT_EQ(report.selectionTexts[1].substr(0, 6), "second");
  EXPECT_EQ(report.headingLine1.size(), 132u);
  EXPECT_EQ(report.headingLine1.substr(0, 11), "1234567Item");
  // Columns are stored by the letter at position 50, not in the order of their H lines. B's line
  // comes first in the input and still lands at index 1.
  const ReportColumn& a = report.columns[0];
  const ReportColumn& b = report.columns[1];
  EXPECT_TRUE(a.defined && b.defined);
  EXPECT_FALSE(report.columns[2].defined);
  EXPECT_EQ(a.kind, 'N');
  EXPECT_EQ(b.kind, 'A');
  EXPECT_EQ(b.fieldReference, "F01");
  EXPECT_EQ(b.fieldNumber, 1);
  EXPECT_TRUE(b.totalled);
  EXPECT_FALSE(a.totalled);
  EXPECT_EQ(b.formula.substr(0, 5), "F2*F4");
  EXPECT_EQ(b.formula.size(), 40u);
  EXPECT_TRUE(report.variables['Q' - 'A'].defined);
  EXPECT_EQ(report.variables['Q' - 'A'].definition.substr(0, 8), "Q=RUN F2");
  // The definition keeps its own leading letter and its trailing blanks, so it starts at position
  // 2 of the line.
  EXPECT_EQ(report.variables['Q' - 'A'].definition.size(), 46u);
}

TEST(ReportTemplateTest, ALaterLineReplacesAnEarlierOneExceptPerLetter) {
  ReportTemplate report = parseReportTemplate({
      rptLine('B', {{2, "FIRST"}}),
      rptLine('H', {{2, "N"}, {50, "C"}}),
      rptLine('B', {{2, "SECOND"}}),
      rptLine('H', {{2, "D"}, {50, "C"}}),
      rptLine('H', {{2, "P"}, {50, "D"}}),
  });
  ASSERT_FALSE(report.inError);
  EXPECT_EQ(report.title.substr(0, 6), "SECOND");
  // Both H lines for C write index 2, so the later kind, D, remains; the line for column D has its
  // own entry and disturbs neither.
  EXPECT_EQ(report.columns[2].kind, 'D');
  EXPECT_EQ(report.columns[3].kind, 'P');
}

TEST(ReportTemplateTest, LengthAndLetterRulesPutTheWholeTemplateInError) {
  struct Case {
    const char* what;
    std::string line;
  };
  // The loop needs no check for an empty string, because it stops at the last letter of the title.
  std::string trimmedB = rptLine('B', {{2, "TITLE"}});
  while (trimmedB.back() == ' ') trimmedB.pop_back();
  // Each line breaks one rule. An A line has 46 characters, so the J and lower-case cases have a
  // length that would suit an A line and fail on the letter, while the D case has a known letter
  // and fails on the length.
  const Case cases[] = {
      {"trailing spaces trimmed by an editor", trimmedB},
      {"one character too long", rptLine('A') + " "},
      {"C one short", rptLine('C').substr(0, 250)},
      {"D as long as an A line", "D" + std::string(45, ' ')},
      {"letter outside A-I", "J" + std::string(45, ' ')},
      {"lower-case letter", "a" + std::string(45, ' ')},
      {"empty line", ""},
      {"H column letter outside A-Z", rptLine('H', {{2, "N"}, {50, "1"}})},
      {"I variable letter outside A-Z", rptLine('I', {{2, " "}})},
  };
  for (const Case& c : cases) {
    // The bad line stands between two good ones: errorLine counts from 1 and must be 2, and the E
    // line after it must leave its entry, index 4, empty.
    ReportTemplate report = parseReportTemplate({rptLine('A', {{2, "3"}}), c.line, rptLine('E')});
    EXPECT_TRUE(report.inError) << c.what;
    EXPECT_EQ(report.errorLine, 2u) << c.what;
    EXPECT_TRUE(report.lines[4].empty()) << c.what << ": reading stops at the bad line";
  }
  for (char letter : std::string("ABCDEFGHI")) {
    std::string line = rptLine(letter);
    if (letter == 'H') line[49] = 'A';
    if (letter == 'I') line[1] = 'A';
    EXPECT_FALSE(parseReportTemplate({line}).inError) << letter;
  }
}

// A small valid preprocessed template: 2 value slots, 2 format slots, 1 total slot,
// columns A and B, constants 2 and 1.
std::vector<std::string> validPre() {
  std::vector<std::string> lines = {
      "01010",  // fields 2 and 4 take part in totals
      "10",
      " a b",  // field 2 slot a, field 4 slot b
      "2",
      "ASINS",  // field 1 text, 2 single, 3 integer, 4 single, 5 numeric text
      "3",
      "1",
      "0",
      "S80",
      "",
      "ab",  // column A format a, B format b
      "2",
      " a",  // column B totals into slot a
      "1",
      "aAbBc",  // literal a, column A, literal b, column B, literal c
      "\\                \\",
      "####.##",
      "  ",
      " ",
      "  end",
      "80",
  };
  lines.push_back("");             // column A: shown as stored
  // An instruction is 11 characters: the operation and two operands of five. Here 01001 and 01002
  // are read as 1001 and 1002, value slots 1 and 2.
  lines.push_back("*0100101002");  // column B: slot 1 x slot 2
  for (int c = 3; c <= 26; ++c) lines.push_back("");
  lines.push_back("RUNG+0100100000");       // variable A: group running total
  // A minus sign takes the first of an operand's five characters, so -1602 is the second numeric
  // constant negated.
  lines.push_back("+01601-1602  comment");  // variable B: 1st - 2nd constant
  for (int v = 3; v <= 26; ++v) lines.push_back(" ");
  // The second instruction's operand 00001 stands for the result of the first; an instruction may
  // only refer to results before its own.
  lines.push_back("=0110101501+0000100000");  // selection
  lines.insert(lines.end(), {"2.5", "-1", "end", "BURGER", "end"});
  return lines;
}

constexpr size_t kF = 2;
constexpr size_t kFirstColumnLine = 18 + 2 * kF;
constexpr size_t kFirstVariableLine = 44 + 2 * kF;
constexpr size_t kSelectionLine = 70 + 2 * kF;

TEST(PreprocessedTemplateTest, ReadsEveryLineIntoItsMember) {
  PreprocessedTemplate pre = parsePreprocessedTemplate(validPre(), "SALES.PRE");
  EXPECT_TRUE(pre.accumulates(2));
  EXPECT_FALSE(pre.accumulates(3));
  // Asking beyond the end of a stored line is allowed and gives "no", 0 or a blank, as with fields
  // 60, 99 and 9 here.
  EXPECT_FALSE(pre.accumulates(60));
  EXPECT_TRUE(pre.reportPass());
  EXPECT_FALSE(pre.groupPass());
  EXPECT_EQ(pre.valueSlot(2), 1);
  EXPECT_EQ(pre.valueSlot(4), 2);
  EXPECT_EQ(pre.valueSlot(1), 0);
  EXPECT_EQ(pre.valueSlot(99), 0);
  EXPECT_EQ(pre.valueSlotCount, 2);
  EXPECT_EQ(pre.fieldKind(3), 'I');
  EXPECT_EQ(pre.fieldKind(9), ' ');
  EXPECT_EQ(pre.sortFields, (std::array<int, 3>{3, 1, 0}));
  EXPECT_EQ(pre.narrowWidth(), 80);
  EXPECT_EQ(pre.formatSlot(1), 1);
  EXPECT_EQ(pre.formatSlot(2), 2);
  EXPECT_EQ(pre.formatSlot(3), 0);
  EXPECT_EQ(pre.totalSlot(1), 0);
  EXPECT_EQ(pre.totalSlot(2), 1);
  EXPECT_EQ(pre.printLineFirstLiteral, 1);
  // After the first literal the print line is read in pairs of column and following literal, so
  // aAbBc gives 1, then (1, 2) and (2, 3).
  ASSERT_EQ(pre.printLine.size(), 2u);
  EXPECT_EQ(pre.printLine[1].column, 2);
  EXPECT_EQ(pre.printLine[1].literal, 3);
  EXPECT_EQ(pre.formats, (std::vector<std::string>{"\\                \\", "####.##"}));
  EXPECT_EQ(pre.literals, (std::vector<std::string>{"  ", " ", "  end"}));
  EXPECT_EQ(pre.lineWidth, 80);
  EXPECT_TRUE(pre.columnFormulas[0].empty());
  ASSERT_EQ(pre.columnFormulas[1].instructions.size(), 1u);
  const Instruction& times = pre.columnFormulas[1].instructions[0];
  EXPECT_EQ(times.operation, '*');
  EXPECT_EQ(times.a, 1001);
  EXPECT_EQ(times.b, 1002);
  EXPECT_EQ(pre.variables[0].kind, CompiledVariable::Kind::kGroupRunning);
  EXPECT_EQ(pre.variables[0].formula.text, "+0100100000");
  EXPECT_EQ(pre.variables[1].kind, CompiledVariable::Kind::kPlain);
  EXPECT_EQ(pre.variables[1].formula.text, "+01601-1602");  // cut at the two spaces
  EXPECT_EQ(pre.variables[1].formula.instructions[0].b, -1602);
  EXPECT_EQ(pre.variables[2].kind, CompiledVariable::Kind::kUnchanged);
  EXPECT_FALSE(pre.selectsAll);
  ASSERT_EQ(pre.selection.instructions.size(), 2u);
  EXPECT_EQ(pre.selection.instructions[1].a, 1);
  EXPECT_EQ(pre.numericConstants, (std::vector<double>{2.5, -1}));
  EXPECT_EQ(pre.textConstants, (std::vector<std::string>{"BURGER"}));
}

TEST(PreprocessedTemplateTest, NoneSelectsEveryRecordAndRunSkipsItsLetter) {
  std::vector<std::string> lines = validPre();
  // The line constants count from 1 as the error messages do, so indexing the vector takes one
  // off.
  lines[kSelectionLine - 1] = "NONE";
  lines[kFirstVariableLine - 1] = "xRUN +0160100000";
  PreprocessedTemplate pre = parsePreprocessedTemplate(lines, "X.PRE");
  EXPECT_TRUE(pre.selectsAll);
  EXPECT_TRUE(pre.selection.empty());
  EXPECT_EQ(pre.variables[0].kind, CompiledVariable::Kind::kReportRunning);
  EXPECT_EQ(pre.variables[0].formula.text, "+0160100000");
}

// Each refusal: the change, the line it is reported at and the error number.
TEST(PreprocessedTemplateTest, RefusesEachMalformedTemplateNamingItsLine) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> change;
    size_t line;
    int number;
  };
  // The returned function runs later, inside the case loop, so it must hold copies of the line
  // number and text; references to these parameters would no longer be valid.
  auto setLine = [](size_t line, std::string text) {
    return [=](std::vector<std::string>& lines) { lines[line - 1] = text; };
  };
  const size_t columnB = kFirstColumnLine + 1;
  const Case cases[] = {
      {"file ends after line 9", [](auto& l) { l.resize(9); }, 10, err::kInputPastEnd},
      {"F one too large: the line width falls on a formula", setLine(12, "3"), 23,
       err::kSubscriptOutOfRange},
      {"F one too small: column B names format slot b", setLine(12, "1"), 11,
       err::kSubscriptOutOfRange},
      {"no end of the text constants", [](auto& l) { l.pop_back(); }, 0, err::kInputPastEnd},
      {"a line after the text constants' end", [](auto& l) { l.push_back("EXTRA"); }, 0,
       err::kSubscriptOutOfRange},
      {"count that is no whole number", setLine(4, "2.5"), 4, err::kSubscriptOutOfRange},
      {"negative count", setLine(14, "-1"), 14, err::kSubscriptOutOfRange},
      {"line width no number", setLine(17 + 2 * kF, "wide"), 17 + 2 * kF,
       err::kSubscriptOutOfRange},
      {"sort field past 99", setLine(7, "100"), 7, err::kSubscriptOutOfRange},
      {"value slot past V", setLine(3, " a c"), 3, err::kSubscriptOutOfRange},
      {"format slot past F", setLine(11, "ac"), 11, err::kSubscriptOutOfRange},
      {"total slot past T", setLine(13, "bb"), 13, err::kSubscriptOutOfRange},
      {"literal slot past F + 1", setLine(15, "aAbBd"), 15, err::kSubscriptOutOfRange},
      {"print line column not A-Z", setLine(15, "a1b"), 15, err::kSubscriptOutOfRange},
      {"print line of even length", setLine(15, "aAbB"), 15, err::kSubscriptOutOfRange},
      {"formula not a multiple of 11", setLine(columnB, "*01001010"), columnB,
       err::kSubscriptOutOfRange},
      {"51 instructions",
       setLine(columnB,
               [] {
                 // 51 instructions make 561 characters, a multiple of 11, and their operands are
                 // all zero, so only the number of instructions can cause the refusal.
                 std::string text;
                 for (int i = 0; i < 51; ++i) text += "+0000000000";
                 return text;
               }()),
       columnB, err::kSubscriptOutOfRange},
      {"result of a later instruction", setLine(columnB, "+0000100000"), columnB,
       err::kSubscriptOutOfRange},
      {"value slot 3 of 2", setLine(columnB, "*0100301002"), columnB, err::kSubscriptOutOfRange},
      {"value slot 0", setLine(columnB, "*0100001002"), columnB, err::kSubscriptOutOfRange},
      {"variable 27", setLine(columnB, "+0122700000"), columnB, err::kSubscriptOutOfRange},
      {"group total slot 3", setLine(columnB, "+0130300000"), columnB, err::kSubscriptOutOfRange},
      {"report total slot -3", setLine(columnB, "+-140300000"), columnB, err::kSubscriptOutOfRange},
      {"text constant 2 of 1", setLine(kSelectionLine, ">0110101502"), kSelectionLine,
       err::kSubscriptOutOfRange},
      {"numeric constant 3 of 2", setLine(kFirstVariableLine + 1, "+0160300000"),
       kFirstVariableLine + 1, err::kSubscriptOutOfRange},
      {"running total's formula checked too", setLine(kFirstVariableLine, "RUNG+0099900000"),
       kFirstVariableLine, err::kSubscriptOutOfRange},
      {"51 numeric constants",
       [](auto& l) {
         auto end = std::find(l.begin() + kSelectionLine, l.end(), "end");
         l.insert(end, 49, "7");
       },
       kSelectionLine + 51, err::kSubscriptOutOfRange},
      {"51 text constants",
       [](auto& l) {
         // The 50 added lines follow BURGER, and dropping the closing "end" makes the 51st
         // constant the last line, which is the line a 0 stands for with this error number.
         l.insert(l.end() - 1, 50, "T");
         l.pop_back();
       },
       0, err::kSubscriptOutOfRange},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh sample, so one change cannot hide or cause the refusal of
    // another.
    std::vector<std::string> lines = validPre();
    c.change(lines);
    // 0: the line after the changed file's last line, or its last line for a line too many.
    size_t expected = c.line;
    if (expected == 0) expected = c.number == err::kInputPastEnd ? lines.size() + 1 : lines.size();
    try {
      parsePreprocessedTemplate(lines, "C:\\DATA\\SALES.PRE");
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const PreprocessedTemplateError& error) {
      EXPECT_EQ(error.line(), expected) << c.what << ": " << error.what();
      EXPECT_EQ(error.number(), c.number) << c.what;
      EXPECT_EQ(error.file(), "C:\\DATA\\SALES.PRE");
      EXPECT_NE(std::string(error.what()).find("SALES.PRE line " + std::to_string(expected)),
                std::string::npos)
          << error.what();
    }
  }
}

TEST(PreprocessedTemplateTest, FiftyConstantsOfEachKindAndTrailingBlankLinesAreAccepted) {
  std::vector<std::string> lines = validPre();
  lines.insert(lines.end() - 1, 49, "T");
  // Looked up only after the text constants are inserted, because that insertion can move the
  // vector's storage and invalidate earlier iterators.
  auto numericEnd = std::find(lines.begin() + kSelectionLine, lines.end(), "end");
  lines.insert(numericEnd, 48, "7");
  // A blank line after the last "end" is accepted, unlike the line EXTRA in the refusals above.
  lines.push_back("");
  PreprocessedTemplate pre = parsePreprocessedTemplate(lines, "X.PRE");
  EXPECT_EQ(pre.numericConstants.size(), 50u);
  EXPECT_EQ(pre.textConstants.size(), 50u);
}

}  // namespace
}  // namespace kps
