// The template compiler: formulas as instruction strings, the lines of the preprocessed
// template, the errors an author sees, and the files it writes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demo_store.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "platform/store_lock.h"
#include "reports/data_sources.h"
#include "reports/formula_compiler.h"
#include "reports/preprocessed_template.h"
#include "reports/template_compiler.h"
#include "support/headless_suite.h"
#include "support/item_report.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// --- Formulas ------------------------------------------------------------------------

struct Compiled {
  // A compiled formula is a run of eleven-character instructions: one operator, then two operands
  // of five characters, each a sign place and four digits. "+01002-1004" adds operand 1002 and the
  // negated operand 1004, which is how F2 - F4 is written without a minus operator.
  std::string code;
  // Numbered from 1 in the codes: operand 1601 is numbers[0] and 1602 is numbers[1].
  std::vector<double> numbers;
  // Numbered like the numbers but from 1501, so 1501 is texts[0].
  std::vector<std::string> texts;
};

// Over the sales item source; a numeric field's value slot is its field number, so that
// the codes read plainly (F2 is 1002).
Compiled compile(const std::string& formula) {
  // Source 3 is the sales item file. It decides which names and field numbers parse, and how wide
  // a text constant is padded.
  const FormulaSource source = formulaSourceFor(3);
  FormulaUses uses;
  // A fresh set for each call, so constant numbering restarts at 1601 and 1501 and one case cannot
  // shift the codes of the next.
  FormulaConstants constants;
  // Parsing resolves names against the source and reports into uses, which this helper does not
  // look at. Code generation then asks the callback for each numeric field's slot and adds the
  // literals to constants, so constants may be read only after this call.
  const std::string code = compileFormula(
      parseFormula(formula, source, uses), [](int f) { return f; }, constants);
  // The constants go back with the code because an operand such as 1601 means nothing without the
  // list it points into.
  return {code, constants.numbers(), constants.texts()};
}

// Instructions run left to right, and a later one names an earlier result by its position: 0001 is
// the result of the first instruction. (F2 + F4) * F3 therefore becomes "+0100201004" followed by
// "*0000101003", result 1 times slot 3.
TEST(FormulaCompiler, CompilesToInstructions) {
  // Comparing texts of one length is what the padding is for: FRIES has 5 characters, and 13
  // spaces bring it to the 18 of field 1.
  const std::string name = "FRIES" + std::string(13, ' ');  // padded to field 1's 18
  struct Case {
    const char* formula;
    // The first two digits of an operand tell its kind: 10 a numeric field's slot, 11 a text
    // field, 12 a variable by the place of its letter (Z is 1226), 13 a group total, 14 a report
    // total, 15 a text constant, 16 a number constant. 00 refers to an earlier result, and 0000
    // stands for no operand.
    const char* code;
    std::vector<double> numbers = {};
    std::vector<std::string> texts = {};
  };
  // Some codes differ from the formula's own shape. NOT has no operator: the condition's result is
  // compared for equality with the empty operand 0000, so a false condition gives true. CONTAINS
  // puts the text sought first: "AB" CONTAINS "A" is "#0150201501", where 1502 is "A" and 1501 is
  // "AB", because constants are numbered as they are written, not as the operands are swapped.
  const Case cases[] = {
      // A single operand, fields by number and by name, variables, totals.
      {"F2", "+0100200000"},
      {"price", "+0100200000"},
      {"Z", "+0122600000"},
      {"TOTAL(F4)", "+0140400000"},
      {"GROUP(QUANTITY)", "+0130400000"},
      {"7", "+0160100000", {7}},
      // Every operator.
      {"F2 + F4", "+0100201004"},
      {"F2 - F4", "+01002-1004"},
      {"F2 * F4", "*0100201004"},
      {"F2 / F4", "/0100201004"},
      {"F2 = F4", "=0100201004"},
      {"F2 <> F4", "~0100201004"},
      {"F2 < F4", "<0100201004"},
      {"F2 > F4", ">0100201004"},
      {"F2 <= F4", "%0100201004"},
      {"F2 >= F4", "$0100201004"},
      {"F2 > 1 AND F4 > 0", ">0100201601>0100401602&0000100002", {1, 0}},
      {"F2 > 1 OR F4 > 0", ">0100201601>0100401602?0000100002", {1, 0}},
      {"NOT F2 > 1", ">0100201601=0000100000", {1}},
      // Precedence and parentheses.
      {"F2 + F4 * F3", "*0100401003+0100200001"},
      {"(F2 + F4) * F3", "+0100201004*0000101003"},
      {"F2 - F4 - F3", "+01002-1004+00001-1003"},
      {"F2 / F4 * F3", "/0100201004*0000101003"},
      {"F2 > 1 OR F4 > 0 AND F3 = 2",
       ">0100201601>0100401602=0100301603&0000200003?0000100004",
       {1, 0, 2}},
      {"F2 + 1 > F4 * 2", "+0100201601*0100401602>0000100002", {1, 2}},
      {"F4 * 100 / TOTAL(F4)", "*0100401601/0000101404", {100}},
      // Negation: on the operand's code, twice is none, of a result through "+".
      {"-F2", "+-100200000"},
      {"F2 - -F4", "+0100201004"},
      {"-(F2 * F4)", "*0100201004+-000100000"},
      {"F2 - 5", "+01002-1601", {5}},
      {"-2.5 * F2", "*-160101002", {2.5}},
      {"(F4 > 0) * F2", ">0100401601*0000101002", {0}},
      // Text mode: a constant padded to the field it is compared with, CONTAINS the
      // other way round, texts compared as texts, constants once each.
      {"NAME = \"FRIES\"", "=0110101501", {}, {name}},
      {"F1 <> F55", "~0110101155"},
      {"NAME CONTAINS \"FRIES\"", "#0150101101", {}, {"FRIES"}},
      {"\"AB\" CONTAINS \"A\"", "#0150201501", {}, {"AB", "A"}},
      {"F1 = \"X\" OR F55 = \"X\"",
       "=0110101501=0115501501?0000100002",
       {},
       {"X" + std::string(17, ' '), "X" + std::string(17, ' ')}},
      {"F2 > 1 AND F4 > 1", ">0100201601>0100401601&0000100002", {1}},
      {"f2*f4", "*0100201004"},
  };
  for (const Case& c : cases) {
    // Names the formula in each failure below, since one loop body serves the whole table.
    SCOPED_TRACE(c.formula);
    const Compiled result = compile(c.formula);
    // Compared as a string, so a change in instruction order, constant numbering or sign place
    // fails here even if the formula's value would stay the same.
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.numbers, c.numbers);
    // A working copy, because the table is const. The step below removes only neighbouring
    // duplicates, so a case that uses a text twice must list the two next to each other.
    std::vector<std::string> texts = c.texts;
    // The same text twice is one constant.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    EXPECT_EQ(result.texts, texts);
  }
}

