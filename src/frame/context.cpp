#include "frame/context.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <variant>

#include "frame/output_format.h"

namespace kps {
namespace {

using DeviceTableType =
    std::array<std::array<std::string, SharedContext::kDeviceColumns>, SharedContext::kDeviceRows>;
using WorkListType = std::array<std::string, SharedContext::kWorkListSize>;
using MenuLinesType = std::array<std::string, SharedContext::kMenuLinesSize>;

using Member =
    std::variant<std::string SharedContext::*, float SharedContext::*, int16_t SharedContext::*,
                 int32_t SharedContext::*, WorkListType SharedContext::*,
                 MenuLinesType SharedContext::*, DeviceTableType SharedContext::*,
                 SortKeyTable SharedContext::*, std::vector<int32_t> SharedContext::*>;

struct Slot {
  std::string_view name;
  Member member;
};

// The slots in their fixed order, then the report writer's tail.
const Slot kSlots[] = {
    {"RedirectCode", &SharedContext::RedirectCode},
    {"Revision", &SharedContext::Revision},
    {"SuiteMode", &SharedContext::SuiteMode},
    {"ExitKey", &SharedContext::ExitKey},
    {"HelpKey", &SharedContext::HelpKey},
    {"FunctionKey3", &SharedContext::FunctionKey3},
    {"FunctionCode", &SharedContext::FunctionCode},
    {"RequestDate", &SharedContext::RequestDate},
    {"DataPath", &SharedContext::DataPath},
    {"DrivePath2", &SharedContext::DrivePath2},
    {"ProgramPath", &SharedContext::ProgramPath},
    {"DrivePath4", &SharedContext::DrivePath4},
    {"NormalFg", &SharedContext::NormalFg},
    {"NormalBg", &SharedContext::NormalBg},
    {"TitleFg", &SharedContext::TitleFg},
    {"TitleBg", &SharedContext::TitleBg},
    {"WindowFg", &SharedContext::WindowFg},
    {"WindowBg", &SharedContext::WindowBg},
    {"WindowFrameFg", &SharedContext::WindowFrameFg},
    {"WindowFrameBg", &SharedContext::WindowFrameBg},
    {"StoreNumber", &SharedContext::StoreNumber},
    {"StoreTitle", &SharedContext::StoreTitle},
    {"StoreRecord", &SharedContext::StoreRecord},
    {"ParamText1", &SharedContext::ParamText1},
    {"ParamValue2", &SharedContext::ParamValue2},
    {"OptionFlags", &SharedContext::OptionFlags},
    {"KeyboardType", &SharedContext::KeyboardType},
    {"PollYear", &SharedContext::PollYear},
    {"PrinterCodes", &SharedContext::PrinterCodes},
    {"ParamText2", &SharedContext::ParamText2},
    {"DecodeResult", &SharedContext::DecodeResult},
    {"DecodeMode", &SharedContext::DecodeMode},
    {"ModeFlags", &SharedContext::ModeFlags},
    {"PeriodDates", &SharedContext::PeriodDates},
    {"ReportRecordCount", &SharedContext::ReportRecordCount},
    {"ReportRequest", &SharedContext::ReportRequest},
    {"Phase", &SharedContext::Phase},
    {"DeviceIndex", &SharedContext::DeviceIndex},
    {"QueueStore", &SharedContext::QueueStore},
    {"ReturnProgram", &SharedContext::ReturnProgram},
    {"DeviceTable", &SharedContext::DeviceTable},
    {"DeviceCount", &SharedContext::DeviceCount},
    {"DecodeFileName", &SharedContext::DecodeFileName},
    {"WorkList", &SharedContext::WorkList},
    {"DailyReportFlag", &SharedContext::DailyReportFlag},
    {"PayrollFlag", &SharedContext::PayrollFlag},
    {"PollDate", &SharedContext::PollDate},
    {"MenuLines", &SharedContext::MenuLines},
    {"SortCount", &SharedContext::SortCount},
    {"SortKeys", &SharedContext::SortKeys},
    {"RecordOrder", &SharedContext::RecordOrder},
};

const char kHex[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '%' || byte < 32 || byte >= 127) {
      const char escaped[] = {'%', kHex[byte >> 4], kHex[byte & 15]};
      out.append(escaped, sizeof escaped);
    } else {
      out += c;
    }
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void appendNumber(std::string& out, float value) {
  char text[40];
  auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, static_cast<size_t>(result.ptr - text));
}

struct LineParser {
  size_t line;

