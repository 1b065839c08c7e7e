/*
 * Turns a formula's text into the fixed-width instruction string of a report template. tokenize()
 * cuts the text into tokens, Parser builds a tree of FormulaNode from them while checking the
 * kinds of the operands and noting the fields, variables and totals used, and Emitter walks that
 * tree, operands first, to write the instructions. Parsing comes first, so the caller knows from
 * FormulaUses which fields need slots before compileFormula() asks for them through slotOf.
 * Constants go into a FormulaConstants that several formulas can share. Errors are thrown as
 * FormulaError with the offset of the offending part.
 */
#include "reports/formula_compiler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/letter_case.h"
#include "reports/data_sources.h"
#include "reports/preprocessed_template.h"

namespace kps {

// The kinds of value a formula part has.
enum class ValueKind { kNumber, kText, kCondition };

// One part of a parsed formula. Leaves are constants, fields, variables and totals; kNegate and
// kNot use `left` alone, kBinary both sides. `value` starts as a number, so only texts and
// conditions have to set it.
struct FormulaNode {
  enum class Kind {
    kNumber,
    kText,
    kField,
    kVariable,
    kGroupTotal,
    kReportTotal,
    kNegate,
    kNot,
    kBinary
  };
  Kind kind = Kind::kNumber;
  ValueKind value = ValueKind::kNumber;
  size_t offset = 0;  // where it starts in the formula, for messages
  double number = 0;
  std::string text;
  int field = 0;         // kField, kGroupTotal, kReportTotal; kVariable: 1-26
  char operation = ' ';  // kBinary: the instruction's character; '-' subtracts
  FormulaTree left;
  FormulaTree right;
};

namespace {

using Kind = FormulaNode::Kind;

// Field names the data sources' records are known by.
struct FieldName {
  int layout;
  const char* name;
  int field;
};

// Names are in upper case because tokenize() upper-cases words before they are looked up. The same
// name may stand under several layouts with different fields. A single letter or F with digits
// would not be reached here, since the parser takes those as a variable or a field number first.
constexpr FieldName kFieldNames[] = {
    {kInventoryLayoutNumber, "NAME", 1},        {kInventoryLayoutNumber, "AMOUNT1", 8},
    {kInventoryLayoutNumber, "AMOUNT2", 9},     {kInventoryLayoutNumber, "AMOUNT3", 10},
    {kInventoryLayoutNumber, "QUANTITY1", 14},  {kInventoryLayoutNumber, "QUANTITY2", 15},
    {kInventoryLayoutNumber, "QUANTITY3", 16},  {kInventoryLayoutNumber, "UNITS", 19},
    {kInventoryLayoutNumber, "AVGCOST", 43},    {kInventoryLayoutNumber, "ALTCOST", 85},
    {kSalesItemLayoutNumber, "NAME", 1},        {kSalesItemLayoutNumber, "PRICE", 2},
    {kSalesItemLayoutNumber, "CATEGORY", 3},    {kSalesItemLayoutNumber, "QUANTITY", 4},
    {kSalesItemLayoutNumber, "RECIPE", 5},      {kSalesItemLayoutNumber, "COST", 31},
    {kHourlyLayoutNumber, "AMOUNT", 1},         {kHourlyLayoutNumber, "COUNT", 2},
    {kFinancialLayoutNumber, "DATE", 91},       {kFinancialLayoutNumber, "PERIOD", 92},
    {kFinancialLayoutNumber, "WEEK", 93},       {kFinancialLayoutNumber, "DAYNAME", 94},
    {kFinancialLayoutNumber, "CURRENT", 95},    {kFinancialLayoutNumber, "STATUS", 96},
    {kFinancialLayoutNumber, "PERIODMARK", 98}, {kSummaryLayoutNumber, "TITLE", 86},
};

// A default Token is the end token, which tokenize() appends last so that the parser can look
// ahead without checking for the end of the list.
struct Token {
  enum class Type { kNumber, kText, kWord, kSymbol, kEnd };
  Type type = Type::kEnd;
  std::string text;  // the word upper-cased, the symbol, the text's contents
  double number = 0;
  size_t offset = 0;
};

// The cast matters: the character functions are undefined for negative values, which bytes above
// 127 have where char is signed.
bool isWordStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isWordPart(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Only the space separates tokens; a tab falls through to the last branch and is reported as
    // "byte 9".
    if (c == ' ') {
      ++i;
      continue;
    }
    Token token;
    token.offset = i;
    // Accepts "12", "12." and ".5"; a point with no digit on either side is no number. A minus
    // sign is a token of its own, so numbers here are not negative.
    if (isDigit(c) || (c == '.' && i + 1 < text.size() && isDigit(text[i + 1]))) {
      size_t end = i;
      while (end < text.size() && isDigit(text[end])) ++end;
      if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && isDigit(text[end])) ++end;
      }
      token.type = Token::Type::kNumber;
      token.text = std::string(text.substr(i, end - i));
      token.number = std::strtod(token.text.c_str(), nullptr);
      if (!std::isfinite(token.number) || token.number > 1e30)
        throw FormulaError(i, "number " + token.text + " is too large");
      // Refuses "4F" or "12_" here, instead of reading a number followed by a separate word.
      if (end < text.size() && isWordPart(text[end]))
        throw FormulaError(end, "a number runs into a word here");
      i = end;
    } else if (c == '"') {
      // The next quote closes the text whatever follows it, so a text cannot contain a quote. Its
      // letter case is kept, unlike that of words.
      const size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) throw FormulaError(i, "text without its closing quote");
      token.type = Token::Type::kText;
      token.text = std::string(text.substr(i + 1, close - i - 1));
      // The error points at the control byte itself: i is the opening quote, so the text's
      // character k stands at i + 1 + k.
      for (size_t k = 0; k < token.text.size(); ++k)
        if (static_cast<unsigned char>(token.text[k]) < 32)
          throw FormulaError(i + 1 + k,
                             "a text holds control byte " +
                                 std::to_string(static_cast<unsigned char>(token.text[k])));
      i = close + 1;
    } else if (isWordStart(c)) {
      size_t end = i;
      while (end < text.size() && isWordPart(text[end])) ++end;
      token.type = Token::Type::kWord;
      token.text = upperCase(text.substr(i, end - i));
      i = end;
    } else if (std::strchr("+-*/()=", c) != nullptr) {
      token.type = Token::Type::kSymbol;
      token.text = std::string(1, c);
      ++i;
    } else if (c == '<' || c == '>') {
      token.type = Token::Type::kSymbol;
      token.text = std::string(1, c);
      ++i;
      // Joins "<=", ">=" and "<>" into one symbol. The characters must touch: "< =" stays two
      // symbols, and the parser then refuses the "=".
      if (i < text.size() && (text[i] == '=' || (c == '<' && text[i] == '>')))
        token.text += text[i++];
    } else {
      const unsigned char byte = static_cast<unsigned char>(c);
      std::string shown = byte >= 32 && byte < 127 ? "\"" + std::string(1, c) + "\""
                                                   : "byte " + std::to_string(byte);
      throw FormulaError(i, shown + " has no meaning in a formula");
    }
    tokens.push_back(std::move(token));
  }
  Token end;
  // The end token stands just past the last character, which is where a message about something
  // left out will point.
  end.offset = text.size();
  tokens.push_back(end);
  return tokens;
}