// The first text followed by times copies of the second: repeated("F2", "+F2", 2) is "F2+F2+F2", a
// formula with two operators.
std::string repeated(const std::string& first, const std::string& more, size_t times) {
  std::string text = first;
  for (size_t i = 0; i < times; ++i) text += more;
  return text;
}

TEST(FormulaCompiler, FiftyInstructionsAndFiftyConstantsOfEachKindAtMost) {
  // Each + makes one instruction, so 50 of them join 51 operands and give 50 instructions of 11
  // characters, 550 in all. This is the largest formula that still compiles.
  EXPECT_EQ(compile(repeated("F2", "+F2", 50)).code.size(), 50u * 11u);
  // One operator more needs a 51st instruction and is refused with an error; the code is not cut
  // short.
  EXPECT_THROW(compile(repeated("F2", "+F2", 51)), FormulaError);

  const FormulaSource source = formulaSourceFor(3);
  FormulaUses uses;
  // One set shared by all the formulas below, as the columns, variables and selection of a
  // template share one. The limit of fifty therefore counts the constants of all formulas
  // together.
  FormulaConstants constants;
  auto slot = [](int f) { return f; };
  // Fills both lists to the brim: the numbers 1 to 50, and the texts "1" to "50" through
  // comparisons with a text field.
  for (int n = 1; n <= 50; ++n) {
    compileFormula(parseFormula(std::to_string(n), source, uses), slot, constants);
    // A formula's value must be a number, so a text constant can come in only through a
    // comparison.
    compileFormula(parseFormula("F1 = \"" + std::to_string(n) + "\"", source, uses), slot,
                   constants);
  }
  // Values already held cost nothing.
  EXPECT_NO_THROW(compileFormula(parseFormula("50", source, uses), slot, constants));
  // 51 is a new value and needs a 51st place, unlike 50 above, which is found among those held.
  EXPECT_THROW(compileFormula(parseFormula("51", source, uses), slot, constants), FormulaError);
  EXPECT_THROW(compileFormula(parseFormula("F1 = \"51\"", source, uses), slot, constants),
               FormulaError);
  // The refused constants were not added: after the two errors each list still holds exactly
  // fifty.
  EXPECT_EQ(constants.numbers().size(), 50u);
  EXPECT_EQ(constants.texts().size(), 50u);
}