  [[noreturn]] void fail(const std::string& message) const {
    throw ContextFormatError(line, message);
  }

  std::string text(std::string_view value) const {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] != '%') {
        out += value[i];
        continue;
      }
      // Two digits must follow the percent sign: %4 at the end of a value fails, while %41 is read
      // as A.
      if (i + 2 >= value.size()) fail("incomplete % escape");
      int high = hexValue(value[i + 1]);
      int low = hexValue(value[i + 2]);
      if (high < 0 || low < 0) fail("bad % escape");
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Counted after decoding, so an escape of three characters counts as one byte.
    if (out.size() > SharedContext::kMaxTextLength) fail("text longer than 32767 bytes");
    return out;
  }

  double number(std::string_view value) const {
    size_t start = 0;
    while (start < value.size() && value[start] == ' ') ++start;
    // strtod needs a terminating zero, which a view into the middle of the text does not have.
    std::string digits(value.substr(start));
    if (digits.empty()) fail("missing number");
    char* end = nullptr;
    double parsed = std::strtod(digits.c_str(), &end);
    // Refuses a value with no number at its front, one with anything after the number, such as
    // 12x, and one too large for a double, which strtod returns as infinity.
    if (end == digits.c_str() || *end != '\0' || !std::isfinite(parsed)) fail("not a number");
    return parsed;
  }

  float single(std::string_view value) const {
    double parsed = number(value);
    // Tested before the cast, because converting a double outside the float range is undefined.
    if (std::fabs(parsed) > std::numeric_limits<float>::max()) fail("number out of range");
    return static_cast<float>(parsed);
  }

  int16_t integer(std::string_view value) const {
    double parsed = number(value);
    // The value is tested, not its spelling: 1e3 passes as 1000, while 12.5 and 40000 fail.
    if (parsed != std::floor(parsed) || parsed < -32768 || parsed > 32767)
      fail("not a 16-bit whole number");
    return static_cast<int16_t>(parsed);
  }

  // The report writer's counts and record numbers: 0 to kMaxSortCount. The digits alone,
  // as they are written, are read as they come; any other form as a number.
  int32_t recordNumber(std::string_view value) const {
    constexpr size_t kMostDigits = 8;  // kMaxSortCount has 8
    if (!value.empty() && value.size() <= kMostDigits) {
      int32_t whole = 0;
      bool digits = true;
      for (char c : value) {
        digits = digits && c >= '0' && c <= '9';
        whole = whole * 10 + (c - '0');
      }
      if (digits && whole <= SharedContext::kMaxSortCount) return whole;
    }
    double parsed = number(value);
    if (parsed != std::floor(parsed) || parsed < 0 || parsed > SharedContext::kMaxSortCount)
      fail("not a record count from 0 to " + std::to_string(SharedContext::kMaxSortCount));
    return static_cast<int32_t>(parsed);
  }

  // An entry of the report writer's tail lists.
  size_t tailIndex(long index) const {
    // parseKey has already refused negative indices. The limit itself is allowed because the lists
    // have an element 0, and it bounds how far one line can stretch a list.
    if (index > SharedContext::kMaxSortCount) fail("index out of range");
    return static_cast<size_t>(index);
  }
};

// "Name", "Name(i)" or "Name(i,j)" split into the name and its indices (the first two of
// them kept: no slot takes more, and a key with more is refused by its count).
struct Key {
  std::string_view name;
  std::array<long, 2> indices{};
  size_t indexCount = 0;
};