// Field words: F followed by digits.
std::optional<int> fieldNumberWord(const std::string& word) {
  // "F" alone is left to be the variable F. A word such as "FOOD" gives nothing and is looked up
  // as a name instead, while "F007" is field 7.
  if (word.size() < 2 || word[0] != 'F') return std::nullopt;
  int number = 0;
  for (size_t i = 1; i < word.size(); ++i) {
    if (!isDigit(word[i])) return std::nullopt;
    // Held at 1000 after each digit, so a long run of digits cannot overflow the int: the next
    // step reaches 10009 at most and is cut back again.
    number = std::min(number * 10 + (word[i] - '0'), 1000);
  }
  return number;
}

bool isKeyword(const std::string& word) {
  return word == "AND" || word == "OR" || word == "NOT" || word == "CONTAINS" || word == "TOTAL" ||
         word == "GROUP";
}

const char* kindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::kNumber:
      return "a number";
    case ValueKind::kText:
      return "a text";
    case ValueKind::kCondition:
      return "a condition";
  }
  return "?";
}

// Recursive descent with one method per level, from the loosest binding to the tightest: OR, AND,
// NOT, comparison, + and -, * and /, unary minus, then a single value. Each method parses its
// operands with the next level, and takes an operator only after seeing it in peek().
class Parser {
 public:
  Parser(std::string_view text, const FormulaSource& source, FormulaUses& uses)
      : tokens_(tokenize(text)), source_(source), uses_(uses) {}

