#pragma once
// A running program's Runtime over a headless platform, for testing the shared screen
// and input services call by call. Hand-overs are allowed to any name; they surface as
// HandOverSignal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/runtime.h"
#include "support/headless_suite.h"

namespace kps::test {

class AnyProgram : public ProgramResolver {
 public:
  bool canStart(std::string_view, bool) override { return true; }
};

class ServiceTest : public ::testing::Test {
 protected:
  HeadlessSuite suite;
  AnyProgram resolver;
  Runtime runtime{suite.platform, suite.context, resolver};

  Screen& screen() { return suite.screen; }
  SharedContext& context() { return suite.context; }

  // Every cell a different character and attribute, none of them a space or a frame
  // character, so that any cell a service writes shows.
  void fillScreenWithPattern() {
    for (int r = 1; r <= Screen::kRows; ++r)
      for (int c = 1; c <= Screen::kColumns; ++c)
        screen().setCell(r, c,
                         Cell{static_cast<uint8_t>('A' + (r * 7 + c) % 26),
                              static_cast<uint8_t>((r * 13 + c * 5) % 256)});
  }

  std::vector<Cell> snapshot() const {
    std::vector<Cell> cells;
    for (int r = 1; r <= Screen::kRows; ++r)
      for (int c = 1; c <= Screen::kColumns; ++c) cells.push_back(suite.screen.at(r, c));
    return cells;
  }

  // The characters of row r from column c, `count` of them (raw bytes).
  std::string chars(int r, int c, int count) const {
    return suite.screen.rowBytes(r).substr(static_cast<size_t>(c - 1), static_cast<size_t>(count));
  }
};

}  // namespace kps::test
