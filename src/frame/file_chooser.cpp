/*
 * Shows a list of names in a window and loops on the keyboard until a name is picked, a new one is
 * typed or the operator leaves. The state is page_, slot_ and inUse_: showPage() sets the three
 * together, moveTo() changes slot_ alone, and choose() picks between them by testing the target
 * slot against inUse_. Clicks take the same road as keys, since slotElements() turns them into the
 * arrow presses choose() already handles.
 */
#include "frame/file_chooser.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "frame/field_input.h"
#include "frame/key_wait.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/window.h"
#include "platform/keys.h"

namespace kps {
namespace {

constexpr int kSlotsPerPage = 20;
constexpr int kSlotsPerRow = 4;
constexpr size_t kSlotWidth = 9;
constexpr int kNewNameLength = 8;
constexpr std::string_view kHint = "Use arrow keys to select or enter file name";
constexpr std::string_view kNewNamePrompt = "New file : ";
// Covers the prompt and its field together (11 + 8 = 19 columns), so one print wipes both.
constexpr size_t kPromptBlank = 28;

struct Offsets {
  int row = 0;
  int column = 0;
};

Offsets offsetsOf(int placement) {
  switch (placement) {
    case 1:
      return {0, 30};
    case 2:
      return {14, 0};
    case 3:
      return {14, 30};
    default:
      return {0, 0};
  }
}

// Without a dot, find() gives npos and the whole name is kept. KPD050.DAT becomes KPD050 and three
// spaces; the fixed width lets a short name fully overwrite a longer one.
std::string slotText(const std::string& name) {
  std::string shown = name.substr(0, name.find('.')).substr(0, kSlotWidth);
  shown.resize(kSlotWidth, ' ');
  return shown;
}

// The digits can double as arrows because a new name starts at byte 65 or above.
bool isKey(const std::string& pressed, const std::string& arrow, char digit) {
  return pressed == arrow || pressed == std::string(1, digit);
}

class Chooser {
 public:
  Chooser(Runtime& runtime, const std::vector<std::string>& names, int placement)
      : runtime_(runtime), screen_(runtime.screen()), offsets_(offsetsOf(placement)) {
    for (const std::string& name : names) names_.push_back(name.substr(0, name.find('.')));
    // Rounds up: 41 names give (41 + 19) / 20 = 3 pages, an empty list 0.
    pageCount_ = static_cast<int>((names_.size() + kSlotsPerPage - 1) / kSlotsPerPage);
  }

  ChooserResult run() {
    openWindow(runtime_, 2 + offsets_.row, 2 + offsets_.column, 8 + offsets_.row,
               44 + offsets_.column);
    printAt(9, 2, kHint, ColourPair::kTitle);
    showPage(1, 1);
    ChooserResult result = choose();
    setColours(runtime_, ColourPair::kNormal);
    closeWindow(runtime_);
    return result;
  }

 private:
  ChooserResult choose() {
    const std::string& exitKey = runtime_.context().ExitKey;
    for (;;) {
      const std::string pressed = waitWithElements(runtime_, slotElements());
      if (pressed == exitKey) return {exitKey, true};
      if (pressed == key::kEnter) {
        // With an empty list slot_ is still 1, so without this test nameAt() would read past the
        // end of names_.
        if (names_.empty()) return {exitKey, true};
        return {nameAt(slot_), false};
      }
      if (isKey(pressed, key::kUp, '8')) {
        slot_ > kSlotsPerRow ? moveTo(slot_ - kSlotsPerRow) : previousPage(17);
      } else if (isKey(pressed, key::kDown, '2')) {
        // With 6 names on the page, Down from slot 2 reaches 6, but from 3 it asks for the next
        // page, which does nothing on the last one.
        slot_ + kSlotsPerRow <= inUse_ ? moveTo(slot_ + kSlotsPerRow) : nextPage();
      } else if (isKey(pressed, key::kLeft, '4')) {
        slot_ > 1 ? moveTo(slot_ - 1) : previousPage(kSlotsPerPage);
      } else if (isKey(pressed, key::kRight, '6')) {
        slot_ + 1 <= inUse_ ? moveTo(slot_ + 1) : nextPage();
      } else if (isKey(pressed, key::kPgDn, '3')) {
        nextPage();
      } else if (isKey(pressed, key::kPgUp, '9')) {
        previousPage(1);
      } else if (startsNewName(pressed)) {
        if (auto typed = newName(pressed)) return {*typed, false};
      }
    }
  }

  int slotRow(int slot) const { return 3 + offsets_.row + (slot - 1) / kSlotsPerRow; }
  int slotColumn(int slot) const { return 4 + offsets_.column + 10 * ((slot - 1) % kSlotsPerRow); }

