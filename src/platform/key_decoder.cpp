#include "platform/key_decoder.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <algorithm>
#include <utility>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace kps {
namespace {

constexpr char32_t kEscChar = 0x1B;
// Longer than any real sequence; a run-away sequence is dropped rather than grown.
constexpr size_t kMaxSequence = 24;

const std::string kShiftTab = key::extended(15);
const std::string kF11 = key::extended(static_cast<char>(133));
const std::string kF12 = key::extended(static_cast<char>(134));

using Table = std::vector<std::pair<std::string_view, std::string>>;

// Sequences for terminals whose terminfo entry does not name every key the programs use.
// No entry is the beginning of another, so a sequence is complete when it matches.
const Table& sequenceTable() {
  static const Table table = {
      // xterm and most emulators, cursor keys in normal and in application mode
      {"\x1b[A", key::kUp},
      {"\x1b[B", key::kDown},
      {"\x1b[C", key::kRight},
      {"\x1b[D", key::kLeft},
      {"\x1bOA", key::kUp},
      {"\x1bOB", key::kDown},
      {"\x1bOC", key::kRight},
      {"\x1bOD", key::kLeft},
      {"\x1b[H", key::kHome},
      {"\x1b[F", key::kEnd},
      {"\x1bOH", key::kHome},
      {"\x1bOF", key::kEnd},
      {"\x1b[2~", key::kIns},
      {"\x1b[3~", key::kDel},
      {"\x1b[5~", key::kPgUp},
      {"\x1b[6~", key::kPgDn},
      {"\x1bOP", key::function(1)},
      {"\x1bOQ", key::function(2)},
      {"\x1bOR", key::function(3)},
      {"\x1bOS", key::function(4)},
      {"\x1b[15~", key::function(5)},
      {"\x1b[17~", key::function(6)},
      {"\x1b[18~", key::function(7)},
      {"\x1b[19~", key::function(8)},
      {"\x1b[20~", key::function(9)},
      {"\x1b[21~", key::function(10)},
      {"\x1b[23~", kF11},
      {"\x1b[24~", kF12},
      {"\x1b[Z", kShiftTab},
      // numeric keypad in application mode
      {"\x1bOM", key::kEnter},
      {"\x1bOp", "0"},
      {"\x1bOq", "1"},
      {"\x1bOr", "2"},
      {"\x1bOs", "3"},
      {"\x1bOt", "4"},
      {"\x1bOu", "5"},
      {"\x1bOv", "6"},
      {"\x1bOw", "7"},
      {"\x1bOx", "8"},
      {"\x1bOy", "9"},
      {"\x1bOn", "."},
      {"\x1bOk", "+"},
      {"\x1bOm", "-"},
      {"\x1bOj", "*"},
      {"\x1bOo", "/"},
      // VT220-style function keys (rxvt, PuTTY, older xterm)
      {"\x1b[11~", key::function(1)},
      {"\x1b[12~", key::function(2)},
      {"\x1b[13~", key::function(3)},
      {"\x1b[14~", key::function(4)},
      // tmux and screen, the Linux console, PuTTY: Home and End as editing keys
      {"\x1b[1~", key::kHome},
      {"\x1b[4~", key::kEnd},
      // rxvt
      {"\x1b[7~", key::kHome},
      {"\x1b[8~", key::kEnd},
      // the Linux console's F1-F5
      {"\x1b[[A", key::function(1)},
      {"\x1b[[B", key::function(2)},
      {"\x1b[[C", key::function(3)},
      {"\x1b[[D", key::function(4)},
      {"\x1b[[E", key::function(5)},
  };
  return table;
}

using KeypadTable = std::vector<std::pair<int, std::string>>;

const KeypadTable& keypadTable() {
  static const KeypadTable table = [] {
    KeypadTable t = {
        {KEY_UP, key::kUp},
        {KEY_DOWN, key::kDown},
        {KEY_LEFT, key::kLeft},
        {KEY_RIGHT, key::kRight},
        {KEY_PPAGE, key::kPgUp},
        {KEY_NPAGE, key::kPgDn},
        {KEY_HOME, key::kHome},
        {KEY_END, key::kEnd},
        {KEY_IC, key::kIns},
        {KEY_DC, key::kDel},
        {KEY_BACKSPACE, key::kBackspace},
        {KEY_ENTER, key::kEnter},
        {KEY_BTAB, kShiftTab},
        {KEY_F(11), kF11},
        {KEY_F(12), kF12},
        // the corners of the keypad
        {KEY_A1, key::kHome},
        {KEY_A3, key::kPgUp},
        {KEY_C1, key::kEnd},
        {KEY_C3, key::kPgDn},
        // shifted keys count as the plain ones
        {KEY_SR, key::kUp},
        {KEY_SF, key::kDown},
        {KEY_SLEFT, key::kLeft},
        {KEY_SRIGHT, key::kRight},
        {KEY_SPREVIOUS, key::kPgUp},
        {KEY_SNEXT, key::kPgDn},
        {KEY_SHOME, key::kHome},
        {KEY_SEND, key::kEnd},
        {KEY_SIC, key::kIns},
        {KEY_SDC, key::kDel},
    };
    for (int n = 1; n <= 10; ++n) t.emplace_back(KEY_F(n), key::function(n));
    return t;
  }();
  return table;
}

// Keys that terminfo names as extensions, with a modifier digit: "kUP5" is Ctrl+Up.
const Table& extendedNameTable() {
  static const Table table = {
      {"kUP", key::kUp},    {"kDN", key::kDown}, {"kLFT", key::kLeft}, {"kRIT", key::kRight},
      {"kHOM", key::kHome}, {"kEND", key::kEnd}, {"kPRV", key::kPgUp}, {"kNXT", key::kPgDn},
      {"kIC", key::kIns},   {"kDC", key::kDel},
  };
  return table;
}

std::optional<std::string> extendedNameKey(std::string_view name) {
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  if (end == name.size()) return std::nullopt;  // not a modified key
  for (const auto& [base, k] : extendedNameTable())
    if (name.substr(0, end) == base) return k;
  return std::nullopt;
}

bool isPrefixOfKnownSequence(std::string_view text) {
  return std::any_of(sequenceTable().begin(), sequenceTable().end(), [text](const auto& entry) {
    return entry.first.size() > text.size() && entry.first.substr(0, text.size()) == text;
  });
}

bool isCsiParameterOrIntermediate(char32_t ch) {
  return ch >= 0x20 && ch <= 0x3F;
}
bool isCsiFinal(char32_t ch) {
  return ch >= 0x40 && ch <= 0x7E;
}

// A complete CSI sequence with a modifier ("\x1b[1;5A", "\x1b[3;2~", "\x1b[1;2P") as the
// key without it.
std::optional<std::string> unmodifiedKey(std::string_view sequence) {
  std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  char final = sequence.back();
  size_t separator = parameters.find(';');
  if (separator == std::string_view::npos) return std::nullopt;
  std::string_view first = parameters.substr(0, separator);
  if (first.empty() || first == "1") {
    if (auto k = KeyDecoder::sequenceKey(std::string("\x1b[") + final)) return k;
    return KeyDecoder::sequenceKey(std::string("\x1bO") + final);
  }
  return KeyDecoder::sequenceKey("\x1b[" + std::string(first) + final);
}

// SGR mouse reports: "\x1b[<" button ";" column ";" row, then "M" (press) or "m" (release).
constexpr std::string_view kSgrMouseIntroducer = "\x1b[<";
constexpr int kSgrMotion = 32;
constexpr int kSgrWheel = 64;
constexpr int kSgrModifiers = 4 | 8 | 16;  // Shift, Meta, Ctrl: the same action

std::optional<std::vector<int>> sgrNumbers(std::string_view text) {
  std::vector<int> numbers(1, 0);
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (numbers.back() > 100000) return std::nullopt;
      numbers.back() = numbers.back() * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  if (numbers.size() != 3) return std::nullopt;
  return numbers;
}

}  // namespace

