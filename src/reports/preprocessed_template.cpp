/*
 * Turns the lines of a compiled template into a PreprocessedTemplate, or throws at the first thing
 * that does not fit. The parser takes the lines strictly in order, each step starting where the
 * one before stopped, and counts read on the way bound the slot letters and table sizes. Formulas
 * are only collected while reading; their operands are checked at the end, because the constants
 * they may name come after them. The lookup methods then answer from the stored letter lines, with
 * 0 or a space for a position that has no entry.
 */
#include "reports/preprocessed_template.h"

#include <cmath>
#include <optional>

#include "frame/located.h"
#include "frame/numeric_value.h"
#include "frame/record.h"
#include "frame/runtime.h"
#include "frame/text_file.h"

namespace kps {
namespace {

constexpr std::string_view kEndMarker = "end";
constexpr std::string_view kSelectAll = "NONE";
constexpr int kLastFieldNumber = 99;
constexpr int kLongestText = static_cast<int>(SharedContext::kMaxTextLength);

// The numeric value of a count or number line when it is whole and in [low, high].
std::optional<int> wholeNumber(const std::string& text, int low, int high) {
  const double value = leadingNumber(text);
  // The range is tested before the cast below, since converting a double that does not fit an int
  // is undefined. With a range of 0 to 99, 2.5 and 100 are refused and 99 passes.
  if (!std::isfinite(value) || value != std::floor(value) || value < low || value > high)
    return std::nullopt;
  return static_cast<int>(value);
}

// A formula waiting for its operand check until the constants are known.
struct PendingFormula {
  // Points into the parser's result_. The formulas sit in fixed arrays or directly in the
  // structure, so the pointer holds until run() moves the result out.
  CompiledFormula* formula;
  size_t line;
};

class Parser {
 public:
  Parser(const std::vector<std::string>& lines, const std::string& fileName)
      : lines_(lines), fileName_(fileName) {
    result_.fileName = fileName;
  }

  // The order of the calls is the order of the lines in the file. Call it once per parser: the
  // result is moved out at the end.
  PreprocessedTemplate run() {
    readFieldLines();
    readColumnLines();
    readTables();
    readFormulas();
    readConstants();
    checkNothingFollows();
    for (const PendingFormula& pending : pending_) checkOperands(*pending.formula, pending.line);
    return std::move(result_);
  }

 private:
  [[noreturn]] void refuse(size_t line, const std::string& reason,
                           int number = err::kSubscriptOutOfRange) {
    throw PreprocessedTemplateError(number, fileName_, line, reason);
  }

  const std::string& next() {
    if (position_ >= lines_.size()) refuse(position_ + 1, "line missing", err::kInputPastEnd);
    return lines_[position_++];
  }
  size_t lineNumber() const { return position_; }  // of the line last taken

  int count(int low, int high, const char* what) {
    const std::string& text = next();
    std::optional<int> value = wholeNumber(text, low, high);
    if (!value)
      refuse(lineNumber(), std::string(what) + " \"" + text + "\" is not a whole number from " +
                               std::to_string(low) + " to " + std::to_string(high));
    return *value;
  }

  // Every slot letter of `letters` (the first `limit` positions) lies within `slots`.
  void checkSlots(const std::string& letters, size_t limit, int slots, const char* what) {
    for (size_t i = 0; i < letters.size() && i < limit; ++i) {
      // A character below "a" gives 0 and passes as "no slot". With 3 slots, "c" passes and "d" is
      // refused.
      const int slot = slotNumber(letters[i]);
      if (slot > slots)
        refuse(letterLine_, std::string(what) + " slot \"" + letters[i] + "\" at position " +
                                std::to_string(i + 1) + " past the " + std::to_string(slots) +
                                " that exist");
    }
  }