  FormulaTree run() {
    // An empty formula is caught here to get its own message; primary() would only say that a
    // value is missing.
    if (peek().type == Token::Type::kEnd) throw FormulaError(0, "the formula is empty");
    FormulaTree tree = condition();
    if (peek().type != Token::Type::kEnd) {
      const Token& extra = peek();
      throw FormulaError(extra.offset, "\"" + shown(extra) + "\" follows a complete formula");
    }
    // A condition is accepted as the whole formula; only a text is refused.
    if (tree->value == ValueKind::kText)
      throw FormulaError(tree->offset,
                         "a formula's value is a number; a text can only be compared");
    return tree;
  }

 private:
  const Token& peek() const { return tokens_[position_]; }
  // Returns a copy and moves on without a check of the range. This holds because whoever may take
  // the end token, primary() or total(), throws at once on finding it.
  Token take() { return tokens_[position_++]; }
  bool isSymbol(std::string_view symbol) const {
    return peek().type == Token::Type::kSymbol && peek().text == symbol;
  }
  bool isWord(std::string_view word) const {
    return peek().type == Token::Type::kWord && peek().text == word;
  }

  static std::string shown(const Token& token) {
    if (token.type == Token::Type::kText) return "\"" + token.text + "\"";
    return token.text;
  }

  static FormulaTree binary(char operation, ValueKind value, FormulaTree left, FormulaTree right,
                            size_t offset) {
    auto node = std::make_shared<FormulaNode>();
    node->kind = Kind::kBinary;
    node->operation = operation;
    node->value = value;
    node->offset = offset;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
  }

  // Numbers are refused as well as texts: "A AND B" is an error, "A <> 0 AND B <> 0" is not. The
  // left side is checked only once the joining word has been seen, so a lone number passes through
  // these levels untouched.
  static void requireCondition(const FormulaTree& part, const char* word) {
    if (part->value != ValueKind::kCondition)
      throw FormulaError(part->offset, std::string(word) + " joins conditions, not " +
                                           kindName(part->value) + " (compare it first)");
  }

  // Only texts are refused. A condition may take part in arithmetic, as in "(A > 5) * B".
  static void requireNumber(const FormulaTree& part, const std::string& what) {
    if (part->value == ValueKind::kText)
      throw FormulaError(part->offset, "a text cannot be " + what);
  }

  FormulaTree condition() {
    FormulaTree left = conjunction();
    while (isWord("OR")) {
      const size_t at = take().offset;
      requireCondition(left, "OR");
      FormulaTree right = conjunction();
      requireCondition(right, "OR");
      // The instruction's character for OR is '?', as '&' is for AND. The tree so far becomes the
      // left side, so a chain of ORs groups from the left.
      left = binary('?', ValueKind::kCondition, left, right, at);
    }
    return left;
  }

  FormulaTree conjunction() {
    FormulaTree left = negation();
    while (isWord("AND")) {
      const size_t at = take().offset;
      requireCondition(left, "AND");
      FormulaTree right = negation();
      requireCondition(right, "AND");
      left = binary('&', ValueKind::kCondition, left, right, at);
    }
    return left;
  }

