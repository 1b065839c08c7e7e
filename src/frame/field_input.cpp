/*
 * Reads one field by printing the prompt, drawing the bar and feeding each key to handle until it
 * reports the end. The state lives in one FieldReader per call, and the length of the answer so
 * far also tells where the next character goes. Ordinary endings pass through finish, which
 * redraws the field; the exit key goes around it.
 */
#include "frame/field_input.h"

#include <algorithm>

#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "platform/keys.h"

namespace kps {
namespace {

constexpr char kFill = '.';
constexpr char kHiddenMark = '\xFE';

class FieldReader {
 public:
  // A length below 1 is taken as 1. Position 655 gives row 655 / 80 = 8 and column 655 - 640 + 1 =
  // 16.
  FieldReader(Runtime& runtime, const FieldRequest& request)
      : runtime_(runtime),
        screen_(runtime.screen()),
        request_(request),
        length_(std::max(1, request.length)),
        row_(request.position / 80),
        promptColumn_(request.position - 80 * row_ + 1) {}

  FieldResult run() {
    printPrompt();
    if (request_.promptOnly) return {};
    // The bar starts right after the prompt: column 4 with an 11-character prompt gives 15.
    fieldColumn_ = promptColumn_ + static_cast<int>(request_.prompt.size());
    showBar();
    for (;;) {
      std::string pressed = runtime_.keyboard().wait();
      if (handle(pressed)) return result_;
    }
  }

 private:
  void printPrompt() {
    screen_.locate(row_, promptColumn_);
    screen_.print(request_.prompt);
  }

  // What stood in the field stays visible, now as an inverse bar.
  void showBar() {
    // The old text is read back from the screen before it is overwritten, so callers preset a
    // field simply by printing there.
    std::string old;
    for (int i = 0; i < length_; ++i)
      old += static_cast<char>(screen_.at(row_, fieldColumn_ + i).ch);
    // The title colours stay set while typing; finish and takeExitKey put the normal ones back.
    setColours(runtime_, ColourPair::kTitle);
    printAt(fieldColumn_, old);
    screen_.locate(row_, fieldColumn_);
  }

  // True when the input has ended.
  bool handle(const std::string& pressed) {
    const std::string& answer = result_.answer;
    if (!request_.exitDisabled && pressed == runtime_.context().ExitKey) return takeExitKey();
    bool backKey = pressed == key::kBackspace || pressed == key::kUp || pressed == key::kLeft;
    if (backKey && answer.empty()) {
      result_.back = true;
      return finish();
    }
    if (pressed == "?" && answer.empty()) {
      result_.answer.assign(1, '?');
      return finish();
    }
    // The answer is not empty here, since Backspace on an empty one has already ended the input;
    // eraseLast needs that for its pop_back.
    if (pressed == key::kBackspace) {
      eraseLast();
      return false;
    }
    if (pressed == key::kEnter || pressed == key::kRight || pressed == key::kDown) return finish();
    if (request_.pageKeys && pressed == key::kPgUp) {
      result_.pageUp = true;
      return finish();
    }
    if (request_.pageKeys && pressed == key::kPgDn) {
      result_.pageDown = true;
      return finish();
    }
    // The cast matters: where char is signed, bytes from 128 up would compare as negative and be
    // dropped.
    if (pressed.size() != 1 || static_cast<unsigned char>(pressed[0]) < ' ') return false;
    return type(pressed[0]);
  }

  bool takeExitKey() {
    result_.answer = runtime_.context().ExitKey;
    result_.exitKey = true;
    setColours(runtime_, ColourPair::kNormal);
    // The result is complete before the call, so run can return it if the handler comes back.
    if (request_.onExitKey) request_.onExitKey();
    return true;
  }

  void eraseLast() {
    int column = fieldColumn_ + static_cast<int>(result_.answer.size()) - 1;
    printAt(column, std::string(1, kFill));
    screen_.locate(row_, column);
    result_.answer.pop_back();
  }

  bool type(char typed) {
    std::string& answer = result_.answer;
    // Also true after everything typed has been erased, so the bar is filled afresh then.
    if (answer.empty()) {
      printAt(fieldColumn_, std::string(static_cast<size_t>(length_), kFill));
      screen_.locate(row_, fieldColumn_);
    }
    if (typed >= 'a' && typed <= 'z') typed = static_cast<char>(typed - 'a' + 'A');
    if (static_cast<int>(answer.size()) >= length_) return false;
    answer += typed;
    printAt(fieldColumn_ + static_cast<int>(answer.size()) - 1,
            std::string(1, request_.hidden ? kHiddenMark : typed));
    if (static_cast<int>(answer.size()) == length_) return finish();
    return false;
  }

  bool finish() {
    const std::string& answer = result_.answer;
    setColours(runtime_, ColourPair::kNormal);
    std::string shown = request_.hidden ? std::string(answer.size(), kHiddenMark) : answer;
    // Only the shown text is padded, not the answer. Going back with nothing typed therefore
    // blanks the field.
    if (static_cast<int>(shown.size()) < length_) shown.resize(static_cast<size_t>(length_), ' ');
    printAt(fieldColumn_, shown);
    return true;
  }

  void printAt(int column, const std::string& text) { kps::printAt(screen_, row_, column, text); }

  Runtime& runtime_;
  Screen& screen_;
  const FieldRequest& request_;
  const int length_;
  // Must stay declared before promptColumn_, whose initialiser uses it.
  const int row_;
  const int promptColumn_;
  int fieldColumn_ = 0;
  FieldResult result_;
};

}  // namespace

FieldResult readField(Runtime& runtime, const FieldRequest& request) {
  return FieldReader(runtime, request).run();
}

}  // namespace kps