  void readFieldLines() {
    result_.accumulationFlags = next();
    result_.passSwitches = next();
    result_.valueSlotLetters = next();
    // Kept because count() takes the next line, while a bad letter must be reported on the line of
    // the letters.
    const size_t slotLine = lineNumber();
    result_.valueSlotCount = count(0, 255, "number of value slots");
    letterLine_ = slotLine;
    checkSlots(result_.valueSlotLetters, std::string::npos, result_.valueSlotCount, "value");
    result_.fieldKinds = next();
    for (int& field : result_.sortFields) field = count(0, kLastFieldNumber, "sort field");
    result_.pageWidth = next();
    // Only a width starting with "S" is checked; other text means wide. "S80" passes, "S2.5" does
    // not. narrowWidth() relies on this when it casts the number to int.
    if (!result_.pageWidth.empty() && result_.pageWidth.front() == 'S' &&
        !wholeNumber(result_.pageWidth.substr(1), 0, kLongestText))
      refuse(lineNumber(), "page width \"" + result_.pageWidth + "\" out of range");
    // Taken all the same, so that the lines after it stay in step.
    result_.unusedLine10 = next();
  }

  void readColumnLines() {
    result_.formatSlotLetters = next();
    letterLine_ = lineNumber();
    result_.formatSlotCount = count(0, 255, "number of format slots");
    // Letters past column 26 are not checked; formatSlot() and totalSlot() never look at them.
    checkSlots(result_.formatSlotLetters, kCompiledColumns, result_.formatSlotCount, "format");
    result_.totalSlotLetters = next();
    letterLine_ = lineNumber();
    result_.totalSlotCount = count(0, 255, "number of total slots");
    checkSlots(result_.totalSlotLetters, kCompiledColumns, result_.totalSlotCount, "total");
    readPrintLine();
  }

  void readPrintLine() {
    const std::string& text = next();
    result_.printLineText = text;
    const int literals = result_.formatSlotCount + 1;
    // One literal and then pairs make an odd length. An empty line is even and refused here too,
    // so reading its first character below is in bounds.
    if (text.size() % 2 == 0) refuse(lineNumber(), "print line does not end with a literal slot");
    auto literal = [&](size_t i) {
      const int slot = slotNumber(text[i]);
      if (slot > literals)
        refuse(lineNumber(), "literal slot \"" + std::string(1, text[i]) + "\" at position " +
                                 std::to_string(i + 1) + " past the " + std::to_string(literals) +
                                 " that exist");
      return slot;
    };
    result_.printLineFirstLiteral = literal(0);
    // "aBbCc" gives first literal 1, then column 2 with literal 2 and column 3 with literal 3.
    for (size_t i = 1; i + 1 < text.size(); i += 2) {
      const char column = text[i];
      if (column < 'A' || column > 'Z')
        refuse(lineNumber(), "column letter \"" + std::string(1, column) + "\" at position " +
                                 std::to_string(i + 1) + " is not A to Z");
      result_.printLine.push_back({column - 'A' + 1, literal(i + 1)});
    }
  }

  void readTables() {
    const size_t formats = static_cast<size_t>(result_.formatSlotCount);
    for (size_t i = 0; i < formats; ++i) result_.formats.push_back(next());
    // One literal more than formats, hence <=: 2 formats are followed by 3 literals.
    for (size_t i = 0; i <= formats; ++i) result_.literals.push_back(next());
    result_.lineWidth = count(1, kLongestText, "line width");
  }

  void takeFormula(CompiledFormula& formula, std::string text) {
    formula.text = std::move(text);
    formula.instructions.clear();
    // Call this before another line is taken: the number noted here is that of the line last read,
    // and a refusal made after the whole file is read still names it.
    pending_.push_back({&formula, lineNumber()});
  }

  void readFormulas() {
    for (CompiledFormula& column : result_.columnFormulas)
      takeFormula(column, std::string(cutAtDoubleSpace(next())));
    for (CompiledVariable& variable : result_.variables) readVariable(variable);
    result_.selectionText = cutAtDoubleSpace(next());
    // "NONE" anywhere in the line selects every record. The formula is then not queued and its
    // instruction list stays empty.
    result_.selectsAll = result_.selectionText.find(kSelectAll) != std::string::npos;
    if (!result_.selectsAll) takeFormula(result_.selection, result_.selectionText);
  }