  FormulaTree negation() {
    if (!isWord("NOT")) return comparison();
    const size_t at = take().offset;
    // Calls itself, so that "NOT NOT A = 1" parses. As the operand is a whole comparison, "NOT A =
    // 1" means NOT (A = 1).
    FormulaTree operand = negation();
    requireCondition(operand, "NOT");
    auto node = std::make_shared<FormulaNode>();
    node->kind = Kind::kNot;
    node->value = ValueKind::kCondition;
    node->offset = at;
    node->left = operand;
    return node;
  }

  std::optional<char> comparisonOperation() const {
    if (isWord("CONTAINS")) return '#';
    if (peek().type != Token::Type::kSymbol) return std::nullopt;
    const std::string& s = peek().text;
    if (s == "=") return '=';
    if (s == "<>") return '~';
    if (s == "<") return '<';
    if (s == ">") return '>';
    if (s == "<=") return '%';
    if (s == ">=") return '$';
    return std::nullopt;
  }

  FormulaTree comparison() {
    FormulaTree left = sum();
    std::optional<char> operation = comparisonOperation();
    if (!operation) return left;
    const Token word = take();
    FormulaTree right = sum();
    const bool leftText = left->value == ValueKind::kText;
    const bool rightText = right->value == ValueKind::kText;
    if (*operation == '#') {
      if (!leftText) throw FormulaError(left->offset, "CONTAINS looks in a text, not in a number");
      if (!rightText) throw FormulaError(right->offset, "CONTAINS looks for a text, not a number");
    } else if (leftText != rightText) {
      // The message names the side that is not a text and points there, whichever side of the
      // operator it is on.
      const FormulaTree& number = leftText ? right : left;
      throw FormulaError(number->offset,
                         "compares " + std::string(kindName(number->value)) + " with a text");
    }
    // CONTAINS is left out, since padding the sought text would make its added spaces part of what
    // must be found. For the others only a constant facing a field changes, so calling
    // padToField() both ways round covers either order.
    if (leftText && rightText && *operation != '#') {
      padToField(left, right);
      padToField(right, left);
    }
    // Refuses "A < B < C". A comparison in parentheses comes back from primary() as one value, so
    // "(A < B) = C" is still accepted.
    if (comparisonOperation())
      throw FormulaError(peek().offset, "comparisons do not chain; join them with AND");
    return binary(*operation, ValueKind::kCondition, left, right, word.offset);
  }

  // A text constant compared with a text field is compared as the field is stored:
  // padded with spaces to the field's width.
  void padToField(FormulaTree& text, const FormulaTree& other) {
    if (text->kind != Kind::kText || other->kind != Kind::kField) return;
    const FieldView* view = fields_.find(other->field);
    // A constant as wide as the field or wider stays as it is; nothing is cut off. For a field of
    // 12 characters, "BEER" gets 8 spaces.
    if (view == nullptr || text->text.size() >= view->size) return;
    // The node is copied and the caller's left or right is pointed at the copy, so any other
    // holder of the old node keeps the unpadded text.
    auto padded = std::make_shared<FormulaNode>(*text);
    padded->text.resize(view->size, ' ');
    text = padded;
  }

  FormulaTree sum() {
    // The result so far becomes the left operand each time round, so "10 - 4 - 3" is (10 - 4) - 3,
    // giving 3 and not 9.
    FormulaTree left = product();
    while (isSymbol("+") || isSymbol("-")) {
      const Token symbol = take();
      requireNumber(left, symbol.text == "+" ? "added" : "subtracted from");
      FormulaTree right = product();
      requireNumber(right, symbol.text == "+" ? "added" : "subtracted");
      left = binary(symbol.text[0], ValueKind::kNumber, left, right, symbol.offset);
    }
    return left;
  }

  FormulaTree product() {
    // Operands come from unary(), so a minus sign is allowed right after an operator, as in "A *
    // -B", and belongs to that operand alone.
    FormulaTree left = unary();
    while (isSymbol("*") || isSymbol("/")) {
      const Token symbol = take();
      requireNumber(left, symbol.text == "*" ? "multiplied" : "divided");
      FormulaTree right = unary();
      requireNumber(right, symbol.text == "*" ? "multiplied" : "a divisor");
      left = binary(symbol.text[0], ValueKind::kNumber, left, right, symbol.offset);
    }
    return left;
  }

