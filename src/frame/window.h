#pragma once
// The window stack of the running program: up to nine stacked pop-up windows, each
// keeping the screen cells under it. It starts empty in every program.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace kps {

struct WindowLevel {
  int row = 0;     // frame row R (top-left corner of the frame)
  int column = 0;  // frame column C
  int height = 0;  // H, frame included
  int width = 0;   // W, frame included
  uint8_t textAttr = 0;
  uint8_t frameAttr = 0;
  std::vector<Cell> saved;  // the H x W cells under the window
};

class WindowStack {
 public:
  static constexpr int kMaxLevels = 9;
  int level() const { return level_; }
  WindowLevel& top() { return levels_[static_cast<size_t>(level_)]; }
  WindowLevel& at(int level) { return levels_[static_cast<size_t>(level)]; }
  void push() { ++level_; }
  void pop() {
    if (level_ > 0) --level_;
  }
  void setLevel(int level) { level_ = level; }

 private:
  int level_ = 0;
  std::array<WindowLevel, kMaxLevels + 1> levels_{};
};

}  // namespace kps
