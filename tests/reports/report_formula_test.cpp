#include "reports/report_formula.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/error.h"

namespace kps {
namespace {

using Kind = CompiledVariable::Kind;

// A formula of the given instructions, as the template reader leaves it.
CompiledFormula formula(std::vector<Instruction> instructions) {
  return {"", std::move(instructions)};
}

class Fields : public FieldTextSource {
 public:
  std::map<int, std::string> texts;
  std::string_view fieldText(int field) const override {
    auto it = texts.find(field);
    return it == texts.end() ? std::string_view() : std::string_view(it->second);
  }
};

// What the formulas read, with a few values in every list.
struct Inputs {
  std::vector<double> slots{0, 2.5, -4};
  std::vector<double> groupTotals{0, 10, 20};
  std::vector<double> reportTotals{0, 100, 200};
  std::vector<double> variables = std::vector<double>(27, 0);
  std::vector<double> numbers{0, 7, 3};
  std::vector<std::string> texts{"", "COLA", "COLA  ", "ZZ"};
  Fields fields;

  Inputs() {
    fields.texts[1] = "COLA  ";
    fields.texts[3] = "DIET COLA ";
    variables[1] = 11;
    variables[26] = 26;
  }
  FormulaData data(std::span<const double> vars = {}) const {
    return {slots,        groupTotals,
            reportTotals, vars.empty() ? std::span<const double>(variables) : vars,
            numbers,      texts,
            &fields};
  }
};

double run(std::vector<Instruction> instructions, const Inputs& inputs = Inputs()) {
  return evaluateForTesting(formula(std::move(instructions)), inputs.data());
}

int errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const Error& error) {
    return error.number();
  }
  return 0;
}

