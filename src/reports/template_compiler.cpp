/*
 * Compiles the lines of a report template into the lines of its preprocessed form, or throws an
 * error that names the place of the mistake. The lines are sorted by record letter, then the
 * header, columns, variables and selection are read from them, and their formulas are parsed into
 * trees. Code is generated in a second pass, because a field's value slot depends on the fields
 * that all the formulas together read. The file entry point reads the template, compiles it
 * completely in memory and then replaces the .PRE, so a mistake leaves the old one alone.
 */
#include "reports/template_compiler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "frame/record.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "platform/letter_case.h"
#include "reports/data_sources.h"
#include "reports/formula_compiler.h"
#include "reports/preprocessed_template.h"
#include "reports/report_template.h"

namespace kps {
namespace {

constexpr size_t kLetters = 26;
constexpr size_t kMaxValueSlots = 26;       // slot letters a-z
constexpr size_t kHeadingFirstPrinted = 9;  // D and E positions 2-8 are never printed
constexpr size_t kRecordNumberWidth = 6;    // "###   " or "GROUP>" before the print line
constexpr size_t kNarrowWidth = 80;
constexpr size_t kNarrowHeadingCut = 7;  // the engine cuts narrow headings to width - 7

// Where the author wrote each thing (positions from 1).
constexpr size_t kSourcePosition = 2;
constexpr size_t kSortPosition = 28;
constexpr size_t kSortWidth = 3;
constexpr size_t kStylePosition = 69;
constexpr size_t kSelectionPosition = 2;
constexpr size_t kSelectionWidth = 50;
constexpr size_t kKindPosition = 2;
constexpr size_t kFieldPosition = 6;
constexpr size_t kDecimalsPosition = 8;
constexpr size_t kTotalledPosition = 9;
constexpr size_t kFormulaPosition = 10;
constexpr size_t kFormulaWidth = 40;
constexpr size_t kColumnLetterPosition = 50;
constexpr size_t kVariableFormulaPosition = 3;

// Slots count from 1, so slot 1 is "a" and slot 26 is "z". Slot 0 means "none" in the slot tables
// and must be tested for before calling this.
std::string slotLetters(size_t slot) {
  return std::string(1, static_cast<char>('a' + slot - 1));
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Positions `position`.. of a line (from 1), `width` characters at most.
std::string_view at(const std::string& line, size_t position, size_t width) {
  // Without this test substr would throw for a position more than one past the end. A field that
  // runs over the end is just cut short.
  if (position > line.size()) return {};
  return std::string_view(line).substr(position - 1, width);
}

// A whole number written in a field, blank for none.
std::optional<int> fieldNumberText(std::string_view text) {
  // Spaces around the digits are allowed but not between them: " 12" gives 12, "1 2" gives
  // nullopt. Blank gives 0, which callers treat as "no field", so a written 0 and a blank mean the
  // same. There is no overflow check; the callers pass fields of two or three characters.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const size_t last = text.find_last_not_of(' ');
  int value = 0;
  for (size_t i = first; i <= last; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// One line of the template as the author wrote it.
struct SourceLine {
  size_t number = 0;  // from 1; 0: not given
  std::string text;
};

// A formula of the template with where it stands.
struct PlacedFormula {
  // The place is kept beside the tree because errors can still turn up when code is generated,
  // long after the line was read, and they must point into the template too.
  size_t line = 0;
  size_t column = 0;  // of the formula's first character
  std::string lineText;
  FormulaTree tree;
};

// What an H line defines. A kind A column uses `field` and has no formula; kinds N, D and P use
// `formula` and `decimals`. With a blank kind `printed` stays false, and the later steps leave the
// column out of the layout.
struct Column {
  bool printed = false;
  char kind = ' ';
  int field = 0;
  bool totalled = false;
  int decimals = 0;
  std::optional<PlacedFormula> formula;
  SourceLine line;
};

struct Variable {
  enum class Kind { kUnchanged, kPlain, kReport, kGroup } kind = Kind::kUnchanged;
  std::optional<PlacedFormula> formula;
};

// Where a formula reads a variable.
struct VariableRead {
  int variable = 0;  // 1-26
  size_t line = 0;
  size_t column = 0;
};

// A run of "-" in the underline: its first position and width.
struct Extent {
  size_t position = 0;
  size_t width = 0;
};

// Good for one run over one template: the steps add to members such as uses_, slots_ and literals_
// and do not clear them first.
class Compiler {
 public:
  Compiler(const std::vector<std::string>& lines, const std::string& fileName)
      : lines_(lines), fileName_(fileName) {}

  // The order matters. readHeader sets the data source and field map that the formulas are parsed
  // against. Columns, variables and selection must all be parsed before checkVariablesAreDefined
  // and assignSlots, which need the complete list of reads. compileFormulas needs the slots, and
  // output() needs the layout and the code.
  std::vector<std::string> run() {
    readLines();
    readHeader();
    readColumns();
    readVariables();
    readSelection();
    checkVariablesAreDefined();
    assignSlots();
    layOutColumns();
    compileFormulas();
    checkWithTheReader();
    return output();
  }

 private:
  // Takes line numbers from 1. A number outside the template, such as lines_.size() + 1 for a
  // missing A line, is allowed and gives an empty line text.
  [[noreturn]] void fail(size_t line, size_t column, const std::string& reason) const {
    const std::string text = line >= 1 && line <= lines_.size() ? lines_[line - 1] : "";
    throw TemplateCompileError(fileName_, line, column, reason, text);
  }
  [[noreturn]] void fail(const SourceLine& line, size_t column, const std::string& reason) const {
    fail(line.number, column, reason);
  }

  // --- The lines and their letters -----------------------------------------------------

  void readLines() {
    for (size_t i = 0; i < lines_.size(); ++i) {
      const std::string& text = lines_[i];
      const size_t number = i + 1;
      const char letter = text.empty() ? ' ' : text[0];
      const size_t length = reportLineLength(letter);
      if (length == 0) fail(number, 1, "a template line starts with its record letter, A to I");
      // The position reported is the first one that differs from the expected length: for a line
      // of 60 characters that should have 70 it is 61, for one of 75 it is 71, the first character
      // too many.
      if (text.size() != length)
        fail(number, std::min(text.size(), length) + 1,
             "an " + std::string(1, letter) + " line is " + std::to_string(length) +
                 " characters long, this one " + std::to_string(text.size()) +
                 (text.size() < length ? " (an editor may have cut its trailing spaces)" : ""));
      SourceLine line{number, text};
      if (letter == 'H') {
        const char column = text[kColumnLetterPosition - 1];
        if (column < 'A' || column > 'Z')
          fail(number, kColumnLetterPosition, "the column letter (position 50) is A to Z");
        SourceLine& defined = columnLines_[static_cast<size_t>(column - 'A')];
        // A number of 0 means the letter has not been seen. This also refuses a second H line when
        // one of the two has a blank kind, as the kind is not looked at yet.
        if (defined.number != 0)
          fail(number, kColumnLetterPosition,
               "column " + std::string(1, column) + " is defined twice (first at line " +
                   std::to_string(defined.number) + ")");
        defined = line;
      } else if (letter == 'I') {
        const char variable = text[1];
        if (variable < 'A' || variable > 'Z')
          fail(number, 2, "the variable letter (position 2) is A to Z");
        variableLines_[static_cast<size_t>(variable - 'A')] = line;
      } else {
        letterLines_[static_cast<size_t>(letter - 'A')] = line;
      }
    }
  }

  const SourceLine& letter(char c) const { return letterLines_[static_cast<size_t>(c - 'A')]; }

  // --- A and B ------------------------------------------------------------------------

  void readHeader() {
    const SourceLine& a = letter('A');
    if (a.number == 0) fail(lines_.size() + 1, 1, "the template has no A line (report header)");
    const char source = a.text[kSourcePosition - 1];
    if (source < '1' || source > '8')
      fail(a, kSourcePosition, "the data source (position 2) is 1 to 8");
    dataSource_ = source - '0';
    source_ = formulaSourceFor(dataSource_);
    // The map can be built only now, as its layout depends on the data source. Everything that
    // looks up a field must therefore run after readHeader.
    map_.emplace(*source_.layout);
    for (size_t k = 0; k < kMaxSortFields; ++k) {
      const size_t position = kSortPosition + k * kSortWidth;
      std::optional<int> field = fieldNumberText(at(a.text, position, kSortWidth));
      if (!field) fail(a, position, "a sort field is a field number (positions 28-36)");
      // 0 stands for no sort field and is not looked up.
      if (*field != 0 && map_->find(*field) == nullptr) fail(a, position, unknownField(*field));
      sortFields_[k] = *field;
    }
    const SourceLine& b = letter('B');
    if (b.number == 0) fail(lines_.size() + 1, 1, "the template has no B line (titles and output)");
    const char style = b.text[kStylePosition - 1];
    if (style != 'S' && style != 'C')
      fail(b, kStylePosition, "the output style (position 69) is S (report) or C (export file)");
  }

  std::string unknownField(int field) const {
    return "unknown field " + std::to_string(field) + " for " + source_.description;
  }

  // An unknown field counts as text here, so callers that must refuse unknown fields look them up
  // in map_ first.
  bool isTextField(int field) const {
    const FieldView* view = map_->find(field);
    return view == nullptr || view->kind == 'A';
  }

  // --- H, I and C ---------------------------------------------------------------------

  PlacedFormula parseAt(const SourceLine& line, size_t position, size_t width) {
    const std::string_view text = at(line.text, position, width);
    const size_t readsBefore = uses_.variableReads.size();
    try {
      PlacedFormula placed{line.number, position, line.text, parseFormula(text, source_, uses_)};
      for (size_t i = readsBefore; i < uses_.variableReads.size(); ++i) {
        const auto& [variable, offset] = uses_.variableReads[i];
        variableReads_.push_back({variable, line.number, position + offset});
      }
      return placed;
    } catch (const FormulaError& error) {
      fail(line, position + error.offset(), error.what());
    }
  }

  // A variable without a definition would read 0 for ever: a misspelt letter.
  void checkVariablesAreDefined() const {
    for (const VariableRead& read : variableReads_) {
      if (variables_[static_cast<size_t>(read.variable - 1)].formula) continue;
      fail(read.line, read.column,
           "variable " + std::string(1, static_cast<char>('A' + read.variable - 1)) +
               " has no definition (an I line with its letter in position 2)");
    }
  }

  void readColumns() {
    for (size_t c = 0; c < kLetters; ++c) {
      const SourceLine& line = columnLines_[c];
      if (line.number == 0) continue;
      Column& column = columns_[c];
      column.line = line;
      column.kind = line.text[kKindPosition - 1];
      column.totalled = line.text[kTotalledPosition - 1] == 'Y';
      const std::string_view formula = at(line.text, kFormulaPosition, kFormulaWidth);
      switch (column.kind) {
        case ' ':
          // This continues the loop over the columns, not the switch, so `printed` is not set and
          // the column needs no run in the underline.
          continue;  // the column is not defined
        case 'A':
          readFieldColumn(column, formula);
          break;
        case 'N':
        case 'D':
        case 'P':
          readComputedColumn(column, formula);
          break;
        default:
          fail(line, kKindPosition, "the column kind (position 2) is A, N, D, P or a space");
      }
      column.printed = true;
    }
  }

  // The checks go from the field to the rest of the line. The lookup must come before isTextField,
  // which would take an unknown field for text.
  void readFieldColumn(Column& column, std::string_view formula) {
    const SourceLine& line = column.line;
    std::optional<int> field = fieldNumberText(at(line.text, kFieldPosition, 2));
    if (!field || *field == 0)
      fail(line, kFieldPosition, "a kind A column names its field in positions 6-7");
    if (map_->find(*field) == nullptr) fail(line, kFieldPosition, unknownField(*field));
    if (!isTextField(*field))
      fail(line, kFieldPosition,
           "field " + std::to_string(*field) +
               " is a number; a kind A column shows text as stored (use kind N and the "
               "formula F" +
               std::to_string(*field) + ")");
    if (!isBlank(formula))
      fail(line, kFormulaPosition, "a kind A column shows its field; it has no formula");
    if (column.totalled) fail(line, kTotalledPosition, "a kind A column is text: it has no total");
    column.field = *field;
    // Text shown as stored needs no value slot, but the field must still be flagged as one the
    // report reads; assignSlots does that from this set.
    shownFields_.insert(*field);
  }

  void readComputedColumn(Column& column, std::string_view formula) {
    const SourceLine& line = column.line;
    if (isBlank(formula))
      fail(line, kFormulaPosition,
           "a kind " + std::string(1, column.kind) + " column needs its formula (positions 10-49)");
    const char decimals = line.text[kDecimalsPosition - 1];
    if (decimals == ' ')
      column.decimals = column.kind == 'D' ? 2 : column.kind == 'P' ? 1 : 0;
    else if (decimals >= '0' && decimals <= '9')
      column.decimals = decimals - '0';
    else
      fail(line, kDecimalsPosition, "the decimals (position 8) are a digit or a space");
    column.formula = parseAt(line, kFormulaPosition, kFormulaWidth);
  }

  // Works out where the formula starts after an optional "=" and an optional RUN or RUNG. In "IA =
  // RUN F5" the "=" is at 4, the word at 6, and the formula is parsed from position 10, so that
  // errors point at the right character.
  void readVariables() {
    for (size_t v = 0; v < kLetters; ++v) {
      const SourceLine& line = variableLines_[v];
      if (line.number == 0) continue;
      const std::string& text = line.text;
      size_t position = text.find_first_not_of(' ', kVariableFormulaPosition - 1);
      if (position == std::string::npos) continue;  // the variable does not change
      ++position;                                   // from 1
      Variable& variable = variables_[v];
      variable.kind = Variable::Kind::kPlain;
      if (text[position - 1] == '=') position = skipSpaces(text, position + 1);
      // The whole run of letters and digits is compared, in any case: "run F5" is a running total,
      // while "RUNS" is left for the formula parser.
      const std::string word = upperWordAt(text, position);
      if (word == "RUN" || word == "RUNG") {
        variable.kind = word == "RUN" ? Variable::Kind::kReport : Variable::Kind::kGroup;
        const size_t after = position + word.size();
        position = skipSpaces(text, after);
        if (position > text.size())
          fail(line, after, word + " needs the formula to add up after it");
      }
      variable.formula = parseAt(line, position, text.size() + 1 - position);
    }
  }

  static size_t skipSpaces(const std::string& text, size_t position) {
    while (position <= text.size() && text[position - 1] == ' ') ++position;
    return position;
  }

  static std::string upperWordAt(const std::string& text, size_t position) {
    std::string word;
    for (size_t i = position - 1;
         i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])); ++i)
      word += upperLetter(text[i]);
    return word;
  }

  // With no C line or a blank one selection_ stays empty, and the code written for it is "NONE".
  void readSelection() {
    const SourceLine& c = letter('C');
    if (c.number == 0 || isBlank(at(c.text, kSelectionPosition, kSelectionWidth))) return;
    selection_ = parseAt(c, kSelectionPosition, kSelectionWidth);
  }

  // --- Fields, slots and totals ------------------------------------------------------

  void assignSlots() {
    // The set drops duplicates and sorts, so slots go out in ascending field number whatever order
    // the formulas read the fields in. Of the sort fields the first alone gets a slot, if it is
    // numeric, even when no formula reads it.
    std::set<int> slotted(uses_.numericFields.begin(), uses_.numericFields.end());
    if (sortFields_[0] != 0 && !isTextField(sortFields_[0])) slotted.insert(sortFields_[0]);
    if (slotted.size() > kMaxValueSlots)
      fail(letter('A'), 1,
           "the report reads " + std::to_string(slotted.size()) +
               " numeric fields; at most 26 have value slots");
    // The right side is evaluated before slots_[field] adds its entry, so the first field gets
    // slot 1. Fields 3, 7 and 12 become slots 1, 2 and 3.
    for (int field : slotted) slots_[field] = static_cast<int>(slots_.size()) + 1;
    // Starting from the slotted fields makes slots_ a subset of flagged_. output() depends on
    // that: its slot line is only as long as the highest flagged field.
    flagged_ = slotted;
    flagged_.insert(uses_.textFields.begin(), uses_.textFields.end());
    flagged_.insert(shownFields_.begin(), shownFields_.end());
    if (sortFields_[0] != 0) flagged_.insert(sortFields_[0]);
  }

  // --- The print line -----------------------------------------------------------------

  std::vector<Extent> underline() const {
    // Finds the runs from left to right, so positions ascend and runs do not touch. Dashes at 9-16
    // and 18-22 give {9, 8} and {18, 5}. Without an E line the result is empty.
    std::vector<Extent> runs;
    const SourceLine& e = letter('E');
    if (e.number == 0) return runs;
    for (size_t p = kHeadingFirstPrinted; p <= e.text.size(); ++p) {
      if (e.text[p - 1] != '-') continue;
      size_t end = p;
      while (end <= e.text.size() && e.text[end - 1] == '-') ++end;
      runs.push_back({p, end - p});
      // The loop's own increment then moves on to the first position after the run.
      p = end - 1;
    }
    return runs;
  }

  // Pairs the n-th printed column with the n-th run; the two checks make sure there are as many of
  // one as of the other. For runs {9, 8} and {18, 5} the literals are an empty one, one space and
  // the closing empty one, and the width is 23 - 9 = 14.
  void layOutColumns() {
    const std::vector<Extent> runs = underline();
    std::vector<size_t> printed;
    for (size_t c = 0; c < kLetters; ++c)
      if (columns_[c].printed) printed.push_back(c);
    const SourceLine& e = letter('E');
    if (printed.size() > runs.size()) {
      // The first column left without a run. If there is no E line to point at, the error is
      // placed on this column's H line instead.
      const Column& missing = columns_[printed[runs.size()]];
      if (e.number == 0)
        fail(missing.line, kColumnLetterPosition,
             "column " + columnLetter(printed[runs.size()]) +
                 " has no place: the E line underlines each column with a run of \"-\"");
      fail(e, e.text.size() + 1,
           "the E line underlines " + std::to_string(runs.size()) +
               " columns, the H lines define " + std::to_string(printed.size()) +
               " (a run of \"-\" for each, in column order)");
    }
    if (runs.size() > printed.size())
      fail(e, runs[printed.size()].position,
           "this underline has no column: the H lines define " + std::to_string(printed.size()));
    size_t end = kHeadingFirstPrinted;
    for (size_t i = 0; i < printed.size(); ++i) {
      const size_t c = printed[i];
      // An empty literal is still stored when there is no gap, because the print line names one
      // literal before each column and one after the last.
      literals_.push_back(std::string(runs[i].position - end, ' '));
      formats_.push_back(picture(columns_[c], runs[i], e));
      formatSlot_[c] = i + 1;
      end = runs[i].position + runs[i].width;
    }
    literals_.push_back("");
    printWidth_ = end - kHeadingFirstPrinted;
    size_t totals = 0;
    for (size_t c : printed)
      if (columns_[c].totalled) totalSlot_[c] = ++totals;
    totalCount_ = totals;
    printOrder_ = printed;
  }

  static std::string columnLetter(size_t c) { return std::string(1, static_cast<char>('A' + c)); }

  // The picture is exactly as wide as the run. Text of width 5 gives two backslashes with three
  // spaces between them, and width 1 needs "!" since two backslashes would not fit. A number of
  // width 8 with 2 decimals gives "#####.##".
  std::string picture(const Column& column, const Extent& run, const SourceLine& e) const {
    if (column.kind == 'A') {
      if (run.width == 1) return "!";
      return "\\" + std::string(run.width - 2, ' ') + "\\";
    }
    const size_t decimals = static_cast<size_t>(column.decimals);
    if (decimals == 0) return std::string(run.width, '#');
    // The point and the decimals must fit; no digit before the point is required, so width 3 with
    // 2 decimals gives ".##".
    if (run.width < decimals + 1)
      fail(e, run.position,
           "column " + std::string(1, column.line.text[kColumnLetterPosition - 1]) + " shows " +
               std::to_string(decimals) + " decimals: its underline needs at least " +
               std::to_string(decimals + 1) + " characters");
    return std::string(run.width - decimals - 1, '#') + "." + std::string(decimals, '#');
  }

  // --- Formulas -----------------------------------------------------------------------

  std::string compiled(const PlacedFormula& formula) {
    try {
      return compileFormula(
          formula.tree, [this](int field) { return slots_.at(field); }, constants_);
    } catch (const FormulaError& error) {
      fail(formula.line, formula.column + error.offset(), error.what());
    }
  }

  void compileFormulas() {
    for (size_t c = 0; c < kLetters; ++c)
      if (columns_[c].formula) columnCode_[c] = compiled(*columns_[c].formula);
    for (size_t v = 0; v < kLetters; ++v) {
      const Variable& variable = variables_[v];
      if (!variable.formula) continue;
      const std::string code = compiled(*variable.formula);
      switch (variable.kind) {
        case Variable::Kind::kReport:
          // Both prefixes are four characters long, "RUN " with its space and "RUNG" without, so
          // the formula's code starts at the fifth character in either case.
          variableCode_[v] = "RUN " + code;
          break;
        case Variable::Kind::kGroup:
          variableCode_[v] = "RUNG" + code;
          break;
        default:
          variableCode_[v] = code;
      }
    }
    selectionCode_ = selection_ ? compiled(*selection_) : "NONE";
  }

  // --- The preprocessed template ------------------------------------------------------

  std::string perField(const std::function<char(int)>& mark, char blank) const {
    const int last = flagged_.empty() ? 0 : *flagged_.rbegin();
    std::string line(static_cast<size_t>(last), blank);
    for (int f = 1; f <= last; ++f) line[static_cast<size_t>(f - 1)] = mark(f);
    return line;
  }

  // Covers the whole data source, not just the fields in use. A field number the layout skips is
  // given as 'A'.
  std::string fieldKinds() const {
    int last = 0;
    for (const FieldView& view : map_->views()) last = std::max(last, view.number);
    std::string kinds(static_cast<size_t>(last), 'A');
    for (const FieldView& view : map_->views())
      kinds[static_cast<size_t>(view.number - 1)] = view.kind;
    return kinds;
  }

  // One letter per column up to the last printed column.
  std::string perColumn(const std::array<size_t, kLetters>& slots) const {
    std::string line(printOrder_.empty() ? 0 : printOrder_.back() + 1, ' ');
    for (size_t c = 0; c < line.size(); ++c)
      if (slots[c] != 0) line[c] = slotLetters(slots[c])[0];
    return line;
  }

  // Narrow needs everything to fit: the record number and print line within 79 characters, so a
  // print width of at most 73, and both headings within 73 characters after trailing spaces are
  // cut. One heading that is too long makes the page wide.
  std::string pageWidth() const {
    const size_t limit = kNarrowWidth - 1;
    bool narrow = kRecordNumberWidth + printWidth_ <= limit;
    for (char heading : {'D', 'E'}) {
      const SourceLine& line = letter(heading);
      if (line.number == 0) continue;
      const std::string printed = trimRight(at(line.text, kHeadingFirstPrinted, line.text.size()));
      narrow = narrow && printed.size() <= kNarrowWidth - kNarrowHeadingCut;
    }
    return narrow ? "S" + std::to_string(kNarrowWidth) : "W";
  }

  // The lines are known by their place alone, so none may be left out or moved: unused columns and
  // variables still write their empty code line. The formats follow a count, while the two
  // constant lists, of unknown length, are each closed by "end".
  std::vector<std::string> output() const {
    std::vector<std::string> pre;
    pre.push_back(flagged_.empty()
                      ? "0"
                      : perField([this](int f) { return flagged_.count(f) ? '1' : '0'; }, '0'));
    pre.push_back(std::string(1, uses_.reportTotals ? '1' : '0') + (uses_.groupTotals ? '1' : '0'));
    pre.push_back(trimRight(perField(
        [this](int f) {
          auto slot = slots_.find(f);
          return slot == slots_.end() ? ' ' : slotLetters(static_cast<size_t>(slot->second))[0];
        },
        ' ')));
    pre.push_back(std::to_string(slots_.size()));
    pre.push_back(fieldKinds());
    for (int field : sortFields_) pre.push_back(std::to_string(field));
    pre.push_back(pageWidth());
    pre.push_back("");
    pre.push_back(perColumn(formatSlot_));
    pre.push_back(std::to_string(formats_.size()));
    pre.push_back(perColumn(totalSlot_));
    pre.push_back(std::to_string(totalCount_));
    // Literal and column letters alternate, starting and ending with a literal: columns A and C
    // give "aAbCc". This matches literals_, which has one entry more than formats_.
    std::string printLine = slotLetters(1);
    for (size_t i = 0; i < printOrder_.size(); ++i)
      printLine += columnLetter(printOrder_[i]) + slotLetters(i + 2);
    pre.push_back(printLine);
    pre.insert(pre.end(), formats_.begin(), formats_.end());
    pre.insert(pre.end(), literals_.begin(), literals_.end());
    // For a print width of 14 this is 6 + 14 + 1 = 21.
    pre.push_back(std::to_string(kRecordNumberWidth + printWidth_ + 1));
    pre.insert(pre.end(), columnCode_.begin(), columnCode_.end());
    pre.insert(pre.end(), variableCode_.begin(), variableCode_.end());
    pre.push_back(selectionCode_);
    for (double number : constants_.numbers()) pre.push_back(constantText(number));
    pre.push_back("end");
    pre.insert(pre.end(), constants_.texts().begin(), constants_.texts().end());
    pre.push_back("end");
    return pre;
  }

  // The report writer reads the template as the compiler did; a difference is a fault of
  // the compiler, reported rather than written.
  void checkWithTheReader() const {
    const ReportTemplate report = parseReportTemplate(lines_);
    if (report.inError) fail(report.errorLine, 1, "the report writer cannot read this line");
  }

  // A reference, so the caller's lines must outlive the compiler; fail() and checkWithTheReader()
  // still read them after readLines().
  const std::vector<std::string>& lines_;
  std::string fileName_;
  // Indexed by letter from 'A'. An entry whose number is 0 means the template has no such line, as
  // in the two tables below.
  std::array<SourceLine, 7> letterLines_;  // A-G
  std::array<SourceLine, kLetters> columnLines_;
  std::array<SourceLine, kLetters> variableLines_;

  int dataSource_ = 0;
  FormulaSource source_;
  std::optional<FieldMap> map_;
  std::array<int, kMaxSortFields> sortFields_{};
  FormulaUses uses_;
  std::set<int> shownFields_;
  std::array<Column, kLetters> columns_;
  std::array<Variable, kLetters> variables_;
  std::optional<PlacedFormula> selection_;
  std::vector<VariableRead> variableReads_;

  std::map<int, int> slots_;  // field -> value slot
  // The fields the report reads in any way: in formulas, shown as text, or as the first sort
  // field.
  std::set<int> flagged_;
  std::vector<std::string> formats_;
  std::vector<std::string> literals_;
  // Slots from 1, with 0 for a column that has none; the same holds for totalSlot_.
  std::array<size_t, kLetters> formatSlot_{};
  std::array<size_t, kLetters> totalSlot_{};
  size_t totalCount_ = 0;
  std::vector<size_t> printOrder_;
  // From position 9 to the end of the last run, without the record number in front.
  size_t printWidth_ = 0;

  FormulaConstants constants_;
  std::array<std::string, kLetters> columnCode_;
  std::array<std::string, kLetters> variableCode_;
  std::string selectionCode_;
};

}  // namespace

namespace {

// The template's line as shown over the caret: a byte the terminal would take as control
// (or print as more than one character) is shown as "?", so the caret stays in its column.
std::string shownLine(const std::string& line) {
  std::string shown = trimRight(line);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) c = '?';
  return shown;
}

// The line and a caret under the place; nothing for a place past the line's end (a line
// too long to be read is not shown).
std::string placeShown(const std::string& lineText, size_t column) {
  // One past the end is still a valid place: that is where a line that is too short is reported.
  if (column > lineText.size() + 1) return {};
  return "\n" + shownLine(lineText) + "\n" + std::string(column > 0 ? column - 1 : 0, ' ') + "^";
}

}  // namespace