TEST(FormulaCompiler, ConstantsAreWrittenSoTheyReadBackTheSame) {
  // The values include 0.1, which has no exact binary form: its text needs enough digits for
  // std::stod to return the very same double, as the comparison has no tolerance.
  for (double value : {100.0, 0.5, 2.25, 0.1, 1234567.875, 0.0})
    EXPECT_EQ(std::stod(constantText(value)), value) << constantText(value);
  // Whole numbers carry no decimal point and fractions keep their leading zero; the lines of the
  // preprocessed template depend on this form.
  EXPECT_EQ(constantText(100), "100");
  EXPECT_EQ(constantText(0.5), "0.5");
}

// --- Templates -------------------------------------------------------------------------

// The kind letters of the sales item layout, fields 1-55.
std::string fieldKindsOfSalesItem() {
  return std::string("A") + "S" + "I" + "S" + "IIII" + "SS" + "III" + "SS" + "III" + "SS" + "III" +
         "SS" + "III" + "SSSSS" + "III" + "SSSSSSSSS" + "A" + "IIIIIIII" + "A";
}

// A small sales item report: name, price (2 decimals), quantity (totalled) and the share
// of the file's quantity; grouped by category, then sorted by name.
std::vector<std::string> itemTemplate() {
  // Positions count from 1 with the record letter at position 1, so a formula on a C line starts
  // at 2 and one on an H line at 10. The sort fields in "  3  1" are three characters each: field
  // 3 at 28-30, field 1 at 31-33. Tests replace lines by index and error cases name them by
  // number, so the order of these ten lines must stay.
  return {
      templateLine('A', {{2, "3"}, {4, "DATA\\"}, {26, "N"}, {28, "  3  1"}}),
      templateLine('B', {{2, "ITEMS"}, {32, "CATEGORY"}, {52, "Y"}, {69, "S"}}),
      templateLine('C', {{2, "QUANTITY > 0"}}),
      templateLine('D', {{2, "        ITEM                 PRICE    QTY  SHARE"}}),
      templateLine('E', {{2, "        ------------------  ------  -----  -----"}}),
      templateLine('H', {{2, "A"}, {5, "  1"}, {50, "A"}}),
      templateLine('H', {{2, "N"}, {8, "2"}, {10, "PRICE"}, {50, "B"}}),
      templateLine('H', {{2, "N"}, {9, "Y"}, {10, "QUANTITY"}, {50, "C"}}),
      templateLine('H', {{2, "P"}, {10, "QUANTITY * 100 / TOTAL(QUANTITY)"}, {50, "D"}}),
      templateLine('I', {{2, "A RUNG QUANTITY"}}),
  };
}

// Stands for the unused letters in the blocks of 26 lines, one per letter A to Z, that the
// preprocessed template keeps for column formulas and for variables.
std::vector<std::string> empties(size_t n) {
  return std::vector<std::string>(n, "");
}

TEST(TemplateCompiler, FillsEveryLineOfThePreprocessedTemplate) {
  // Slots go by field number, so price (field 2) is a, category b and quantity c. In the formulas
  // below, quantity is therefore 1003, not 1004 as in the formula tests, where the slot is the
  // field number itself.
  std::vector<std::string> expected = {
      "1111",  // flags: name (column A), price, category (the group field), quantity
      "10",    // the share reads a report total
      " abc",  // value slots of the numeric fields, by field number
      "3",
      std::string(fieldKindsOfSalesItem()),
      "3",
      "1",
      "0",    // sort fields
      "S80",  // 6 + 41 characters fit a narrow page
      "",
      "abcd",
      "4",
      "  a ",
      "1",
      "aAbBcCdDe",
      "\\                \\",
      "###.##",
      "#####",
      "###.#",  // from the underline
      " ",
      "  ",
      "  ",
      "  ",
      "",    // the spaces between
      "48",  // 6 + 41 + 1
      "",
      "+0100100000",
      "+0100300000",
      "*0100301601/0000101403"};
  // Column A shows text and has an empty formula line; with the three formulas of B to D that
  // makes 4 lines, and 22 empty ones complete the 26.
  std::vector<std::string> rest = empties(22);
  expected.insert(expected.end(), rest.begin(), rest.end());
  // Variable A opens the second block: its kind in four characters, then the code of what it adds
  // up.
  expected.push_back("RUNG+0100300000");
  // Variables B to Z are not defined, so 25 empty lines follow the one for A.
  rest = empties(25);
  expected.insert(expected.end(), rest.begin(), rest.end());
  // The selection comes after the columns and shares their constants: 100 from the share column is
  // 1601, so the selection's 0 is 1602. Each list of constants closes with its own "end", so the
  // second one right after the first means there are no texts.
  expected.insert(expected.end(), {">0100301602", "100", "0", "end", "end"});
  const std::vector<std::string> pre = compileReportTemplate(itemTemplate(), "ITEMS.RPT");
  EXPECT_EQ(pre, expected);
  // The report writer reads it.
  EXPECT_NO_THROW(parsePreprocessedTemplate(pre, "ITEMS.PRE"));
}

