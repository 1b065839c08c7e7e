#pragma once
// The preprocessed template (name.PRE in the data directory): the report in compiled form,
// one item per line in a fixed order. F is the number of format slots (line 12).
//
//   1           accumulation flags: position f "1" when field f takes part in totals
//   2           pass switches: position 1 "1" report-wide field totals before printing,
//               position 2 "1" each group's field totals before the group is printed
//   3           value slot of each field: position f the slot letter of field f
//   4           number of value slots V
//   5           field kinds: position f the kind letter of field f (A, N, I, S, D)
//   6, 7, 8     first, second, third sort field (0 = none); the first is the group field
//   9           page width: "S" + n a narrow report n wide, anything else wide
//   10          not used by the report writer
//   11          format slot letter of each column (position c = column c)
//   12          number of format slots F
//   13          total slot letter of each column
//   14          number of total slots T
//   15          print line: literal slot, then pairs (column letter, literal slot)
//   16..15+F    format templates 1..F
//   16+F..16+2F literal texts 1..F+1
//   17+2F       line width W
//   18+2F..     compiled formulas of columns A-Z (26 lines)
//   44+2F..     compiled definitions of variables A-Z (26 lines)
//   70+2F       compiled selection condition, or a text holding "NONE"
//   then        numeric constants, one a line, ended by "end"
//   then        text constants, one a line, ended by "end"
//
// Slot letters are lower case ("a" = slot 1: code - 96; a character below "a", such as a
// space, means no slot); column letters upper case ("A" = column 1). Numbers are decimal
// text read by their numeric value. The compiled lines are cut at their first two
// consecutive spaces. At most 50 numeric and 50 text constants.
//
// Compiled formula: instructions of 11 characters, at most 50: character 1 the operation,
// 2-6 operand A's code, 7-11 operand B's code (decimal, possibly negative; the sign
// negates a number operand). Operand codes by magnitude:
//   0            the value 0
//   1-999        result of instruction (code) of the same formula (an earlier one)
//   1000-1099    value slot (code - 1000) of the current record
//   1100-1199    text of field (code - 1100) of the current record, as stored
//   1200-1299    variable (code - 1200), 1 = A ... 26 = Z
//   1300-1399    group field total of value slot (code - 1300)
//   1400-1499    report field total of value slot (code - 1400)
//   1500-1599    text constant (code - 1500)
//   1600-1699    numeric constant (code - 1600)
//   1700 and up  the value 0
//
// The reader refuses what would make a later program read outside the template: a
// missing line; a count that is no whole number, or that the lines do not match (lines
// left after the text constants' "end", a print line of even length); a slot letter past
// its count; a column letter outside A-Z; a sort field outside 0-99; a formula whose
// length is not a multiple of 11 or that has more than 50 instructions; an operand code
// that points at an instruction not before its own, a value slot, variable or constant
// that does not exist; more than 50 constants of a kind. A refusal is a
// PreprocessedTemplateError naming the file, the line (from 1) and what is wrong. After a
// successful read every slot, letter and code in the structure below lies in range, so
// users index without further checks.

#include <array>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "platform/error.h"

namespace kps {

class Runtime;

inline constexpr size_t kCompiledColumns = 26;    // A-Z
inline constexpr size_t kCompiledVariables = 26;  // A-Z
inline constexpr size_t kMaxTemplateConstants = 50;
inline constexpr size_t kMaxInstructions = 50;
inline constexpr size_t kInstructionLength = 11;
inline constexpr size_t kMaxSortFields = 3;

// Operand code ranges (see above); an operand's code is signed, its range is that of
// its magnitude.
namespace operand {
inline constexpr int kResultFirst = 1;
inline constexpr int kResultLast = 999;
inline constexpr int kValueSlot = 1000;
inline constexpr int kFieldText = 1100;
inline constexpr int kVariable = 1200;
inline constexpr int kGroupTotal = 1300;
inline constexpr int kReportTotal = 1400;
inline constexpr int kTextConstant = 1500;
inline constexpr int kNumericConstant = 1600;
inline constexpr int kZeroFrom = 1700;
}  // namespace operand

// One instruction: the operation character and the two operand codes, each the numeric
// value of its five characters rounded to whole (signed).
struct Instruction {
  char operation = ' ';
  int a = 0;
  int b = 0;
};

struct CompiledFormula {
  std::string text;  // the line as read, cut at its first two consecutive spaces
  std::vector<Instruction> instructions;
  bool empty() const { return instructions.empty(); }
};

// A variable's compiled definition. Shorter than three characters: the variable does not
// change (kUnchanged). Containing "RUN": a running total, of the group when it contains
// "RUNG", else of the report; its formula starts four characters after "RUN". Otherwise
// the whole text is the formula (kPlain).
struct CompiledVariable {
  enum class Kind { kUnchanged, kPlain, kReportRunning, kGroupRunning };
  Kind kind = Kind::kUnchanged;
  CompiledFormula formula;
};

// The print line's items after the first literal: column c (1-26) then literal slot.
struct PrintItem {
  int column = 0;
  int literal = 0;
};

struct PreprocessedTemplate {
  std::string fileName;  // as opened, for messages