  FormulaTree unary() {
    if (!isSymbol("-")) return primary();
    const size_t at = take().offset;
    FormulaTree operand = unary();
    requireNumber(operand, "negated");
    auto node = std::make_shared<FormulaNode>();
    node->kind = Kind::kNegate;
    // A negated condition counts as a number, so it can no longer be joined by AND, OR or NOT
    // without a comparison.
    node->value = operand->value == ValueKind::kCondition ? ValueKind::kNumber : operand->value;
    node->offset = at;
    node->left = operand;
    return node;
  }

  FormulaTree primary() {
    const Token token = take();
    auto node = std::make_shared<FormulaNode>();
    node->offset = token.offset;
    switch (token.type) {
      case Token::Type::kNumber:
        node->kind = Kind::kNumber;
        node->number = token.number;
        return node;
      case Token::Type::kText:
        node->kind = Kind::kText;
        node->value = ValueKind::kText;
        node->text = token.text;
        return node;
      case Token::Type::kSymbol:
        if (token.text == "(") {
          // Parentheses start again at the loosest level, so they may hold any formula. They leave
          // no node behind: the inner tree itself is returned, with its own kind of value.
          FormulaTree inner = condition();
          if (!isSymbol(")")) throw FormulaError(peek().offset, "\")\" expected here");
          take();
          return inner;
        }
        throw FormulaError(token.offset, "\"" + token.text + "\" where a value belongs");
      case Token::Type::kEnd:
        throw FormulaError(token.offset, "the formula ends where a value belongs");
      case Token::Type::kWord:
        return word(token, node);
    }
    return node;
  }

  // The order of the tests decides what a word means: the two totals, then the other keywords,
  // which are errors here, then single letters as variables, and only then fields. So "F" is
  // variable 6, while "F6" is field 6.
  FormulaTree word(const Token& token, std::shared_ptr<FormulaNode>& node) {
    if (token.text == "TOTAL" || token.text == "GROUP") return total(token, node);
    if (isKeyword(token.text))
      throw FormulaError(token.offset, token.text + " where a value belongs");
    if (token.text.size() == 1) {
      node->kind = Kind::kVariable;
      node->field = token.text[0] - 'A' + 1;
      addOnce(uses_.variables, node->field);
      // The number goes into `variables` once, but every read is recorded here with its offset, so
      // that a message can point at the exact use.
      uses_.variableReads.emplace_back(node->field, token.offset);
      return node;
    }
    node->kind = Kind::kField;
    node->field = fieldOf(token);
    if (isNumericField(node->field)) {
      addOnce(uses_.numericFields, node->field);
    } else {
      node->value = ValueKind::kText;
      addOnce(uses_.textFields, node->field);
    }
    return node;
  }

  FormulaTree total(const Token& token, std::shared_ptr<FormulaNode>& node) {
    const bool report = token.text == "TOTAL";
    if (!isSymbol("("))
      throw FormulaError(peek().offset, token.text + " takes a field: " + token.text + "(F4)");
    take();
    const Token argument = take();
    // A single letter is refused because it would be a variable, and only fields have totals.
    if (argument.type != Token::Type::kWord || argument.text.size() < 2 || isKeyword(argument.text))
      throw FormulaError(argument.offset, token.text + " takes a field: " + token.text + "(F4)");
    node->kind = report ? Kind::kReportTotal : Kind::kGroupTotal;
    node->field = fieldOf(argument);
    if (!isNumericField(node->field))
      throw FormulaError(argument.offset, "field " + std::to_string(node->field) +
                                              " is a text; only numbers have totals");
    if (!isSymbol(")")) throw FormulaError(peek().offset, "\")\" expected here");
    take();
    // A total counts as a use of its numeric field even if the field is not read by itself,
    // because the emitter asks slotOf_ for that field's slot.
    addOnce(uses_.numericFields, node->field);
    (report ? uses_.reportTotals : uses_.groupTotals) = true;
    return node;
  }