std::optional<PointerEvent> KeyDecoder::sgrPointer(std::string_view sequence) {
  if (!sequence.starts_with(kSgrMouseIntroducer) || sequence.size() < 4) return std::nullopt;
  const char final = sequence.back();
  if (final != 'M') return std::nullopt;  // a release, or not a mouse report
  auto numbers = sgrNumbers(sequence.substr(3, sequence.size() - 4));
  if (!numbers) return std::nullopt;
  const int button = (*numbers)[0] & ~kSgrModifiers;
  PointerEvent event{PointerEvent::Kind::kClick, (*numbers)[2], (*numbers)[1]};
  if (button & kSgrMotion) return std::nullopt;
  if (button == 0) return event;
  if (button == kSgrWheel)
    event.kind = PointerEvent::Kind::kWheelUp;
  else if (button == kSgrWheel + 1)
    event.kind = PointerEvent::Kind::kWheelDown;
  else
    return std::nullopt;
  return event;
}

std::optional<std::string> KeyDecoder::keypadKey(int code) {
  for (const auto& [c, k] : keypadTable())
    if (c == code) return k;
  return std::nullopt;
}

std::optional<std::string> KeyDecoder::sequenceKey(std::string_view sequence) {
  for (const auto& [s, k] : sequenceTable())
    if (s == sequence) return k;
  return std::nullopt;
}