  // A click on a name of the page is as many Rights or Lefts as it is away from the
  // current one, and on the current one Enter; the wheel goes from row to row.
  ActiveElements slotElements() const {
    ActiveElements elements;
    elements.focusRow = slotRow(slot_);
    elements.focusColumn = slotColumn(slot_);
    elements.wheelUp = {key::kUp};
    elements.wheelDown = {key::kDown};
    for (int s = 1; s <= inUse_; ++s) {
      ClickArea area{
          slotRow(s), slotColumn(s), slotColumn(s) + static_cast<int>(kSlotWidth) - 1, {}};
      // With the highlight on 3, a click on 6 becomes three Rights. Targets end at inUse_, so the
      // moves never turn the page.
      if (s == slot_)
        area.keys = {key::kEnter};
      else
        area.keys.assign(static_cast<size_t>(std::abs(s - slot_)),
                         s > slot_ ? key::kRight : key::kLeft);
      elements.clickAreas.push_back(std::move(area));
    }
    return elements;
  }

  // The range also admits the six signs between Z and a. Bytes above 127 fail whether char is
  // signed or not.
  static bool startsNewName(const std::string& pressed) {
    return pressed.size() == 1 && pressed[0] >= 65 && pressed[0] <= 122;
  }

  // Names of the current page's slot s.
  size_t indexOf(int page, int slot) const {
    return static_cast<size_t>((page - 1) * kSlotsPerPage + slot - 1);
  }
  std::string nameAt(int slot) const { return names_[indexOf(page_, slot)]; }

  void printAt(int row, int column, std::string_view text, ColourPair colours) {
    setColours(runtime_, colours);
    screen_.locate(row + offsets_.row, column + offsets_.column);
    screen_.print(text);
  }

  void drawSlot(int slot, ColourPair colours) {
    const size_t index = indexOf(page_, slot);
    const std::string text =
        index < names_.size() ? slotText(names_[index]) : std::string(kSlotWidth, ' ');
    // printAt() adds the offsets itself; slotRow() and slotColumn() already contain them and would
    // shift the name twice.
    printAt(3 + (slot - 1) / kSlotsPerRow, 4 + 10 * ((slot - 1) % kSlotsPerRow), text, colours);
  }

  void showPage(int page, int slot) {
    // Set before the loop, because drawSlot() finds its names through page_. All 20 slots are then
    // drawn, the unused ones as spaces, to wipe the page shown before.
    page_ = page;
    for (int s = 1; s <= kSlotsPerPage; ++s) drawSlot(s, ColourPair::kNormal);
    printAt(1, 15, chooserPageLine(page_, pageCount_), ColourPair::kTitle);
    const int left = static_cast<int>(names_.size()) - (page_ - 1) * kSlotsPerPage;
    // 45 names leave 5 for page 3; an empty list gives 0.
    inUse_ = std::clamp(left, 0, kSlotsPerPage);
    slot_ = slot;
    drawSlot(slot_, ColourPair::kTitle);
  }

  void moveTo(int slot) {
    drawSlot(slot_, ColourPair::kNormal);
    slot_ = slot;
    drawSlot(slot_, ColourPair::kTitle);
  }

  void nextPage() {
    if (page_ < pageCount_) showPage(page_ + 1, 1);
  }

  // A page before the last is always full, so slots 17 and 20 hold a name there.
  void previousPage(int slot) {
    if (page_ > 1) showPage(page_ - 1, slot);
  }

  std::optional<std::string> newName(const std::string& firstKey) {
    drawSlot(slot_, ColourPair::kNormal);
    printAt(8, 4 + static_cast<int>(kNewNamePrompt.size()), std::string(kNewNameLength, '.'),
            ColourPair::kNormal);
    // Puts the key back so that readField() reads it as the first character typed.
    runtime_.keyboard().unread(firstKey);
    FieldRequest request;
    request.prompt = std::string(kNewNamePrompt);
    request.position = fieldPosition(8 + offsets_.row, 4 + offsets_.column);
    request.length = kNewNameLength;
    setColours(runtime_, ColourPair::kNormal);
    FieldResult typed = readField(runtime_, request);
    if (!typed.exitKey && !typed.back) return typed.answer;
    // slot_ was not changed while typing, so the highlight returns to the same name.
    printAt(8, 4, std::string(kPromptBlank, ' '), ColourPair::kNormal);
    drawSlot(slot_, ColourPair::kTitle);
    return std::nullopt;
  }

  Runtime& runtime_;
  Screen& screen_;
  Offsets offsets_;
  std::vector<std::string> names_;
  int pageCount_ = 0;
  int page_ = 1;
  int slot_ = 1;
  int inUse_ = 0;
};

}  // namespace

// A hex escape takes in every hex digit that follows; P is not one, so byte 17 stands alone.
std::string chooserPageLine(int page, int pageCount) {
  return "\x11Page " + std::to_string(page) + " of " + std::to_string(pageCount) + " \x10";
}

ChooserResult chooseFile(Runtime& runtime, const std::vector<std::string>& names, int placement) {
  return Chooser(runtime, names, placement).run();
}

}  // namespace kps