// File name and reason are made printable before use, so the stored parts and the message text
// agree. The message is the headline, followed by the line and its caret when placeShown has them
// to show.
TemplateCompileError::TemplateCompileError(const std::string& file, size_t line, size_t column,
                                           const std::string& reason, const std::string& lineText)
    : std::runtime_error(printable(file) + ":" + std::to_string(line) + ":" +
                         std::to_string(column) + ": " + printable(reason) +
                         placeShown(lineText, column)),
      file_(printable(file)),
      line_(line),
      column_(column),
      reason_(printable(reason)) {}

std::string TemplateCompileError::headline() const {
  return file_ + ":" + std::to_string(line_) + ":" + std::to_string(column_) + ": " + reason_;
}

std::vector<std::string> compileReportTemplate(const std::vector<std::string>& lines,
                                               const std::string& fileName) {
  return Compiler(lines, fileName).run();
}

std::string preprocessedNameFor(const std::string& rptDosName) {
  const size_t separator = rptDosName.find_last_of("\\/:");
  const size_t dot = rptDosName.rfind('.');
  // A dot counts only after the last separator: "C:\REP.OLD\DAILY" has no extension and becomes
  // "C:\REP.OLD\DAILY.PRE", while "DAILY.RPT" becomes "DAILY.PRE".
  const bool hasExtension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator);
  return (hasExtension ? rptDosName.substr(0, dot) : rptDosName) + ".PRE";
}

std::string compileTemplateFile(Disk& disk, const std::string& rptDosName) {
  // Messages show the name without its drive and directory; the disk calls use the full name.
  const size_t separator = rptDosName.find_last_of("\\/:");
  const std::string shown =
      separator == std::string::npos ? rptDosName : rptDosName.substr(separator + 1);
  // Read no further than a line longer than the longest record letter: a huge file of
  // one line is refused at once, not read whole.
  size_t tooLong = 0;
  const std::vector<std::string> lines =
      readTextLinesUpTo(disk, rptDosName, kLongestTemplateLine, tooLong);
  // tooLong holds the number of the line that was too long, or 0. The empty line text given with a
  // place far beyond it makes the message come out without a caret.
  if (tooLong != 0)
    throw TemplateCompileError(
        shown, tooLong, kLongestTemplateLine + 1,
        "a template line is at most " + std::to_string(kLongestTemplateLine) + " characters long",
        "");
  const std::vector<std::string> pre = compileReportTemplate(lines, shown);
  const std::string preName = preprocessedNameFor(rptDosName);
  replaceTextFile(disk, preName, pre);
  return preName;
}

}  // namespace kps