std::vector<std::string_view> KeyDecoder::knownSequences() {
  std::vector<std::string_view> all;
  for (const auto& entry : sequenceTable()) all.push_back(entry.first);
  return all;
}

void KeyDecoder::addKeypadCode(int code, std::string_view name) {
  if (pendingEscape()) inputPaused();
  auto k = keypadKey(code);
  if (!k && !name.empty()) k = extendedNameKey(name);
  if (k) keys_.push_back(*k);
}

void KeyDecoder::addPointer(const PointerEvent& event) {
  if (pendingEscape()) inputPaused();
  keys_.push_back(event);
}

void KeyDecoder::addChar(char32_t ch) {
  if (pendingEscape()) {
    addSequenceChar(ch);
  } else if (ch == kEscChar) {
    sequence_ = ch;
  } else {
    addPlainChar(ch);
  }
}

void KeyDecoder::addPlainChar(char32_t ch) {
  switch (ch) {
    case '\r':
    case '\n':
      keys_.push_back(key::kEnter);
      return;
    case 0x7F:
    case '\b':
      keys_.push_back(key::kBackspace);
      return;
    case 0:
      return;  // a lone zero byte would read as the start of a two-byte key
    default:
      break;
  }
  if (auto byte = cp437::fromUnicode(ch)) keys_.push_back(std::string(1, static_cast<char>(*byte)));
}

void KeyDecoder::addSequenceChar(char32_t ch) {
  bool asciiPart = ch >= 0x20 && ch <= 0x7E;
  if (!asciiPart) {
    // A control character or a non-ASCII character cuts the sequence short: what came
    // before it is not a key the programs know.
    if (sequence_.size() == 1) keys_.push_back(key::kEsc);
    sequence_.clear();
    addChar(ch);
    return;
  }
  sequence_ += ch;
  std::string text;
  for (char32_t c : sequence_) text += static_cast<char>(c);

  if (text.size() == 2) {
    if (ch == '[' || ch == 'O') return;  // the introducer of a sequence
    // Esc followed by an ordinary character: the Esc key, then that character.
    keys_.push_back(key::kEsc);
    sequence_.clear();
    addPlainChar(ch);
    return;
  }
  if (auto k = sequenceKey(text)) {
    keys_.push_back(*k);
    sequence_.clear();
    return;
  }
  if (isPrefixOfKnownSequence(text)) return;

  bool csi = text[1] == '[' && text[2] != '[';
  if (csi && isCsiParameterOrIntermediate(ch) && text.size() < kMaxSequence) return;
  if (csi && isCsiFinal(ch)) {
    if (auto pointer = sgrPointer(text))
      keys_.push_back(*pointer);
    else if (auto k = unmodifiedKey(text))
      keys_.push_back(*k);
  }
  // Anything else is a sequence no program could use; it is dropped whole.
  sequence_.clear();
}

void KeyDecoder::inputPaused() {
  if (!pendingEscape()) return;
  std::u32string open = std::move(sequence_);
  sequence_.clear();
  if (open.size() > 2) return;  // an unfinished sequence: dropped
  keys_.push_back(key::kEsc);
  if (open.size() == 2) addPlainChar(open[1]);  // Esc then '[' or 'O', typed slowly
}

std::optional<KeyDecoder::Input> KeyDecoder::takeInput() {
  if (keys_.empty()) return std::nullopt;
  Input next = std::move(keys_.front());
  keys_.pop_front();
  return next;
}

std::optional<std::string> KeyDecoder::takeKey() {
  while (auto next = takeInput())
    if (auto* k = std::get_if<std::string>(&*next)) return std::move(*k);
  return std::nullopt;
}

std::vector<std::string> KeyDecoder::decodeAll(std::u32string_view input) {
  KeyDecoder decoder;
  for (char32_t ch : input) decoder.addChar(ch);
  decoder.inputPaused();
  std::vector<std::string> keys;
  while (auto k = decoder.takeKey()) keys.push_back(std::move(*k));
  return keys;
}

}  // namespace kps
