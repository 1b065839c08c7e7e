/*
 * Turns the shared context into lines of text, one Name=value per slot or list entry, and reads
 * such text back into a new context. One table pairs slot names with pointers to members; both
 * directions visit the pointer and choose the format by the member's type, so the table decides
 * what is written and what is accepted. The writer leaves out most empty list entries, and the
 * reader restores the lengths of the tail lists from SortCount once all lines are in. The reader
 * is strict: an unknown or repeated name, a wrong index or a malformed value throws an error
 * carrying the line number.
 */
#include "frame/context.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <variant>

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

// The name is the key in the text, so renaming a slot makes text written under the old name fail
// as unknown.
struct Slot {
  const char* name;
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

// The percent sign is escaped too, so that a % in the output can only start an escape: 50% becomes
// 50%25. A newline becomes %0A and cannot split the line. An equals sign needs no escape, because
// the reader splits at the first one.
std::string escapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A plain char may be signed; without the cast a byte from 128 up could turn negative and
    // index before the start of kHex.
    auto byte = static_cast<unsigned char>(c);
    if (byte == '%' || byte < 32 || byte >= 127) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string numberText(float value) {
  char text[40];
  // Without a precision to_chars gives the shortest digits that still identify the float, so 0.1f
  // is written as 0.1, whatever the locale.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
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

  // The report writer's counts and record numbers: 0 to kMaxSortCount.
  int32_t recordNumber(std::string_view value) const {
    double parsed = number(value);
    // The upper bound also limits memory, since SortCount is read here and sets the least length
    // of both tail lists.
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

// "Name", "Name(i)" or "Name(i,j)" split into the name and its indices.
struct Key {
  std::string name;
  std::vector<long> indices;
};

// DeviceTable(3,2) gives the name DeviceTable and the indices 3 and 2. Whether the slot exists and
// the indices fit it is left to parseContextText.
Key parseKey(std::string_view key, const LineParser& parser) {
  Key result;
  size_t open = key.find('(');
  if (open == std::string_view::npos) {
    result.name = std::string(key);
    return result;
  }
  if (key.back() != ')') parser.fail("malformed list index");
  result.name = std::string(key.substr(0, open));
  // Drops both brackets: for WorkList(12) open is 8 and the size is 12, so two characters remain.
  std::string_view inside = key.substr(open + 1, key.size() - open - 2);
  while (true) {
    size_t comma = inside.find(',');
    std::string_view part = inside.substr(0, comma);
    long index = -1;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
    // Catches an empty part, a number too large for long, stray characters including spaces, and a
    // negative number; Name() and Name(3,) therefore fail.
    if (ec != std::errc() || ptr != part.data() + part.size() || index < 0)
      parser.fail("malformed list index");
    result.indices.push_back(index);
    if (comma == std::string_view::npos) break;
    inside = inside.substr(comma + 1);
  }
  return result;
}

const Slot* findSlot(const std::string& name) {
  for (const Slot& slot : kSlots)
    if (name == slot.name) return &slot;
  return nullptr;
}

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

}  // namespace

std::string writeContextText(const SharedContext& context) {
  std::string out;
  for (const Slot& slot : kSlots) {
    std::string name = slot.name;
    // T has to lose const and reference, because context is const here and the type comparisons
    // below would otherwise not match.
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(context.*member)>;
          const T& value = context.*member;
          if constexpr (std::is_same_v<T, std::string>) {
            out += name + "=" + escapeText(value) + "\n";
          } else if constexpr (std::is_same_v<T, float>) {
            out += name + "=" + numberText(value) + "\n";
          } else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>) {
            out += name + "=" + std::to_string(value) + "\n";
          } else if constexpr (std::is_same_v<T, DeviceTableType>) {
            for (size_t i = 0; i < value.size(); ++i)
              for (size_t j = 0; j < value[i].size(); ++j)
                if (!value[i][j].empty())
                  out += name + "(" + std::to_string(i) + "," + std::to_string(j) +
                         ")=" + escapeText(value[i][j]) + "\n";
          } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
            // A zero can be left out because the reader fills the gaps with zeros when it grows
            // the vector.
            for (size_t i = 0; i < value.size(); ++i)
              if (value[i] != 0 || keepsLength(context, value.size(), i))
                out += name + "(" + std::to_string(i) + ")=" + std::to_string(value[i]) + "\n";
          } else {
            // Serves SortKeys and the fixed lists WorkList and MenuLines. The length rule applies
            // to the fixed lists too, so their last entry may be written empty, which reads back
            // as the same empty text.
            for (size_t i = 0; i < value.size(); ++i)
              if (!value[i].empty() || keepsLength(context, value.size(), i))
                out += name + "(" + std::to_string(i) + ")=" + escapeText(value[i]) + "\n";
          }
        },
        slot.member);
  }
  return out;
}