TEST(TemplateCompiler, AnEmptySelectionSelectsEveryRecordAndWideColumnsMakeAWideReport) {
  std::vector<std::string> rpt = itemTemplate();
  rpt[2] = templateLine('C', {});
  // The gap between the first two underlines grows from 2 to 60 spaces, which brings the line from
  // 48 to 106 characters.
  rpt[4] = templateLine('E', {{2, "        " + std::string(18, '-') + std::string(60, ' ') +
                                      "------  -----  -----"}});
  const std::vector<std::string> pre = compileReportTemplate(rpt, "ITEMS.RPT");
  const PreprocessedTemplate read = parsePreprocessedTemplate(pre, "ITEMS.PRE");
  EXPECT_TRUE(read.selectsAll);
  // W replaces the S80 of the unchanged template. The choice follows from the underline's length;
  // no field of the template asks for it.
  EXPECT_EQ(read.pageWidth, "W");
  // literals[0] is what stands before the first column, so the widened gap between columns A and B
  // is literals[1]. It must survive being written and read back, although it is nothing but
  // spaces.
  EXPECT_EQ(read.literals[1], std::string(60, ' '));
}

// The print engine's hand-written fixture (tests/support/item_report.h, ItemReport),
// written as a template with the compiler's extensions (the sort field in A 28-30, the
// decimals in H 8, the underline in E): the formulas, slots, column tables and constants
// come out byte for byte as written by hand. Lines that differ by the compiler's choices:
// 1 (the compiler also flags field 1, which a kind A column shows), 5 (the kind string
// of the whole layout, not its first four fields) and 9 (a detail line of 78 characters
// fits a narrow page).
TEST(TemplateCompiler, ThePrintEnginesFixtureCompilesToWhatWasWrittenByHand) {
  const std::vector<std::string> rpt = test::compilableItemReport();
  const std::vector<std::string> byHand = test::ItemReport{}.pre();

  std::vector<std::string> compiled = compileReportTemplate(rpt, "ITEMS.RPT");
  ASSERT_EQ(compiled.size(), byHand.size());
  EXPECT_EQ(compiled[0], "1111");
  EXPECT_EQ(compiled[4], fieldKindsOfSalesItem());
  EXPECT_EQ(compiled[8], "S80");
  for (size_t i : {0, 4, 8}) compiled[i] = byHand[i];
  EXPECT_EQ(compiled, byHand);
}

// --- Errors ----------------------------------------------------------------------------

struct ErrorCase {
  size_t line;  // of itemTemplate(), from 1; 0 appends the line
  std::string replacement;
  std::string headline;
};