Key parseKey(std::string_view key, const LineParser& parser) {
  Key result;
  size_t open = key.find('(');
  if (open == std::string_view::npos) {
    result.name = key;
    return result;
  }
  if (key.back() != ')') parser.fail("malformed list index");
  result.name = key.substr(0, open);
  std::string_view inside = key.substr(open + 1, key.size() - open - 2);
  while (true) {
    size_t comma = inside.find(',');
    std::string_view part = inside.substr(0, comma);
    long index = -1;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
    if (ec != std::errc() || ptr != part.data() + part.size() || index < 0)
      parser.fail("malformed list index");
    if (result.indexCount < result.indices.size()) result.indices[result.indexCount] = index;
    ++result.indexCount;
    if (comma == std::string_view::npos) break;
    inside = inside.substr(comma + 1);
  }
  return result;
}

// The slot of a name; the lines of a list follow one another, so the slot of the line
// before is asked first.
const Slot* findSlot(std::string_view name, const Slot* previous) {
  if (previous != nullptr && name == previous->name) return previous;
  for (const Slot& slot : kSlots)
    if (name == slot.name) return &slot;
  return nullptr;
}

// Which slots and list elements the text has given, to refuse one given twice.
class GivenKeys {
 public:
  // False when the key was given before.
  bool firstTime(const Slot* slot, const Key& key) {
    const auto n = static_cast<size_t>(slot - kSlots);
    if (key.indexCount == 0) return !std::exchange(scalars_[n], true);
    auto i = static_cast<size_t>(key.indices[0]);
    if (key.indexCount == 2)
      i = i * SharedContext::kDeviceColumns + static_cast<size_t>(key.indices[1]);
    return firstTime(slot, i);
  }
  // The same for element i of a list (for each of a million lines of the record order).
  bool firstTime(const Slot* slot, size_t i) {
    std::vector<bool>& elements = elements_[static_cast<size_t>(slot - kSlots)];
    if (elements.size() <= i) [[unlikely]]
      grow(elements, i);
    const bool before = elements[i];
    elements[i] = true;
    return !before;
  }

 private:
  static void grow(std::vector<bool>& elements, size_t i) {
    elements.resize(std::max(i + 1, 2 * elements.size()));
  }

  static constexpr size_t kSlotCount = std::size(kSlots);
  std::array<bool, kSlotCount> scalars_{};
  std::array<std::vector<bool>, kSlotCount> elements_;
};

// The tail lists hold entries up to SortCount.
size_t tailLength(const SharedContext& context) {
  // Element 0 counts as well: a SortCount of 3 means four elements, 0 to 3, and a count of 0
  // requires none.
  return context.SortCount > 0 ? static_cast<size_t>(context.SortCount) + 1 : 0;
}

// A tail list longer than SortCount says how long it is by its last element, written even
// when empty, so that the list reads back as long as it was.
bool keepsLength(const SharedContext& context, size_t size, size_t index) {
  // With SortCount 3 a list of four needs no marker, as the reader brings it to four anyway; a
  // list of six gets its element 5 written even when that is empty.
  return index + 1 == size && size > tailLength(context);
}

// The decimal digits of `value` written at `at`, two at a time from the last; returns their
// end.
char* writeDecimal(char* at, uint64_t value) {
  // Up to 8 digits (every record number) counted side by side, more one by one.
  size_t count = 1 + (value >= 10) + (value >= 100) + (value >= 1000) + (value >= 10000) +
                 (value >= 100000) + (value >= 1000000) + (value >= 10000000);
  for (uint64_t power = 100000000; count < 20 && value >= power; power *= 10) ++count;
  char* const end = at + count;
  char* first = end;
  while (value >= 100) {
    first -= 2;
    writeDigitPair(first, static_cast<unsigned>(value % 100));
    value /= 100;
  }
  if (value >= 10)
    writeDigitPair(first - 2, static_cast<unsigned>(value));
  else
    first[-1] = static_cast<char>('0' + value);
  return end;
}

void appendDecimal(std::string& out, uint64_t value) {
  char digits[20];
  out.append(digits, static_cast<size_t>(writeDecimal(digits, value) - digits));
}

// "Name(i)=" and "Name(i,j)=", appended piece by piece.
void appendKey(std::string& out, std::string_view name, size_t i) {
  out += name;
  out += '(';
  appendDecimal(out, i);
  out += ")=";
}