TEST(ReportFormulaTest, OperationsAndOperandCodes) {
  struct Case {
    std::vector<Instruction> compiled;
    double value;
  };
  const std::vector<Case> cases = {
      {{{'+', 1601, -1602}}, 4},     // constant 1 minus constant 2
      {{{'+', -1601, -1602}}, -10},  // both negated
      {{{'*', 1601, 1602}}, 21},
      {{{'/', 1601, 1602}}, 2.333333},  // the value of its text " 2.333333"
      {{{'/', 1601, 0}}, 0},            // division by 0
      {{{'+', 1001, 1002}}, -1.5},
      {{{'+', 1000, 0}}, 0},  // slot 0: nothing there
      {{{'+', 1201, 1226}}, 37},
      {{{'+', 1301, 1402}}, 210},
      {{{'+', 1700, 1601}}, 7},   // 1700 and above: 0
      {{{'+', 99999, 1601}}, 7},  // far beyond: 0
      {{{'+', 1101, 1601}}, 7},   // a text has the number 0
      {{{'+', -1501, 1601}}, 7},  // sign of a text ignored
      {{{'&', 1601, 1602}}, 3},
      {{{'?', 1601, 1602}}, 7},
      {{{'&', -1601, 1602}}, 1},  // -7 & 3
      {{{'~', 1601, 1602}}, -1},
      {{{'~', 1601, 1601}}, 0},
      {{{'$', 1602, 1602}}, -1},
      {{{'$', 1602, 1601}}, 0},
      {{{'%', 1602, 1601}}, -1},
      {{{'=', 1601, 1601}}, -1},
      {{{'<', 1602, 1601}}, -1},
      {{{'>', 1602, 1601}}, 0},
      // Each comparison of two numbers on either side and on equal ones.
      {{{'$', 1601, 1602}}, -1},
      {{{'%', 1601, 1602}}, 0},
      {{{'%', 1601, 1601}}, -1},
      {{{'=', 1601, 1602}}, 0},
      {{{'<', 1601, 1602}}, 0},
      {{{'<', 1601, 1601}}, 0},
      {{{'<', -1601, 1602}}, -1},  // -7 < 3
      {{{'>', 1601, 1602}}, -1},
      {{{'>', 1601, 1601}}, 0},
      {{{'~', -1601, 1601}}, -1},
      {{{'!', 1601, 1602}}, 0},  // an unknown operation
      // Text mode: the field's stored bytes, trailing spaces included.
      {{{'=', 1101, 1501}}, 0},
      {{{'=', 1101, 1502}}, -1},
      {{{'~', 1101, 1501}}, -1},
      {{{'<', 1501, 1503}}, -1},
      {{{'>', 1101, 1501}}, -1},  // "COLA  " sorts after its prefix "COLA"
      {{{'=', 1104, 0}}, -1},     // missing field (empty) equals a number (empty text)
      {{{'>', 1501, 1601}}, -1},  // a number counts as the empty text
      {{{'#', 1501, 1103}}, -1},  // "COLA" within "DIET COLA "
      {{{'#', 1503, 1103}}, 0},
      {{{'#', 1500, 1103}}, -1},  // the empty text is within any text
      {{{'#', 1500, 1104}}, 0},   // but not within the empty text
      // Results of earlier instructions, codes 1-999.
      {{Instruction{'+', 1601, 0}, Instruction{'*', 1, 1602}}, 21},
      {{Instruction{'+', 1601, 0}, Instruction{'+', -1, 0}}, -7},
      {{{'+', 2, 1601}}, 7},  // a later instruction's result is 0 until it is computed
      {{}, 0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(run(c.compiled), c.value) << "case " << (&c - cases.data());
}

// Every result is kept in single precision, the last one too, and the formula's value is
// the number its text (7 significant digits) stands for.
TEST(ReportFormulaTest, ResultsAreSinglesAndTheValueIsItsTextsNumber) {
  struct Case {
    std::vector<Instruction> compiled;
    std::vector<double> numbers;
    double value;
  };
  const double price = static_cast<float>(12.99);  // as a single field holds it
  const std::vector<Case> cases = {
      {{{'*', 1601, 1602}}, {0, price, 3}, 38.97},  // not 38.9699993
      {{{'+', 1601, 0}}, {0, 12345.678}, 12345.68},
      {{{'+', 1601, 1602}}, {0, 9999999, 0.4}, 9999999},
      {{{'+', 1601, 1602}}, {0, 12345678, 1}, 12345680},  // " 1.234568E+07"
      {{{'/', 1601, 1602}}, {0, 1, 3}, 0.3333333},
      {{{'+', -1601, 0}}, {0, 0.125}, -0.125},
      // 0.1 x 3 kept as a single for the second instruction, whose text is " .3".
      {{Instruction{'*', 1601, 1602}, Instruction{'+', 1, 0}}, {0, 0.1, 3}, 0.3},
      // 2^24 + 1 is no single: each result is kept as 16777216, whose 7 digits are 16777220.
      {{Instruction{'+', 1601, 1602}, Instruction{'+', 1, 1602}}, {0, 16777216, 1}, 16777220},
  };
  for (const Case& c : cases) {
    Inputs inputs;
    inputs.numbers = c.numbers;
    EXPECT_EQ(run(c.compiled, inputs), c.value) << "case " << (&c - cases.data());
  }
  // A result referenced by a later instruction is the single, not the text's number.
  Inputs inputs;
  inputs.numbers = {0, 1, 3, 3000000};
  const double referenced = run({Instruction{'/', 1601, 1602}, Instruction{'*', 1, 1603}}, inputs);
  EXPECT_EQ(referenced, numberTextValue(static_cast<float>(1.0 / 3) * 3000000.0));
  EXPECT_EQ(referenced, 1000000);  // from .3333333 it would be 999999.9
}

TEST(ReportFormulaTest, RefusedOperandsAndValues) {
  struct Case {
    std::vector<Instruction> compiled;
    int error;
  };
  const std::vector<Case> cases = {
      {{{'&', 1601, 0}}, 0},
      {{Instruction{'*', 1601, 1602}, Instruction{'*', 1, 1}, Instruction{'*', 2, 2},
        Instruction{'&', 3, 0}},
       err::kOverflow},
      {{{'?', -1601, 0}}, 0},
      {{{'&', 1401, 0}}, 0},                          // 100 is fine
      {{{'&', 1001, 0}}, 0},                          // 2.5 rounds into range
      {{{'+', 1603, 0}}, err::kSubscriptOutOfRange},  // no third numeric constant
      {{{'+', 1504, 0}}, err::kSubscriptOutOfRange},
      {{{'+', 1003, 0}}, err::kSubscriptOutOfRange},
      {{{'+', 1227, 0}}, err::kSubscriptOutOfRange},  // no 27th variable
      {{{'+', 1303, 0}}, err::kSubscriptOutOfRange},
      {{{'+', 1403, 0}}, err::kSubscriptOutOfRange},
      {{{'+', 51, 0}}, err::kSubscriptOutOfRange},  // results go to 50
      {{{'+', 50, 0}}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { run(c.compiled); }), c.error) << "case " << (&c - cases.data());

  Inputs big;
  big.numbers = {0, 32767.4, 32767.6, -32768.4, -32768.6};
  EXPECT_EQ(run({{'?', 1601, 0}}, big), 32767);
  EXPECT_EQ(errorOf([&] { run({{'?', 1602, 0}}, big); }), err::kOverflow);
  EXPECT_EQ(run({{'&', 1603, 1603}}, big), -32768);
  EXPECT_EQ(errorOf([&] { run({{'&', 0, 1604}}, big); }), err::kOverflow);

  std::vector<Instruction> tooLong(51, {'+', 1601, 0});
  EXPECT_EQ(errorOf([&] { run(tooLong); }), err::kSubscriptOutOfRange);
  tooLong.pop_back();
  EXPECT_EQ(run(tooLong), 7);
}

TEST(ReportFormulaTest, Selection) {
  struct Case {
    double condition;
    bool selected;
  };
  const std::vector<Case> cases = {{0.4, false}, {-0.4, false}, {0, false},  {-1, true},
                                   {1, true},    {0.5, true},   {-0.6, true}};
  for (const Case& c : cases) {
    Inputs inputs;
    inputs.numbers = {0, c.condition};
    EXPECT_EQ(Selection(false, formula({{'+', 1601, 0}}), inputs.data()).selects(), c.selected)
        << c.condition;
  }
  Inputs inputs;
  EXPECT_TRUE(Selection(true, formula({{'=', 1101, 1501}}), inputs.data()).selects());
  EXPECT_TRUE(Selection(false, formula({{'=', 1101, 1502}}), inputs.data()).selects());
  EXPECT_FALSE(Selection(false, formula({{'=', 1101, 1501}}), inputs.data()).selects());
}

// Records of two groups: variable A is a report running total of slot 1, B a group
// running total of slot 1, C the plain value of A + B, D a definition too short to count.
TEST(ReportFormulaTest, RunningTotalsAndLetterOrder) {
  std::vector<CompiledVariable> definitions(26);
  definitions[0] = {Kind::kReportRunning, formula({{'+', 1001, 0}})};
  definitions[1] = {Kind::kGroupRunning, formula({{'+', 1001, 0}})};
  definitions[2] = {Kind::kPlain, formula({{'+', 1201, 1202}})};
  definitions[3] = {Kind::kUnchanged, formula({{'+', 1601, 0}})};
  definitions[4] = {Kind::kPlain, formula({{'+', 1206, 0}})};  // E sees F of the previous record
  definitions[5] = {Kind::kPlain, formula({{'+', 1201, 0}})};  // F sees A of this record
  Inputs inputs;
  ReportVariables variables(definitions, inputs.data());
  struct Step {
    double slot;
    bool newGroup;
    double a, b, c, e, f;
  };
  const std::vector<Step> steps = {
      {1, false, 1, 1, 2, 0, 1},
      {2, false, 3, 3, 6, 1, 3},
      {4, true, 7, 4, 11, 3, 7},
      {8, false, 15, 12, 27, 7, 15},
  };
  for (const Step& s : steps) {
    inputs.slots[1] = s.slot;
    variables.compute(s.newGroup);
    EXPECT_EQ(variables.value(1), s.a);
    EXPECT_EQ(variables.value(2), s.b);
    EXPECT_EQ(variables.value(3), s.c);
    EXPECT_EQ(variables.value(4), 0);
    EXPECT_EQ(variables.value(5), s.e);
    EXPECT_EQ(variables.value(6), s.f);
  }
}

// Computed column by column, or bound once and computed record after record: the same
// texts and totals, and a slot past what exists is refused (9) when computed.
TEST(ReportFormulaTest, ColumnsFillTheirSlotsAndTotals) {
  using Compute = std::function<void(std::span<const ColumnDefinition>, bool, bool,
                                     const FieldTextSource*, ColumnValues&)>;
  const std::vector<Compute> ways = {
      computeColumnsForTesting,
      [](std::span<const ColumnDefinition> columns, bool totals, bool printed,
         const FieldTextSource* fields, ColumnValues& values) {
        PreparedColumns(columns, totals, printed, fields, values).compute();
      },
  };
  for (const Compute& compute : ways) {
    Inputs inputs;
    inputs.fields.texts[5] = "12.5 EACH";
    std::vector<ColumnDefinition> columns(4);
    columns[0] = {'A', 1, false, 1, 0, {}};
    columns[1] = {'N', 0, true, 2, 1, PreparedFormula(formula({{'*', 1001, 1601}}), inputs.data())};
    columns[2] = {'A', 5, true, 3, 2, {}};  // a text's numeric value goes into totals
    columns[3] = {' ', 0, true,
                  4,   2, PreparedFormula(formula({{'+', 1601, 0}}), inputs.data())};  // skipped
    ColumnValues values{std::vector<FormatValue>(5, 0.0), std::vector<double>(3, 0),
                        std::vector<double>(3, 0)};
    compute(columns, true, true, &inputs.fields, values);
    compute(columns, true, true, &inputs.fields, values);
    EXPECT_EQ(std::get<std::string>(values.texts[1]), "COLA  ");
    EXPECT_EQ(std::get<double>(values.texts[2]), 17.5);
    EXPECT_EQ(std::get<std::string>(values.texts[3]), "12.5 EACH");
    EXPECT_EQ(std::get<double>(values.texts[4]), 0);
    EXPECT_EQ(values.groupTotals, (std::vector<double>{0, 35, 25}));
    EXPECT_EQ(values.reportTotals, (std::vector<double>{0, 35, 25}));

    ColumnValues untotalled{std::vector<FormatValue>(5, 0.0), std::vector<double>(1, 0),
                            std::vector<double>(1, 0)};
    compute(columns, false, true, &inputs.fields, untotalled);
    EXPECT_EQ(untotalled.groupTotals[0], 0);

    // A summary report prints no column texts: the untotalled stored text is not taken.
    ColumnValues summary{std::vector<FormatValue>(5, 0.0), std::vector<double>(3, 0),
                         std::vector<double>(3, 0)};
    compute(columns, true, false, &inputs.fields, summary);
    EXPECT_EQ(std::get<double>(summary.texts[1]), 0);
    EXPECT_EQ(std::get<std::string>(summary.texts[3]), "12.5 EACH");
    EXPECT_EQ(summary.reportTotals, (std::vector<double>{0, 17.5, 12.5}));

    for (ColumnValues cut : {ColumnValues{std::vector<FormatValue>(3, 0.0),
                                          std::vector<double>(3, 0), std::vector<double>(3, 0)},
                             ColumnValues{std::vector<FormatValue>(5, 0.0),
                                          std::vector<double>(2, 0), std::vector<double>(2, 0)}})
      EXPECT_EQ(errorOf([&] { compute(columns, true, true, &inputs.fields, cut); }),
                err::kSubscriptOutOfRange);
  }
}

// A slot that only a text column writes may be read from the record by the caller: its
// text is not copied, its totals still are; a slot a text column shares is kept as before.
TEST(ReportFormulaTest, TextsLeftInTheRecordStillAddUp) {
  Inputs inputs;
  inputs.fields.texts[5] = "12.5 EACH";
  std::vector<ColumnDefinition> columns(3);
  columns[0] = {'A', 5, true, 1, 1, {}};
  columns[1] = {'A', 1, false, 2, 0, {}};  // shares slot 2 with the computed column after it
  columns[2] = {'N', 0, false, 2, 0, PreparedFormula(formula({{'*', 1001, 1601}}), inputs.data())};
  const std::vector<int> sole = PreparedColumns::soleTextSlots(columns);
  EXPECT_EQ(sole, std::vector<int>{1});
  const std::vector<int> left = {1, 2};
  ColumnValues values{std::vector<FormatValue>(3, 0.0), std::vector<double>(2, 0),
                      std::vector<double>(2, 0)};
  const PreparedColumns prepared(columns, true, true, &inputs.fields, values, left);
  prepared.compute();
  prepared.compute();
  EXPECT_EQ(std::get<double>(values.texts[1]), 0);  // left in the record
  EXPECT_EQ(std::get<double>(values.texts[2]), 17.5);
  EXPECT_EQ(values.groupTotals, (std::vector<double>{0, 25}));
  EXPECT_EQ(values.reportTotals, (std::vector<double>{0, 25}));
}

}  // namespace
}  // namespace kps