// Fills a local context and returns it after the last line, so a failure gives the caller an
// exception and no half-read context.
SharedContext parseContextText(std::string_view text) {
  SharedContext context;
  std::vector<std::string> sortKeys;
  std::set<std::string> seen;
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Blank lines are counted before they are skipped, so that the number in an error matches the
    // text.
    ++lineNumber;
    // Accepts CR LF line ends. A carriage return that belongs to a value is not lost, since the
    // writer escapes it as %0D.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    LineParser parser{lineNumber};
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) parser.fail("no '=' in line");
    std::string_view keyText = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    Key key = parseKey(keyText, parser);
    const Slot* slot = findSlot(key.name);
    if (slot == nullptr) parser.fail("unknown slot name '" + key.name + "'");
    // Built from the parsed numbers, not their spelling, so WorkList(3) and WorkList(03) both
    // become WorkList,3 and the second is refused as a repeat.
    std::string canonical = key.name;
    for (long index : key.indices) canonical += "," + std::to_string(index);
    if (!seen.insert(canonical).second) parser.fail("'" + std::string(keyText) + "' given twice");

    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(context.*member)>;
          T& target = context.*member;
          // Has to run before an index is used: a plain name has an empty index list, and reading
          // its first element would be out of bounds.
          auto expectIndices = [&](size_t count) {
            if (key.indices.size() != count)
              parser.fail("'" + key.name + "' takes " + std::to_string(count) + " index(es)");
          };
          if constexpr (std::is_same_v<T, std::string>) {
            expectIndices(0);
            target = parser.text(value);
          } else if constexpr (std::is_same_v<T, float>) {
            expectIndices(0);
            target = parser.single(value);
          } else if constexpr (std::is_same_v<T, int16_t>) {
            expectIndices(0);
            target = parser.integer(value);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            expectIndices(0);
            target = parser.recordNumber(value);
          } else if constexpr (std::is_same_v<T, DeviceTableType>) {
            expectIndices(2);
            auto i = static_cast<size_t>(key.indices[0]);
            auto j = static_cast<size_t>(key.indices[1]);
            if (i >= target.size() || j >= target[0].size()) parser.fail("index out of range");
            target[i][j] = parser.text(value);
          } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
            expectIndices(1);
            size_t i = parser.tailIndex(key.indices[0]);
            // Grows the list but never shrinks it, so entries may come in any order.
            if (target.size() <= i) target.resize(i + 1);
            target[i] = parser.recordNumber(value);
          } else if constexpr (std::is_same_v<T, SortKeyTable>) {
            // Read as a list and put into one block at the end.
            expectIndices(1);
            size_t i = parser.tailIndex(key.indices[0]);
            if (sortKeys.size() <= i) sortKeys.resize(i + 1);
            sortKeys[i] = parser.text(value);
          } else {
            expectIndices(1);
            auto i = static_cast<size_t>(key.indices[0]);
            if (i >= target.size()) parser.fail("index out of range");
            target[i] = parser.text(value);
          }
        },
        slot->member);
  }
  // Taken after the loop because the text may give SortCount after the list entries.
  const size_t tail = tailLength(context);
  // With SortCount 3 and keys given up to index 1 the list grows from two elements to four; a list
  // already longer keeps its length.
  if (sortKeys.size() < tail) sortKeys.resize(tail);
  context.SortKeys = SortKeyTable(sortKeys);
  if (context.RecordOrder.size() < tail) context.RecordOrder.resize(tail);
  return context;
}

}  // namespace kps