void appendKey(std::string& out, std::string_view name, size_t i, size_t j) {
  out += name;
  out += '(';
  appendDecimal(out, i);
  out += ',';
  appendDecimal(out, j);
  out += ")=";
}

// The index of a list's line counted up in its digits as the lines go through the list,
// kept from the first byte of a word-sized buffer so that they are copied as one block.
class IndexDigits {
 public:
  static constexpr size_t kCopied = 24;  // bytes copy() stores: the digits and what follows
  size_t size() const { return size_; }
  // Stores the digits at `at`, and bytes after them up to kCopied, which the caller
  // overwrites.
  void copy(char* at) const { std::memcpy(at, digits_.data(), kCopied); }
  void next() {
    size_t i = size_;
    while (i > 0 && digits_[i - 1] == '9') digits_[--i] = '0';
    if (i > 0) {
      ++digits_[i - 1];
      return;
    }
    std::memmove(digits_.data() + 1, digits_.data(), size_++);  // 9...9 becomes 10...0
    digits_[0] = '1';
  }

 private:
  std::array<char, kCopied> digits_{'0'};
  size_t size_ = 1;
};

// The record order of a large report is a million lines: they are laid out in a block of
// a few kilobytes, appended to the text whenever it is nearly full. The name and the
// index are stored as blocks of a fixed size, their ends overwritten by what follows.
void appendRecordOrder(std::string& out, std::string_view name, const SharedContext& context,
                       const std::vector<int32_t>& order) {
  constexpr size_t kNameRoom = 32;
  std::array<char, kNameRoom> nameBlock{};
  if (name.size() > nameBlock.size()) throw std::length_error("slot name too long");
  std::copy(name.begin(), name.end(), nameBlock.begin());
  // The most a line stores: the name's block, the index's, ")=", a sign, 20 digits, "\n".
  constexpr size_t kLineRoom = kNameRoom + IndexDigits::kCopied + 2 + 1 + 20 + 1;
  std::array<char, 16384> block;
  char* const last = block.data() + block.size() - kLineRoom;
  char* at = block.data();
  IndexDigits index;
  for (size_t i = 0; i < order.size(); ++i, index.next()) {
    const int32_t entry = order[i];
    if (entry == 0 && !keepsLength(context, order.size(), i)) continue;
    if (at > last) {
      out.append(block.data(), static_cast<size_t>(at - block.data()));
      at = block.data();
    }
    std::memcpy(at, nameBlock.data(), nameBlock.size());
    at += name.size();
    *at++ = '(';
    index.copy(at);
    at += index.size();
    *at++ = ')';
    *at++ = '=';
    if (entry < 0) *at++ = '-';
    at = writeDecimal(
        at, entry < 0 ? 0ULL - static_cast<uint64_t>(entry) : static_cast<uint64_t>(entry));
    *at++ = '\n';
  }
  out.append(block.data(), static_cast<size_t>(at - block.data()));
}

// Room for the text at once: the tail lists make nearly all of a large context.
size_t expectedTextLength(const SharedContext& context) {
  constexpr size_t kSlotsRoom = 4096;
  constexpr size_t kOrderLineRoom = 32;  // "RecordOrder(16777216)=16777216\n"
  constexpr size_t kKeyLineRoom = 24;    // "SortKeys(16777216)=" and the line end
  size_t keyBytes = 0;
  size_t keys = 0;
  for (size_t i = 0; i < context.SortKeys.size(); ++i) {
    keyBytes += context.SortKeys[i].size();
    keys += context.SortKeys[i].empty() ? 0 : 1;
  }
  // Only entries that are not 0 (or empty) are written: a long order of zeros takes no room.
  const auto orderLines = static_cast<size_t>(std::count_if(
      context.RecordOrder.begin(), context.RecordOrder.end(), [](int32_t n) { return n != 0; }));
  return kSlotsRoom + orderLines * kOrderLineRoom + keys * kKeyLineRoom + keyBytes + keyBytes / 2;
}

}  // namespace