TEST(TemplateCompiler, ErrorsNameTheLineAndColumn) {
  // Cutting at 40 characters removes the column letter at position 50, as an editor that strips
  // line ends might. The error then points at 41, the first position that is gone.
  const std::string trimmedH = templateLine('H', {{2, "N"}, {10, "F2"}, {50, "B"}}).substr(0, 40);
  // A headline is file, line, column and message, with the column counted on the whole template
  // line. In "F2 * F99" the unknown field starts 5 characters into a formula that begins at
  // position 10, hence 7:15. Where something is missing at the end, the column is the one after
  // the last character: "PRICE >" fills positions 2 to 8, and the error is at 9.
  const ErrorCase cases[] = {
      {7, templateLine('H', {{2, "N"}, {10, "F2 * F99"}, {50, "B"}}),
       "T.RPT:7:15: unknown field 99 for the sales item source"},
      {7, templateLine('H', {{2, "N"}, {10, "QTY * 2"}, {50, "B"}}),
       "T.RPT:7:10: unknown name QTY for the sales item source"},
      {7, templateLine('H', {{2, "N"}, {10, "NAME * 2"}, {50, "B"}}),
       "T.RPT:7:10: a text cannot be multiplied"},
      {7, templateLine('H', {{2, "N"}, {10, "NAME"}, {50, "B"}}),
       "T.RPT:7:10: a formula's value is a number; a text can only be compared"},
      {3, templateLine('C', {{2, "NAME = 5"}}), "T.RPT:3:9: compares a number with a text"},
      {3, templateLine('C', {{2, "PRICE CONTAINS \"A\""}}),
       "T.RPT:3:2: CONTAINS looks in a text, not in a number"},
      {3, templateLine('C', {{2, "(PRICE > 1"}}), "T.RPT:3:12: \")\" expected here"},
      {3, templateLine('C', {{2, "PRICE AND QUANTITY > 0"}}),
       "T.RPT:3:2: AND joins conditions, not a number (compare it first)"},
      {3, templateLine('C', {{2, "PRICE < 1 < 2"}}),
       "T.RPT:3:12: comparisons do not chain; join them with AND"},
      {3, templateLine('C', {{2, "NAME = \"FRIES"}}), "T.RPT:3:9: text without its closing quote"},
      {3, templateLine('C', {{2, "PRICE > 1 QUANTITY"}}),
       "T.RPT:3:12: \"QUANTITY\" follows a complete formula"},
      {3, templateLine('C', {{2, "PRICE ; 1"}}), "T.RPT:3:8: \";\" has no meaning in a formula"},
      {3, templateLine('C', {{2, "PRICE >"}}), "T.RPT:3:9: the formula ends where a value belongs"},
      {3, templateLine('C', {{2, "TOTAL(NAME) > 0"}}),
       "T.RPT:3:8: field 1 is a text; only numbers have totals"},
      {3, templateLine('C', {{2, "2x > 0"}}), "T.RPT:3:3: a number runs into a word here"},
      {3, templateLine('C', {{2, "Q > 0"}}),
       "T.RPT:3:2: variable Q has no definition (an I line with its letter in position 2)"},
      {3, templateLine('C', {{2, "NAME = \"A\x01\""}}), "T.RPT:3:11: a text holds control byte 1"},
      {10, templateLine('I', {{2, "A RUNG"}}),
       "T.RPT:10:8: RUNG needs the formula to add up after it"},
      {10, templateLine('I', {{2, "A RUN F2 +"}}),
       "T.RPT:10:12: the formula ends where a value belongs"},
      {1, templateLine('A', {{2, "9"}}), "T.RPT:1:2: the data source (position 2) is 1 to 8"},
      {1, templateLine('A', {{2, "3"}, {28, " 99"}}),
       "T.RPT:1:28: unknown field 99 for the sales item source"},
      {1, templateLine('A', {{2, "3"}, {31, " x"}}),
       "T.RPT:1:31: a sort field is a field number (positions 28-36)"},
      {2, templateLine('B', {{69, "X"}}),
       "T.RPT:2:69: the output style (position 69) is S (report) or C (export file)"},
      {7, trimmedH,
       "T.RPT:7:41: an H line is 59 characters long, this one 40 (an editor may have cut its "
       "trailing spaces)"},
      {7, "X" + std::string(58, ' '),
       "T.RPT:7:1: a template line starts with its record letter, A to I"},
      {7, templateLine('H', {{2, "N"}, {10, "F2"}, {50, "b"}}),
       "T.RPT:7:50: the column letter (position 50) is A to Z"},
      {7, templateLine('H', {{2, "X"}, {10, "F2"}, {50, "B"}}),
       "T.RPT:7:2: the column kind (position 2) is A, N, D, P or a space"},
      {7, templateLine('H', {{2, "N"}, {50, "B"}}),
       "T.RPT:7:10: a kind N column needs its formula (positions 10-49)"},
      {7, templateLine('H', {{2, "N"}, {8, "x"}, {10, "F2"}, {50, "B"}}),
       "T.RPT:7:8: the decimals (position 8) are a digit or a space"},
      {6, templateLine('H', {{2, "A"}, {5, "  2"}, {50, "A"}}),
       "T.RPT:6:6: field 2 is a number; a kind A column shows text as stored (use kind N and "
       "the formula F2)"},
      {6, templateLine('H', {{2, "A"}, {5, " 77"}, {50, "A"}}),
       "T.RPT:6:6: unknown field 77 for the sales item source"},
      {6, templateLine('H', {{2, "A"}, {5, "  1"}, {9, "Y"}, {50, "A"}}),
       "T.RPT:6:9: a kind A column is text: it has no total"},
      {5, templateLine('E', {{2, "        ------------------  ------  -----"}}),
       "T.RPT:5:134: the E line underlines 3 columns, the H lines define 4 (a run of \"-\" for "
       "each, in column order)"},
      {5, templateLine('E', {{2, "        ------------------  ------  -----  -----  --"}}),
       "T.RPT:5:52: this underline has no column: the H lines define 4"},
      {5, templateLine('E', {{2, "        ------------------  -  -----  -----"}}),
       "T.RPT:5:30: column B shows 2 decimals: its underline needs at least 3 characters"},
      {9, templateLine('H', {{2, "P"}, {10, "NAME CONTAINS \"end\""}, {50, "D"}}),
       "T.RPT:9:24: the text \"end\" cannot be a constant: it ends the list"},
  };
  for (const ErrorCase& c : cases) {
    // A fresh copy for each case, so the replaced line is the only thing wrong and its error is
    // the one reported.
    std::vector<std::string> rpt = itemTemplate();
    if (c.line == 0)
      rpt.push_back(c.replacement);
    else
      rpt[c.line - 1] = c.replacement;
    // Only the compiler's own error type is caught; anything else that is thrown fails the test.
    try {
      compileReportTemplate(rpt, "T.RPT");
      // ADD_FAILURE records the failure and goes on, so one accepted template does not hide the
      // results of the remaining cases.
      ADD_FAILURE() << "accepted: " << c.headline;
    } catch (const TemplateCompileError& error) {
      EXPECT_EQ(error.headline(), c.headline);
    }
  }
}