  void readVariable(CompiledVariable& variable) {
    const std::string text(cutAtDoubleSpace(next()));
    // The text is kept, but no formula is queued, so its length and content are not checked.
    if (text.size() < 3) {
      variable.kind = CompiledVariable::Kind::kUnchanged;
      variable.formula.text = text;
      return;
    }
    const size_t run = text.find("RUN");
    if (run == std::string::npos) {
      variable.kind = CompiledVariable::Kind::kPlain;
      takeFormula(variable.formula, text);
      return;
    }
    // Both kinds contain "RUN", so the longer "RUNG" decides between them.
    variable.kind = text.find("RUNG") != std::string::npos ? CompiledVariable::Kind::kGroupRunning
                                                           : CompiledVariable::Kind::kReportRunning;
    // Skips "RUN" and the one character after it, whether that is "G" or not. A bare "RUN" has
    // size 3, where substr(4) would throw, so it gets an empty formula.
    takeFormula(variable.formula, run + 4 < text.size() ? text.substr(run + 4) : std::string());
  }

  // Lines up to "end", at most kMaxTemplateConstants of them.
  std::vector<std::string> constantLines(const char* what) {
    std::vector<std::string> constants;
    for (;;) {
      const std::string& line = next();
      // Must match exactly, so a text constant cannot itself be "end". If the marker is absent,
      // next() refuses once the lines run out.
      if (line == kEndMarker) return constants;
      // Tested after the end marker, so 50 constants followed by "end" pass and a 51st is refused.
      if (constants.size() == kMaxTemplateConstants)
        refuse(lineNumber(), std::string("more than 50 ") + what + " constants");
      constants.push_back(line);
    }
  }

  void readConstants() {
    // The numeric block comes first in the file. Text constants are stored as whole lines, without
    // the cut at two spaces that formulas get.
    for (const std::string& line : constantLines("numeric"))
      result_.numericConstants.push_back(leadingNumber(line));
    result_.textConstants = constantLines("text");
  }

  // Blank lines at the end are tolerated; anything else means a count that does not
  // match the lines.
  void checkNothingFollows() {
    for (size_t i = position_; i < lines_.size(); ++i)
      if (!lines_[i].empty()) refuse(i + 1, "line after the text constants' \"end\"");
  }

  void checkOperands(CompiledFormula& formula, size_t line) {
    const std::string& text = formula.text;
    // An empty text has length 0, passes, and yields a formula without instructions.
    if (text.size() % kInstructionLength != 0)
      refuse(line, "formula length " + std::to_string(text.size()) + " is not a multiple of 11");
    const size_t count = text.size() / kInstructionLength;
    if (count > kMaxInstructions) refuse(line, "more than 50 instructions");
    for (size_t k = 0; k < count; ++k) {
      const std::string_view instruction = std::string_view(text).substr(k * kInstructionLength);
      // "+01001-1601" becomes operation "+", a = 1001 and b = -1601: value slot 1 and numeric
      // constant 1, the latter with its sign.
      Instruction decoded{instruction[0], code(instruction.substr(1, 5)),
                          code(instruction.substr(6, 5))};
      // Instructions count from 1 in operand codes, hence k + 1.
      checkOperand(decoded.a, k + 1, line);
      checkOperand(decoded.b, k + 1, line);
      formula.instructions.push_back(decoded);
    }
  }

  static int code(std::string_view text) {
    return static_cast<int>(std::lround(leadingNumber(text)));
  }

  void checkOperand(int signedCode, size_t instruction, size_t line) {
    // The sign plays no part in the range, so -1601 is checked like 1601.
    const int code = std::abs(signedCode);
    const int slots = result_.valueSlotCount;
    // Slots count from 1, so the base itself is refused: with base 1000 and 3 slots, 1001 to 1003
    // pass, 1000 and 1004 do not.
    auto within = [&](int base, int last) { return code - base >= 1 && code - base <= last; };
    bool ok = true;
    // The ranges are tested in rising order after this, so each branch needs only its upper bound;
    // a new range has to go in at its place. A result code must be below the instruction's own
    // number: instruction 3 may use results 1 and 2, instruction 1 none. Both kinds of field total
    // are bounded by the number of value slots.
    if (code >= operand::kZeroFrom || code == 0)
      ok = true;
    else if (code <= operand::kResultLast)
      ok = static_cast<size_t>(code) < instruction;
    else if (code < operand::kFieldText)
      ok = within(operand::kValueSlot, slots);
    else if (code < operand::kVariable)
      ok = true;  // a field the layout lacks reads empty
    else if (code < operand::kGroupTotal)
      ok = within(operand::kVariable, kCompiledVariables);
    else if (code < operand::kReportTotal)
      ok = within(operand::kGroupTotal, slots);
    else if (code < operand::kTextConstant)
      ok = within(operand::kReportTotal, slots);
    else if (code < operand::kNumericConstant)
      ok = within(operand::kTextConstant, static_cast<int>(result_.textConstants.size()));
    else
      ok = within(operand::kNumericConstant, static_cast<int>(result_.numericConstants.size()));
    if (!ok)
      refuse(line, "instruction " + std::to_string(instruction) + ": operand code " +
                       std::to_string(signedCode) + " points past what exists");
  }