std::string writeContextText(const SharedContext& context) {
  std::string out;
  out.reserve(expectedTextLength(context));
  for (const Slot& slot : kSlots) {
    const std::string_view name = slot.name;
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(context.*member)>;
          const T& value = context.*member;
          auto scalar = [&](auto&& appendValue) {
            out += name;
            out += '=';
            appendValue();
            out += '\n';
          };
          if constexpr (std::is_same_v<T, std::string>) {
            scalar([&] { appendEscaped(out, value); });
          } else if constexpr (std::is_same_v<T, float>) {
            scalar([&] { appendNumber(out, value); });
          } else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>) {
            scalar([&] {
              if (value < 0) out += '-';
              appendDecimal(out, value < 0
                                     ? 0ULL - static_cast<uint64_t>(static_cast<int64_t>(value))
                                     : static_cast<uint64_t>(value));
            });
          } else if constexpr (std::is_same_v<T, DeviceTableType>) {
            for (size_t i = 0; i < value.size(); ++i)
              for (size_t j = 0; j < value[i].size(); ++j)
                if (!value[i][j].empty()) {
                  appendKey(out, name, i, j);
                  appendEscaped(out, value[i][j]);
                  out += '\n';
                }
          } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
            appendRecordOrder(out, name, context, value);
          } else {
            for (size_t i = 0; i < value.size(); ++i)
              if (!value[i].empty() || keepsLength(context, value.size(), i)) {
                appendKey(out, name, i);
                appendEscaped(out, value[i]);
                out += '\n';
              }
          }
        },
        slot.member);
  }
  return out;
}

namespace {

// Whether `text` holds `name` at `at`. A name of 8 to 16 characters (a list's, line after
// line) is compared as two overlapping words.
bool startsWith(std::string_view text, size_t at, std::string_view name) {
  if (text.size() - at < name.size()) return false;
  const char* here = text.data() + at;
  if (name.size() < sizeof(uint64_t) || name.size() > 2 * sizeof(uint64_t))
    return std::string_view(here, name.size()) == name;
  auto word = [](const char* bytes) {
    uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  };
  const size_t tail = name.size() - sizeof(uint64_t);
  return word(here) == word(name.data()) && word(here + tail) == word(name.data() + tail);
}

// Plain digits at `at` (1 to 8 of them, as the record order is written, up to
// kMaxSortCount): their value, with `at` moved past them; -1 for anything else.
inline int32_t plainRecordNumber(std::string_view text, size_t& at) {
  constexpr size_t kMostDigits = 8;
  const size_t bound = std::min(text.size(), at + kMostDigits + 1);  // one more tells too many
  size_t end = at;
  int32_t value = 0;
  for (; end < bound; ++end) {
    const auto digit = static_cast<unsigned>(text[end] - '0');
    if (digit > 9) break;
    value = value * 10 + static_cast<int32_t>(digit);
  }
  if (end == at || end - at > kMostDigits || value > SharedContext::kMaxSortCount) return -1;
  at = end;
  return value;
}

// The lines of a list of record numbers as they are written ("RecordOrder(i)=n\n", plain
// digits) read in place one after another, the list being the slot of the line before: a
// million of them follow one another after a large sorted report. Stops, with that line
// not read, at any other line, which takes the general way (and its errors). Returns the
// lines read.
size_t readRecordNumberLines(std::string_view text, size_t& start, const Slot* slot,
                             SharedContext& context, GivenKeys& given) {
  auto* member =
      slot != nullptr ? std::get_if<std::vector<int32_t> SharedContext::*>(&slot->member) : nullptr;
  if (member == nullptr) return 0;
  std::vector<int32_t>& list = context.*(*member);
  const std::string_view name = slot->name;
  size_t lines = 0;
  while (startsWith(text, start, name)) {
    size_t at = start + name.size();
    if (at >= text.size() || text[at++] != '(') break;
    const int32_t index = plainRecordNumber(text, at);
    if (index < 0 || at + 1 >= text.size() || text[at] != ')' || text[at + 1] != '=') break;
    at += 2;
    const int32_t entry = plainRecordNumber(text, at);
    if (entry < 0) break;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] != '\n') break;
    const auto i = static_cast<size_t>(index);
    if (!given.firstTime(slot, i)) break;  // the general way says it was given twice
    if (list.capacity() <= i) list.reserve(std::max(i + 1, tailLength(context)));
    if (i == list.size())  // the lines come in order
      list.push_back(entry);
    else if (i > list.size())
      list.resize(i + 1);
    list[i] = entry;
    start = at + 1;
    ++lines;
  }
  return lines;
}

}  // namespace