TEST(TemplateCompiler, AMissingHeaderIsNamed) {
  std::vector<std::string> rpt = itemTemplate();
  rpt.erase(rpt.begin());
  try {
    compileReportTemplate(rpt, "T.RPT");
    // Reached only if the template was accepted, which would otherwise let the test pass without
    // checking anything.
    FAIL();
  } catch (const TemplateCompileError& error) {
    EXPECT_EQ(error.headline(), "T.RPT:10:1: the template has no A line (report header)");
  }
}

TEST(TemplateCompiler, TheMessageShowsTheLineWithACaretUnderThePlace) {
  std::vector<std::string> rpt = itemTemplate();
  rpt[6] = templateLine('H', {{2, "N"}, {10, "F2 * F99"}, {50, "B"}});
  try {
    compileReportTemplate(rpt, "DAILY.RPT");
    FAIL();
  } catch (const TemplateCompileError& error) {
    // The template line is shown without its trailing spaces, and 14 spaces put the caret under
    // column 15, the same column the headline names.
    EXPECT_EQ(std::string(error.what()),
              "DAILY.RPT:7:15: unknown field 99 for the sales item source\n"
              "HN       F2 * F99                                B\n"
              "              ^");
  }
  // Control bytes of the line never reach the terminal; the caret keeps its column.
  rpt[6] = templateLine('H', {{2, "N"}, {10, "\x1b[2J * F99"}, {50, "B"}});
  try {
    compileReportTemplate(rpt, "DAILY.RPT");
    FAIL();
  } catch (const TemplateCompileError& error) {
    // The escape byte is shown as one question mark. One character for one byte keeps everything
    // after it in place, so the caret still stands under column 10.
    EXPECT_EQ(std::string(error.what()),
              "DAILY.RPT:7:10: byte 27 has no meaning in a formula\n"
              "HN       ?[2J * F99                              B\n"
              "         ^");
  }
}

// --- Files ---------------------------------------------------------------------------------