  int fieldOf(const Token& token) const {
    if (std::optional<int> number = fieldNumberWord(token.text)) {
      // The number must belong to the source's layout. The cut to 1000 in fieldNumberWord() means
      // that a longer number is reported as field 1000.
      if (fields_.find(*number) == nullptr)
        throw FormulaError(token.offset, "unknown field " + std::to_string(*number) + " for " +
                                             source_.description);
      return *number;
    }
    auto named = source_.names.find(token.text);
    if (named == source_.names.end())
      throw FormulaError(token.offset,
                         "unknown name " + token.text + " for " + source_.description);
    return named->second;
  }

  bool isNumericField(int field) const {
    const FieldView* view = fields_.find(field);
    return view != nullptr && isNumericKind(view->kind);
  }

  // Keeps the list in the order of first use and free of duplicates.
  static void addOnce(std::vector<int>& list, int value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
  }

  std::vector<Token> tokens_;
  size_t position_ = 0;
  // Must stay declared before fields_, which is built from its layout: members are initialized in
  // the order of their declaration.
  const FormulaSource& source_;
  FieldMap fields_{*source_.layout};
  FormulaUses& uses_;
};

// An operand as an instruction names it: its signed code.
struct Operand {
  // Results of instructions have the codes 1, 2, 3 and so on; constants, fields, variables and
  // totals add their number to a base from `operand`. A minus sign negates the operand.
  int code = 0;
  bool isResultOfLast = false;
};

// Writes one formula's instructions, each an operation character and two codes of five characters.
// An instruction can refer to the result of an earlier one by its number, so operands have to be
// emitted before the instruction that uses them.
class Emitter {
 public:
  Emitter(const std::function<int(int)>& slotOf, FormulaConstants& constants)
      : slotOf_(slotOf), constants_(constants) {}

  std::string run(const FormulaTree& tree) {
    Operand last = emit(*tree);
    // A formula that ends in a bare operand, such as "A" or "-(A + B)", still needs an instruction
    // that yields it. The second example becomes an addition, whose result is 1, followed by
    // "+-000100000".
    if (!last.isResultOfLast) instruction('+', last.code, 0, tree->offset);
    return code_;
  }

 private:
  Operand emit(const FormulaNode& node) {
    switch (node.kind) {
      case Kind::kNumber: {
        std::optional<int> n = constants_.number(node.number);
        if (!n) throw FormulaError(node.offset, "more than 50 numeric constants in the template");
        return {operand::kNumericConstant + *n};
      }
      case Kind::kText: {
        // Only this exact text is refused: "END" passes, and so does an "end" that padToField()
        // has widened with spaces.
        if (node.text == "end")
          throw FormulaError(node.offset,
                             "the text \"end\" cannot be a constant: it ends the list");
        std::optional<int> n = constants_.text(node.text);
        if (!n) throw FormulaError(node.offset, "more than 50 text constants in the template");
        return {operand::kTextConstant + *n};
      }
      case Kind::kField:
        // Text fields are addressed by their own field number, numeric fields by the slot that the
        // caller assigned.
        if (node.value == ValueKind::kText) return {operand::kFieldText + node.field};
        return {operand::kValueSlot + slotOf_(node.field)};
      case Kind::kVariable:
        return {operand::kVariable + node.field};
      case Kind::kGroupTotal:
        return {operand::kGroupTotal + slotOf_(node.field)};
      case Kind::kReportTotal:
        return {operand::kReportTotal + slotOf_(node.field)};
      case Kind::kNegate:
        // Negation costs no instruction, as it only turns the code's sign; two in a row cancel
        // out. The result is not marked as the last instruction's, so run() adds one if the
        // negation ends the formula.
        return {-emit(*node.left).code};
      case Kind::kNot:
        // NOT has no operation of its own: it is written as '=' with 0 as the second code.
        return instruction('=', emit(*node.left).code, 0, node.offset);
      case Kind::kBinary:
        break;
    }
    // Two separate statements fix the order, left before right, and with it the numbering of the
    // results. As arguments of one call they could be evaluated in either order.
    const Operand left = emit(*node.left);
    const Operand right = emit(*node.right);
    switch (node.operation) {
      case '-':
        // Subtraction is an addition with the right code's sign turned, so '-' does not appear as
        // an operation in the result.
        return instruction('+', left.code, -right.code, node.offset);
      case '#':
        // The operands change places: the sought text comes first, then the text it is looked for
        // in.
        return instruction('#', right.code, left.code, node.offset);
      default:
        return instruction(node.operation, left.code, right.code, node.offset);
    }
  }

