/*
 * Edits one form field on the screen key by key. After the prompt is printed and entry_ prepared,
 * run() loops: it waits for a key, lets handle() change entry_, cursor_ or insert_, and redraws
 * with show(). A true from handle() leads to finish(), while the exit key bypasses both. Whenever
 * a key is awaited, entry_ is exactly width_ characters long and cursor_ lies between 1 and
 * width_; at() and place() rely on this.
 */
#include "frame/in_place_input.h"

#include <algorithm>

#include "frame/record.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "platform/keys.h"

namespace kps {
namespace {

// Cursor shapes: the insert state's tall cursor, and the usual underline for overwrite.
constexpr int kInsertCursorStart = 5;
constexpr int kInsertCursorEnd = 9;
constexpr int kOverwriteCursorStart = 6;
constexpr int kOverwriteCursorEnd = 7;

class InPlaceEditor {
 public:
  // A position counts cells at 80 to a row: 165 gives row 2, column 6, and a prompt of 5
  // characters puts the field at column 11. A width below 1 counts as 1, so the cursor has a cell
  // to stand on.
  InPlaceEditor(Runtime& runtime, const InPlaceRequest& request)
      : runtime_(runtime),
        screen_(runtime.screen()),
        request_(request),
        width_(std::max(1, request.width)),
        row_(request.position / 80),
        promptColumn_(request.position - 80 * row_ + 1),
        fieldColumn_(promptColumn_ + static_cast<int>(request.prompt.size())) {}

  InPlaceResult run() {
    screen_.locate(row_, promptColumn_);
    screen_.print(request_.prompt);
    if (request_.displayPass) return {};
    prepareEntry();
    screen_.setCursorVisible(true);
    show();
    bool firstKey = true;
    for (;;) {
      std::string pressed = runtime_.keyboard().wait();
      if (pressed == runtime_.context().ExitKey) return exitKey();
      if (handle(pressed, firstKey)) return finish();
      // Even a key that changes nothing uses up the first-key state.
      firstKey = false;
      show();
    }
  }

 private:
  // With width 6, "AB C" becomes "AB·C··".
  void prepareEntry() {
    entry_ = request_.entry.substr(0, static_cast<size_t>(width_));
    entry_.resize(static_cast<size_t>(width_), kInPlaceFill);
    std::replace(entry_.begin(), entry_.end(), ' ', kInPlaceFill);
  }

  size_t at() const { return static_cast<size_t>(cursor_ - 1); }

  // True when the input has ended.
  bool handle(const std::string& pressed, bool firstKey) {
    if (pressed == "?" && width_ > kLookupFieldWidth) {
      if (request_.lookup) putIn(request_.lookup());
      return false;
    }
    // Later in a narrow field "?" falls through to the printable characters and is typed as text.
    if (pressed == "?" && firstKey) {
      entry_ = "?";
      return true;
    }
    if (pressed == key::kEsc) {
      entry_.assign(static_cast<size_t>(width_), kInPlaceFill);
      cursor_ = 1;
    } else if (pressed == key::kRight) {
      if (cursor_ < width_) ++cursor_;
    } else if (pressed == key::kLeft) {
      if (cursor_ > 1) --cursor_;
    } else if (pressed == key::kBackspace || pressed == key::kUp) {
      if (cursor_ == 1) {
        result_.upward = true;
        return true;
      }
      --cursor_;
    } else if (pressed == key::kDown || pressed == key::kEnter) {
      return true;
    } else if (pressed == key::kDel) {
      // One character out and one in keeps the length at width_.
      entry_.erase(at(), 1);
      entry_ += kInPlaceFill;
    } else if (pressed == key::kIns) {
      insert_ = !insert_;
    } else if (pressed.size() == 1 && pressed[0] >= ' ' && pressed[0] <= '~') {
      // The size test keeps multi-byte key codes from being typed as text.
      return type(pressed[0]);
    }
    return false;
  }

  // Returns true once the last position is filled; cursor_ is then width_ + 1, so no further edit
  // may follow.
  bool type(char typed) {
    if (typed >= 'a' && typed <= 'z') typed = static_cast<char>(typed - 'a' + 'A');
    if (typed == ' ') typed = kInPlaceFill;
    place(std::string(1, typed));
    ++cursor_;
    return cursor_ > width_;
  }

  // The lookup's characters at the cursor; the cursor stays within the field.
  void putIn(const std::string& text) {
    if (text.empty()) return;
    place(text);
    // In a field of 40 with the cursor at 39, three characters give min(40, 42) = 40.
    cursor_ = std::min(width_, cursor_ + static_cast<int>(text.size()));
  }

  // At cursor 2 of "ABCD", "X" gives "AXBC" when inserting and "AXCD" when overwriting. The resize
  // cuts whatever runs past the field, so inserting into a full field loses its last characters.
  void place(const std::string& text) {
    if (insert_)
      entry_.insert(at(), text);
    else
      entry_.replace(at(), std::min(text.size(), entry_.size() - at()), text);
    entry_.resize(static_cast<size_t>(width_), kInPlaceFill);
  }

  void show() {
    setColours(runtime_, ColourPair::kTitle);
    screen_.locate(row_, fieldColumn_);
    screen_.print(entry_);
    if (insert_)
      screen_.setCursorShape(kInsertCursorStart, kInsertCursorEnd);
    else
      screen_.setCursorShape(kOverwriteCursorStart, kOverwriteCursorEnd);
    // Comes after the print, which moves the cursor.
    screen_.locate(row_, fieldColumn_ + cursor_ - 1);
  }

  // Skips the clean-up of finish(): the typed text is not returned, and the field stays as last
  // drawn.
  InPlaceResult exitKey() {
    result_.entry = runtime_.context().ExitKey;
    result_.exitKey = true;
    screen_.setCursorShape(kOverwriteCursorStart, kOverwriteCursorEnd);
    return result_;
  }

  InPlaceResult finish() {
    std::string entry = entry_;
    std::replace(entry.begin(), entry.end(), kInPlaceFill, ' ');
    entry = trimRight(entry);
    setColours(runtime_, ColourPair::kNormal);
    std::string shown = entry;
    // The padding overwrites fill characters still on the screen.
    shown.resize(std::max(shown.size(), static_cast<size_t>(width_)), ' ');
    screen_.locate(row_, fieldColumn_);
    screen_.print(shown);
    screen_.setCursorShape(kOverwriteCursorStart, kOverwriteCursorEnd);
    screen_.setCursorVisible(false);
    result_.entry = std::move(entry);
    return result_;
  }

  Runtime& runtime_;
  Screen& screen_;
  // A reference, so the request must outlive the editor.
  const InPlaceRequest& request_;
  const int width_;
  const int row_;
  const int promptColumn_;
  const int fieldColumn_;
  std::string entry_;
  int cursor_ = 1;
  bool insert_ = false;  // off on every field, as the keyboard's state is switched off
  InPlaceResult result_;
};

}  // namespace

InPlaceResult editInPlace(Runtime& runtime, const InPlaceRequest& request) {
  return InPlaceEditor(runtime, request).run();
}

}  // namespace kps