TEST(TemplateCompiler, WritesThePreBesideTheTemplateAndKeepsTheOldOneOnAnError) {
  test::HeadlessSuite suite;
  Disk& disk = suite.hostDisk;
  replaceTextFile(disk, "ITEMS.RPT", itemTemplate());
  EXPECT_EQ(compileTemplateFile(disk, "ITEMS.RPT"), "ITEMS.PRE");
  // The file must hold the same lines that compiling in memory gives, so writing neither adds nor
  // changes a line.
  EXPECT_EQ(readTextLines(disk, "ITEMS.PRE"), compileReportTemplate(itemTemplate(), "ITEMS.RPT"));

  // Taken as raw bytes from the host, so that even a rewrite with other line ends would be noticed
  // below.
  const std::string before = test::readHostFile(suite.path("ITEMS.PRE"));
  std::vector<std::string> broken = itemTemplate();
  // A comparison without its right side, which fails while the formula is parsed.
  broken[2] = templateLine('C', {{2, "NAME > "}});
  replaceTextFile(disk, "ITEMS.RPT", broken);
  EXPECT_THROW(compileTemplateFile(disk, "ITEMS.RPT"), TemplateCompileError);
  EXPECT_EQ(test::readHostFile(suite.path("ITEMS.PRE")), before);
  // A failed compile must not leave its temporary file behind either.
  EXPECT_FALSE(disk.exists(temporaryNameFor("ITEMS.PRE")));

  try {
    compileTemplateFile(disk, "NONE.RPT");
    FAIL();
  } catch (const Error& error) {
    // A missing template is reported as an ordinary file error with its number, since there is no
    // template line to point at.
    EXPECT_EQ(error.number(), err::kFileNotFound);
  }
  // Only an extension in the last part of the path is replaced. In A.B\DAILY the dot belongs to
  // the directory, so .PRE is appended to the whole name.
  EXPECT_EQ(preprocessedNameFor("DATA\\DAILY.RPT"), "DATA\\DAILY.PRE");
  EXPECT_EQ(preprocessedNameFor("DAILY"), "DAILY.PRE");
  EXPECT_EQ(preprocessedNameFor("A.B\\DAILY"), "A.B\\DAILY.PRE");
}

// What is no template is refused at its first line, without waiting or reading on: a
// FIFO under the template's name, a file of one endless line; and a column letter given
// twice is an error at its second line, not the second definition silently winning.
TEST(TemplateCompiler, WhatIsNoTemplateIsRefusedAtOnce) {
  test::HeadlessSuite suite;
  Disk& disk = suite.hostDisk;
  ASSERT_EQ(::mkfifo(suite.path("PIPE.RPT").c_str(), 0644), 0);
  try {
    compileTemplateFile(disk, "PIPE.RPT");
    ADD_FAILURE() << "a FIFO was read";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), err::kPathFileAccess) << error.what();
  }

  test::writeHostFile(suite.path("LONG.RPT"), "A" + std::string(8 << 20, 'x'));
  try {
    compileTemplateFile(disk, "LONG.RPT");
    ADD_FAILURE() << "a line of 8 MiB was taken";
  } catch (const TemplateCompileError& error) {
    EXPECT_EQ(error.headline(), "LONG.RPT:1:252: a template line is at most 251 characters long");
  }
  EXPECT_FALSE(disk.exists("LONG.PRE"));

  std::vector<std::string> twice = itemTemplate();
  twice.push_back(templateLine('H', {{2, "N"}, {10, "F2"}, {50, "B"}}));
  size_t first = 0;
  for (size_t i = 0; i < twice.size() - 1 && first == 0; ++i)
    if (twice[i][0] == 'H' && twice[i][49] == 'B') first = i + 1;
  try {
    compileReportTemplate(twice, "T.RPT");
    ADD_FAILURE() << "column B given twice was taken";
  } catch (const TemplateCompileError& error) {
    EXPECT_EQ(error.headline(), "T.RPT:" + std::to_string(twice.size()) +
                                    ":50: column B is defined twice (first at line " +
                                    std::to_string(first) + ")");
  }
}

}  // namespace
}  // namespace kps