  // Lines 1-5. Per field f (from 1): position f of the line; fields past a line's end
  // have no flag, no slot and kind " " (which counts as A).
  std::string accumulationFlags;                 // line 1
  std::string passSwitches;                      // line 2
  std::string valueSlotLetters;                  // line 3
  int valueSlotCount = 0;                        // line 4: V
  std::string fieldKinds;                        // line 5
  std::array<int, kMaxSortFields> sortFields{};  // lines 6-8, 0 = none
  std::string pageWidth;                         // line 9 as read
  std::string unusedLine10;                      // line 10
  std::string formatSlotLetters;                 // line 11
  int formatSlotCount = 0;                       // line 12: F
  std::string totalSlotLetters;                  // line 13
  int totalSlotCount = 0;                        // line 14: T
  std::string printLineText;                     // line 15 as read
  int printLineFirstLiteral = 0;                 // line 15: the literal slot it starts with (1-F+1)
  std::vector<PrintItem> printLine;              // then (column, literal) pairs
  std::vector<std::string> formats;              // lines 16..15+F: formats[i] is format slot i + 1
  std::vector<std::string> literals;             // lines 16+F..16+2F: literals[i] is slot i + 1
  int lineWidth = 0;                             // line 17+2F: W
  std::array<CompiledFormula, kCompiledColumns> columnFormulas;  // index 0 = column A
  std::array<CompiledVariable, kCompiledVariables> variables;    // index 0 = variable A
  CompiledFormula selection;                                     // empty when selectsAll
  bool selectsAll = false;                                       // the selection line holds "NONE"
  std::string selectionText;                                     // line 70+2F as read and cut
  std::vector<double> numericConstants;    // numericConstants[i] is constant i + 1
  std::vector<std::string> textConstants;  // whole lines, spaces kept

  // Field f's flag (line 1 position f is "1").
  bool accumulates(int field) const;
  // Field f's value slot (1-V), 0 for none.
  int valueSlot(int field) const;
  // Field f's kind letter, " " past the line's end.
  char fieldKind(int field) const;
  bool reportPass() const { return !passSwitches.empty() && passSwitches[0] == '1'; }
  bool groupPass() const { return passSwitches.size() > 1 && passSwitches[1] == '1'; }
  // Line 9 "S" + n: n, the narrow width; 0 for a wide report.
  int narrowWidth() const;
  // Column c's (1-26) format slot (1-F) and total slot (1-T), 0 for none.
  int formatSlot(int column) const;
  int totalSlot(int column) const;
  bool hasSortFields() const { return sortFields[0] || sortFields[1] || sortFields[2]; }
};

// A malformed template: the file, the line (from 1) and what is wrong, in what().
class PreprocessedTemplateError : public Error {
 public:
  PreprocessedTemplateError(int number, std::string file, size_t line, const std::string& reason);
  const std::string& file() const { return file_; }
  size_t line() const { return line_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_;
  size_t line_;
  std::string reason_;
};

// Parses the lines (each without its line end); `fileName` names the file in refusals.
PreprocessedTemplate parsePreprocessedTemplate(const std::vector<std::string>& lines,
                                               const std::string& fileName);

// Reads `dosName` (53 when it does not exist).
PreprocessedTemplate readPreprocessedTemplate(Disk& disk, const std::string& dosName);

// For a program: reads the template; a refusal goes to the error trap with the file, its
// line and the reason as the operation text (shown and logged with the error).
PreprocessedTemplate loadPreprocessedTemplate(
    Runtime& runtime, const std::string& dosName,
    std::source_location where = std::source_location::current());

// Slot number of a slot letter (code - 96), 0 for a character below "a".
int slotNumber(char letter);

}  // namespace kps