SharedContext parseContextText(std::string_view text) {
  SharedContext context;
  // The sort keys as given (number and text): a list that names entry 16777216 alone
  // holds one text, not sixteen million empty ones.
  std::vector<std::pair<size_t, std::string>> sortKeys;
  size_t sortKeysLength = 0;
  GivenKeys given;
  const Slot* slot = nullptr;
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    if (const size_t lines = readRecordNumberLines(text, start, slot, context, given)) {
      lineNumber += lines;
      continue;
    }
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    LineParser parser{lineNumber};
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) parser.fail("no '=' in line");
    std::string_view keyText = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    const Key key = parseKey(keyText, parser);
    slot = findSlot(key.name, slot);
    if (slot == nullptr) parser.fail("unknown slot name '" + std::string(key.name) + "'");

    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(context.*member)>;
          T& target = context.*member;
          // A key of the wrong form or out of range is refused the first time it is given,
          // so only keys that stand for a slot or an element are looked up.
          auto expectIndices = [&](size_t count) {
            if (key.indexCount != count)
              parser.fail("'" + std::string(key.name) + "' takes " + std::to_string(count) +
                          " index(es)");
          };
          auto once = [&] {
            if (!given.firstTime(slot, key))
              parser.fail("'" + std::string(keyText) + "' given twice");
          };
          if constexpr (std::is_same_v<T, std::string>) {
            expectIndices(0);
            once();
            target = parser.text(value);
          } else if constexpr (std::is_same_v<T, float>) {
            expectIndices(0);
            once();
            target = parser.single(value);
          } else if constexpr (std::is_same_v<T, int16_t>) {
            expectIndices(0);
            once();
            target = parser.integer(value);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            expectIndices(0);
            once();
            target = parser.recordNumber(value);
          } else if constexpr (std::is_same_v<T, DeviceTableType>) {
            expectIndices(2);
            auto i = static_cast<size_t>(key.indices[0]);
            auto j = static_cast<size_t>(key.indices[1]);
            if (i >= target.size() || j >= target[0].size()) parser.fail("index out of range");
            once();
            target[i][j] = parser.text(value);
          } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
            expectIndices(1);
            size_t i = parser.tailIndex(key.indices[0]);
            once();
            if (target.size() <= i) {
              // Room for the whole order at once when its length is known.
              if (target.capacity() <= i) target.reserve(std::max(i + 1, tailLength(context)));
              target.resize(i + 1);
            }
            target[i] = parser.recordNumber(value);
          } else if constexpr (std::is_same_v<T, SortKeyTable>) {
            // Read as a list and put into one block at the end.
            expectIndices(1);
            size_t i = parser.tailIndex(key.indices[0]);
            once();
            sortKeys.emplace_back(i, parser.text(value));
            sortKeysLength = std::max(sortKeysLength, i + 1);
          } else {
            expectIndices(1);
            auto i = static_cast<size_t>(key.indices[0]);
            if (i >= target.size()) parser.fail("index out of range");
            once();
            target[i] = parser.text(value);
          }
        },
        slot->member);
  }
  const size_t tail = tailLength(context);
  if (!sortKeys.empty()) {
    // Given in any order (each number once: a second is refused above).
    if (!std::is_sorted(sortKeys.begin(), sortKeys.end(),
                        [](const auto& a, const auto& b) { return a.first < b.first; }))
      std::sort(sortKeys.begin(), sortKeys.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
    context.SortKeys = SortKeyTable::fromGiven(std::max(sortKeysLength, tail), sortKeys);
  } else if (tail > 0) {
    context.SortKeys = SortKeyTable::fixedWidth(tail - 1, 0);  // entries 0 to SortCount, empty
  }
  if (context.RecordOrder.size() < tail) context.RecordOrder.resize(tail);
  return context;
}

}  // namespace kps
