/*
 * Checks how script text becomes a queue of key strings, and that a Keyboard whose script has run
 * out answers poll with an empty string but throws from the waiting calls.
 */
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/keys.h"

namespace kps {
namespace {

TEST(KeyScript, ParsesCharactersAndNamedKeys) {
  // Names match in any letter case. In {}} the first closing brace is the name and the second ends
  // it.
  auto keys = parseKeyScript("a{Enter}{f10}{{}{}}{pgdn}{BKSP}B");
  std::deque<std::string> expected = {"a",  "\r", key::function(10), "{", "}", key::kPgDn,
                                      "\b", "B"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(key::kF1, std::string("\0;", 2));
  EXPECT_EQ(key::kUp, std::string("\0H", 2));
}

TEST(KeyScript, RefusesUnknownAndUnclosedNames) {
  EXPECT_THROW(parseKeyScript("{Enterr}"), KeyScriptError);
  EXPECT_THROW(parseKeyScript("{Enter"), KeyScriptError);
}

TEST(Keyboard, WaitingPastTheScriptStopsAHeadlessRunButPollingDoesNot) {
  Keyboard keyboard;
  keyboard.addScript("x");
  EXPECT_EQ(keyboard.poll(), "x");
  EXPECT_EQ(keyboard.poll(), "");
  EXPECT_THROW(keyboard.wait(), KeysExhausted);
  EXPECT_THROW(keyboard.waitFor(std::chrono::milliseconds(10)), KeysExhausted);
}

}  // namespace
}  // namespace kps