namespace kps {
namespace {

int runIn(const test::TempDir& dir, const std::string& command) {
  // The cd takes effect only in the shell that system() starts, so the test's own directory stays
  // as it is. With && the command does not run at all if the cd fails.
  const int status = std::system(("cd '" + dir.path() + "' && " + command).c_str());
  // system() returns a wait status, not the exit code, so it has to be unpacked. A command ended
  // by a signal gives -1, which matches none of the statuses the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `kps compile` in a store directory finds the template in the data directory; an error
// is shown with its caret, ends with status 2 and leaves the .PRE as it was.
TEST(CompileCommand, CompilesInTheStoresDataDirectoryAndRefusesABrokenTemplate) {
  test::TempDir store;
  // The demo program fills the empty directory with a store, including the templates and their
  // .PRE files. Nothing below can work without it, hence ASSERT.
  ASSERT_EQ(runIn(store, "'" KPS_DEMO_EXECUTABLE "' . >/dev/null"), 0);
  const std::string pre = test::readHostFile(store.file("DATA/DAILYITM.PRE"));
  // Replaces the good file with other text, so that finding the original bytes again proves that
  // the command really wrote it.
  test::writeHostFile(store.file("DATA/DAILYITM.PRE"), "old\r\n");
  // The template is given by its bare name and has to be found in DATA, while the command runs in
  // the store directory above it.
  EXPECT_EQ(runIn(store, "'" KPS_EXECUTABLE "' compile DAILYITM.RPT >out.txt 2>err.txt"), 0)
      << test::readHostFile(store.file("err.txt"));
  EXPECT_EQ(test::readHostFile(store.file("DATA/DAILYITM.PRE")), pre);
  EXPECT_EQ(test::readHostFile(store.file("out.txt")),
            "kps: DATA\\DAILYITM.RPT compiled into DATA\\DAILYITM.PRE\n");

  std::string rpt = test::readHostFile(store.file("DATA/DAILYITM.RPT"));
  // Both texts are 12 characters long, the new one with a space at its end, so nothing after the
  // selection moves. The misspelt name is the only error.
  rpt.replace(rpt.find("QUANTITY > 0"), 12, "QUANTTY > 0 ");
  test::writeHostFile(store.file("DATA/DAILYITM.RPT"), rpt);
  // This time the name includes the directory, with the host's slash. The message below still
  // shows the file name alone.
  EXPECT_EQ(runIn(store, "'" KPS_EXECUTABLE "' compile DATA/DAILYITM.RPT 2>err.txt"), 2);
  const std::string error = test::readHostFile(store.file("err.txt"));
  EXPECT_TRUE(
      error.starts_with("DAILYITM.RPT:3:2: unknown name QUANTTY for the sales item "
                        "source\nCQUANTTY > 0\n ^\n"))
      << error;
  // Still the bytes of the successful compile: the failed one has not touched the file.
  EXPECT_EQ(test::readHostFile(store.file("DATA/DAILYITM.PRE")), pre);
  {
    // A run of the suite holds the store: its .PRE files are left alone.
    std::string busy;
    // The lock is held by this test process while the command runs as another one. The inner block
    // ends its life before the last command, which would otherwise also meet a held store.
    const auto lock = StoreLock::acquire(store.path(), "the night", busy);
    ASSERT_TRUE(lock) << busy;
    // The template is still the broken one, yet the status is 4 and not 2: the held store is
    // noticed before the template's error counts.
    EXPECT_EQ(runIn(store, "'" KPS_EXECUTABLE "' compile DAILYITM.RPT 2>err.txt"), 4);
  }
  // A template that does not exist ends with the same status as a broken one, so the message has
  // to name the file.
  EXPECT_EQ(runIn(store, "'" KPS_EXECUTABLE "' compile NOSUCH.RPT 2>err.txt"), 2);
  EXPECT_NE(test::readHostFile(store.file("err.txt")).find("NOSUCH.RPT"), std::string::npos);
}

// A template whose output directory the store does not have compiles, with a warning:
// the night cannot write its report there (and skips it).
TEST(CompileCommand, WarnsOfAnOutputDirectoryTheStoreDoesNotHave) {
  test::TempDir store;
  ASSERT_EQ(runIn(store, "'" KPS_DEMO_EXECUTABLE "' . >/dev/null"), 0);
  EXPECT_EQ(runIn(store, "'" KPS_EXECUTABLE "' compile DAILYITM.RPT >out.txt 2>err.txt"), 0);
  EXPECT_EQ(test::readHostFile(store.file("err.txt")), "");
  std::string rpt = test::readHostFile(store.file("DATA/DAILYITM.RPT"));
  ASSERT_EQ(rpt.substr(0, 9), "A3 DATA\\ ");
  rpt.replace(3, 5, "DATX\\");
  test::writeHostFile(store.file("DATA/DAILYITM.RPT"), rpt);
  EXPECT_EQ(runIn(store, "'" KPS_EXECUTABLE "' compile DAILYITM.RPT >out.txt 2>err.txt"), 0);
  EXPECT_EQ(test::readHostFile(store.file("err.txt")),
            "kps: warning: DATA\\DAILYITM.RPT writes its reports to DATX\\, a directory this "
            "store does not have: its report cannot be written (the night skips it)\n");
}

}  // namespace
}  // namespace kps
