/*
 * Feeds scripted keys to readField and checks the answer, the flags and the cells left on the
 * screen. When the keys run out while the field still waits, KeysExhausted is thrown, and several
 * tests use that to look at a field in mid-entry. Keys a field does not take stay queued for the
 * next read, so a test that leaves some has to clear them before it goes on.
 */
#include "frame/field_input.h"

#include <gtest/gtest.h>

#include "frame/program.h"
#include "frame/screen_services.h"
#include "platform/keys.h"
#include "service_fixture.h"

namespace kps {
namespace {

// Parentheses matter here: with braces this would be a string of two characters, with codes 4 and
// FE.
const std::string kHidden4(4, '\xFE');

class FieldInputTest : public test::ServiceTest {
 protected:
  // "Code:" at row 5, column 1; the field starts at column 6.
  FieldRequest field(int length) {
    FieldRequest request;
    request.prompt = "Code:";
    request.position = 400;
    request.length = length;
    return request;
  }
  std::string fieldText(int length) const { return chars(5, 6, length); }
  uint8_t title() { return pairAttribute(context(), ColourPair::kTitle); }
  uint8_t normal() { return pairAttribute(context(), ColourPair::kNormal); }
};

TEST_F(FieldInputTest, KeyScriptsGiveTheAnswerAndTheFinishedField) {
  struct Case {
    const char* keys;
    int length;
    bool hidden;
    std::string answer;
    bool back;
    std::string shown;
  };
  // On an empty field Backspace, Up and Left mean going back; after a character, Backspace only
  // deletes, so "AB" needs three to go back. A "?" typed first finishes without Enter. In the
  // finished field blanks replace the unused cells.
  const Case cases[] = {
      {"ab", 2, false, "AB", false, "AB"},  // the L-th character finishes without Enter
      {"3{Enter}", 2, false, "3", false, "3 "},
      {"a1z{Down}", 4, false, "A1Z", false, "A1Z "},
      {"ok{Right}", 4, false, "OK", false, "OK  "},
      {"{Enter}", 3, false, "", false, "   "},
      {"{Bksp}", 3, false, "", true, "   "},
      {"{Up}", 3, false, "", true, "   "},
      {"{Left}", 3, false, "", true, "   "},
      {"?", 3, false, "?", false, "?  "},
      {"a?{Enter}", 3, false, "A?", false, "A? "},  // "?" only asks for help first
      {"AB{Bksp}{Enter}", 3, false, "A", false, "A  "},
      {"AB{Bksp}{Bksp}{Bksp}", 3, false, "", true, "   "},
      {"{F3}{PgUp}{PgDn}{Home}{Del}{Tab}{Esc}a{Enter}", 3, false, "A", false, "A  "},
      {"1234", 4, true, "1234", false, kHidden4},
      {"12{Enter}", 4, true, "12", false, "\xFE\xFE  "},
  };
  for (const Case& c : cases) {
    // Left-over text from the case before could otherwise pass for this one's.
    screen().clear();
    suite.keys(std::string(c.keys) + "!");  // one key more than the field takes
    FieldRequest request = field(c.length);
    request.hidden = c.hidden;
    FieldResult result = readField(runtime, request);
    EXPECT_EQ(result.answer, c.answer) << c.keys;
    EXPECT_EQ(result.back, c.back) << c.keys;
    EXPECT_FALSE(result.exitKey || result.pageUp || result.pageDown) << c.keys;
    EXPECT_EQ(chars(5, 1, 5), "Code:") << c.keys;
    EXPECT_EQ(fieldText(c.length), c.shown) << c.keys;
    EXPECT_EQ(screen().at(5, 6).attr, normal()) << c.keys;
    // Only the "!" may remain: none would mean the field read too far, more that it stopped too
    // soon. It is then read off so that the next case starts with no keys waiting.
    EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 1u) << c.keys;
    suite.keyboard.wait();
  }
}

TEST_F(FieldInputTest, TheFieldShowsAsABarOverWhatStoodThere) {
  screen().locate(5, 6);
  screen().print("old");
  EXPECT_THROW(readField(runtime, field(3)), KeysExhausted);
  EXPECT_EQ(fieldText(4), "old ");
  EXPECT_EQ(screen().at(5, 6).attr, title());
  EXPECT_EQ(screen().at(5, 8).attr, title());
  EXPECT_EQ(screen().at(5, 9).attr, 0x07);  // the bar is three cells long
  EXPECT_EQ(screen().cursorColumn(), 6);

  suite.keys("x");
  EXPECT_THROW(readField(runtime, field(3)), KeysExhausted);
  // The first character typed clears the old text: the field shows X and two fill characters, not
  // "Xld".
  EXPECT_EQ(fieldText(3), "X..");
  EXPECT_EQ(screen().cursorColumn(), 7);
}

TEST_F(FieldInputTest, BackspaceLeavesAFillCharacter) {
  suite.keys("AB{Bksp}");
  EXPECT_THROW(readField(runtime, field(3)), KeysExhausted);
  EXPECT_EQ(fieldText(3), "A..");
  EXPECT_EQ(screen().at(5, 7).attr, title());
  EXPECT_EQ(screen().cursorColumn(), 7);
}

TEST_F(FieldInputTest, HiddenInputShowsSquaresWhileTyping) {
  suite.keys("12");
  FieldRequest request = field(4);
  request.hidden = true;
  EXPECT_THROW(readField(runtime, request), KeysExhausted);
  EXPECT_EQ(fieldText(4), "\xFE\xFE..");
}

TEST_F(FieldInputTest, TheExitKeyEndsAtOnceUnlessDisabled) {
  suite.keys("ab{F1}");
  FieldResult result = readField(runtime, field(4));
  EXPECT_EQ(result.answer, key::kF1);
  EXPECT_TRUE(result.exitKey);
  EXPECT_FALSE(result.back);
  EXPECT_EQ(fieldText(4), "AB..");  // left as it stood
  EXPECT_EQ(screen().attribute(), normal());

  FieldRequest disabled = field(4);
  disabled.exitDisabled = true;
  suite.keys("{F1}a{Enter}");
  result = readField(runtime, disabled);
  EXPECT_EQ(result.answer, "A");
  EXPECT_FALSE(result.exitKey);
}

TEST_F(FieldInputTest, TheExitKeyCanBeHandedToTheCallersOwnHandling) {
  FieldRequest request = field(4);
  int calls = 0;
  // Called when the normal colours are already back. handOver throws HandOverSignal, so readField
  // does not return here and the four keys of "more" stay queued.
  request.onExitKey = [&] {
    ++calls;
    EXPECT_EQ(screen().attribute(), normal());
    runtime.handOver("KP0000");
  };
  suite.keys("{F1}more");
  EXPECT_THROW(readField(runtime, request), HandOverSignal);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 4u);