  const std::vector<std::string>& lines_;
  std::string fileName_;
  size_t position_ = 0;
  size_t letterLine_ = 0;  // the line of the slot letters being checked
  PreprocessedTemplate result_;
  // In line order, so the earliest bad formula is the one reported.
  std::vector<PendingFormula> pending_;
};

// Positions count from 1. Outside the text the answer is a space, which slotNumber() turns into 0
// and accumulates() into false.
char charAt(const std::string& text, int position) {
  return position >= 1 && static_cast<size_t>(position) <= text.size()
             ? text[static_cast<size_t>(position) - 1]
             : ' ';
}

}  // namespace

int slotNumber(char letter) {
  // Without the cast, a character above 127 could be negative and pass for "no slot". As it is,
  // "a" (97) gives 1 and code 255 gives 159, which the slot checks compare with the count.
  const int code = static_cast<unsigned char>(letter);
  return code >= 'a' ? code - 96 : 0;
}

bool PreprocessedTemplate::accumulates(int field) const {
  return charAt(accumulationFlags, field) == '1';
}

int PreprocessedTemplate::valueSlot(int field) const {
  return slotNumber(charAt(valueSlotLetters, field));
}

char PreprocessedTemplate::fieldKind(int field) const {
  return charAt(fieldKinds, field);
}

int PreprocessedTemplate::narrowWidth() const {
  if (pageWidth.empty() || pageWidth.front() != 'S') return 0;
  // "S80" gives 80. "S0" gives 0, which callers cannot tell from a wide report.
  return static_cast<int>(leadingNumber(pageWidth.substr(1)));
}

int PreprocessedTemplate::formatSlot(int column) const {
  // This bound has to match the limit used by checkSlots(): a letter past column 26 may name a
  // slot that does not exist.
  return column >= 1 && column <= static_cast<int>(kCompiledColumns)
             ? slotNumber(charAt(formatSlotLetters, column))
             : 0;
}

int PreprocessedTemplate::totalSlot(int column) const {
  return column >= 1 && column <= static_cast<int>(kCompiledColumns)
             ? slotNumber(charAt(totalSlotLetters, column))
             : 0;
}

// The base class is built before the members, so the message still reads `file` before it is moved
// into file_.
PreprocessedTemplateError::PreprocessedTemplateError(int number, std::string file, size_t line,
                                                     const std::string& reason)
    : Error(number, file + " line " + std::to_string(line) + ": " + reason),
      file_(std::move(file)),
      line_(line),
      reason_(reason) {}

PreprocessedTemplate parsePreprocessedTemplate(const std::vector<std::string>& lines,
                                               const std::string& fileName) {
  return Parser(lines, fileName).run();
}

PreprocessedTemplate readPreprocessedTemplate(Disk& disk, const std::string& dosName) {
  return parsePreprocessedTemplate(readTextLines(disk, dosName), dosName);
}

PreprocessedTemplate loadPreprocessedTemplate(Runtime& runtime, const std::string& dosName,
                                              std::source_location where) {
  return atLocation(where, [&] {
    try {
      return readPreprocessedTemplate(runtime.disk(), dosName);
    } catch (const PreprocessedTemplateError& error) {
      // Only a malformed template sets the operation text; other errors pass through without it.
      // The bare throw keeps the error's type and number.
      runtime.setOperationText(runtime.context().Revision + ",READ " + error.what());
      throw;
    }
  });
}

}  // namespace kps