  Operand instruction(char operation, int a, int b, size_t offset) {
    if (count_ == kMaxInstructions)
      throw FormulaError(offset,
                         "the formula needs more than 50 instructions; split it with a "
                         "variable");
    code_ += operation;
    code_ += codeText(a);
    code_ += codeText(b);
    ++count_;
    // count_ has just been raised, so it is this instruction's number from 1. In "A * B + C" the
    // product is 1, and the addition that follows starts with "+00001".
    return {static_cast<int>(count_), true};
  }

  // Five characters, zero-filled, so that no two spaces ever follow each other.
  static std::string codeText(int code) {
    const int size = std::abs(code);
    std::string digits = std::to_string(size);
    // The minus sign takes one of the five places: 12 gives "00012" and -12 gives "-0012". The
    // min() keeps the subtraction from wrapping if the digits are longer than the width.
    const size_t width = code < 0 ? 4 : 5;
    digits.insert(0, width - std::min(width, digits.size()), '0');
    return code < 0 ? "-" + digits : digits;
  }

  const std::function<int(int)>& slotOf_;
  FormulaConstants& constants_;
  std::string code_;
  size_t count_ = 0;
};

}  // namespace

FormulaSource formulaSourceFor(int dataSource) {
  const DataSource& entry = kps::dataSource(dataSource);
  FormulaSource source;
  // Keeps the layout's address, not a copy, and Parser reads its fields through it.
  source.layout = &dataLayout(entry.layout);
  source.description = "the " + lowerCase(entry.name) + " source";
  for (const FieldName& name : kFieldNames)
    if (name.layout == entry.layout) source.names[name.name] = name.field;
  return source;
}

FormulaTree parseFormula(std::string_view text, const FormulaSource& source, FormulaUses& uses) {
  // Trailing spaces are dropped so that the end token stands right after the last character, and a
  // formula of spaces alone counts as empty. Leading spaces stay, which keeps the offsets in
  // messages true to the text passed in.
  const size_t end = text.find_last_not_of(' ');
  return Parser(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1),
                source, uses)
      .run();
}

// Numbers constants from 1 and gives equal values the same number. The search comes before the
// check for room, so a value already listed is still found when the list is full; only a new one
// then gives nothing.
std::optional<int> FormulaConstants::number(double value) {
  for (size_t i = 0; i < numbers_.size(); ++i)
    if (numbers_[i] == value) return static_cast<int>(i + 1);
  if (numbers_.size() == kMaxTemplateConstants) return std::nullopt;
  numbers_.push_back(value);
  return static_cast<int>(numbers_.size());
}

// Works as number() does, on a list and limit of its own. Texts must match exactly, spaces
// included, so "BEER" padded for two fields of different widths takes two places.
std::optional<int> FormulaConstants::text(const std::string& value) {
  for (size_t i = 0; i < texts_.size(); ++i)
    if (texts_[i] == value) return static_cast<int>(i + 1);
  if (texts_.size() == kMaxTemplateConstants) return std::nullopt;
  texts_.push_back(value);
  return static_cast<int>(texts_.size());
}

// Passing the same `constants` for several formulas makes them share the numbering and the limit.
// slotOf is called at each mention of a numeric field or total, so it has to give the same slot
// each time.
std::string compileFormula(const FormulaTree& tree, const std::function<int(int)>& slotOf,
                           FormulaConstants& constants) {
  return Emitter(slotOf, constants).run(tree);
}

std::string constantText(double value) {
  char buffer[64];
  // Writes the shortest text that reads back as the same double, such as "0.1" or "1e+30",
  // whatever the locale. to_chars() adds no terminating zero, so the string is built up to
  // result.ptr; 64 bytes are more than any double needs in this form.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace kps