  // Handling that returns: the exit key comes back as the answer.
  while (suite.keyboard.scriptedKeysLeft() > 0) suite.keyboard.wait();
  // The count carries on from the first handler, hence 2 below.
  request.onExitKey = [&] { ++calls; };
  suite.keys("{F1}");
  FieldResult result = readField(runtime, request);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(result.exitKey);
}

TEST_F(FieldInputTest, PageKeysFinishOnlyWhenAsked) {
  FieldRequest paged = field(4);
  paged.pageKeys = true;
  suite.keys("a{PgUp}");
  FieldResult up = readField(runtime, paged);
  EXPECT_EQ(up.answer, "A");
  EXPECT_TRUE(up.pageUp);
  EXPECT_FALSE(up.pageDown);
  EXPECT_EQ(fieldText(4), "A   ");

  suite.keys("{PgDn}");
  FieldResult down = readField(runtime, paged);
  EXPECT_EQ(down.answer, "");
  EXPECT_TRUE(down.pageDown);
  EXPECT_FALSE(down.back);

  // Without pageKeys both page keys are read and dropped; an empty queue afterwards shows that
  // Enter, not a page key, ended the field.
  suite.keys("{PgUp}{PgDn}{Enter}");
  FieldResult plain = readField(runtime, field(4));
  EXPECT_FALSE(plain.pageUp || plain.pageDown);
  EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u);
}

TEST_F(FieldInputTest, APromptOnlyRequestReadsNoKey) {
  FieldRequest request = field(4);
  request.promptOnly = true;
  request.prompt = "Only this";
  request.position = fieldPosition(12, 11);
  // Scripted only to show that it is left unread.
  suite.keys("x");
  FieldResult result = readField(runtime, request);
  EXPECT_EQ(result.answer, "");
  EXPECT_EQ(chars(12, 11, 9), "Only this");
  EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 1u);
}

TEST_F(FieldInputTest, ThePositionCountsRowsOfEighty) {
  EXPECT_EQ(fieldPosition(5, 1), 400);
  FieldRequest request = field(2);
  // 3 * 80 + 72 gives 312. The prompt takes columns 73 and 74, so the two typed characters land in
  // 75 and 76.
  request.position = fieldPosition(3, 80 - 7);
  request.prompt = "P:";
  suite.keys("zz");
  readField(runtime, request);
  EXPECT_EQ(chars(3, 73, 4), "P:ZZ");
}

}  // namespace
}  // namespace kps
