#include "frame/in_place_input.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/field_input.h"
#include "frame/screen_services.h"
#include "platform/keys.h"
#include "service_fixture.h"

namespace kps {
namespace {

const std::string kFill(1, kInPlaceFill);

std::string fills(size_t count) {
  return std::string(count, kInPlaceFill);
}

class InPlaceInputTest : public test::ServiceTest {
 protected:
  // "Name: " at row 5, column 1; the field starts at column 7.
  InPlaceRequest field(const std::string& entry, int width) {
    return InPlaceRequest{
        .prompt = "Name: ", .entry = entry, .width = width, .position = fieldPosition(5, 1)};
  }
  InPlaceResult edit(const std::string& keys, const InPlaceRequest& request) {
    suite.keys(keys);
    return editInPlace(runtime, request);
  }
  std::string fieldText(int width) const { return chars(5, 7, width); }
};

TEST_F(InPlaceInputTest, KeyScriptsGiveTheEntry) {
  struct Case {
    const char* keys;
    std::string initial;
    int width;
    std::string entry;
    bool upward;
  };
  const Case cases[] = {
      {"{Enter}", "ABC", 10, "ABC", false},
      {"{Down}", "ABC", 10, "ABC", false},
      {"{Esc}{Enter}", "ABC", 10, "", false},      // Esc empties the whole field
      {"{Esc}xy{Enter}", "ABC", 10, "XY", false},  // and puts the cursor on position 1
      {"{Del}{Enter}", "ABC", 10, "BC", false},    // the others move to the start
      {"{Right}{Del}{Enter}", "ABC", 10, "AC", false},
      {"z{Enter}", "ABC", 10, "ZBC", false},        // overwrite: insert is off at first
      {"{Ins}z{Enter}", "ABC", 10, "ZABC", false},  // Ins switches insert on
      {"{Ins}{Ins}z{Enter}", "ABC", 10, "ZBC", false},
      {"{Ins}zz{Enter}", "ABC", 4, "ZZAB", false},                    // inserting cuts at the width
      {"{Right}{Right}{Right} d{Enter}", "ABC", 10, "ABC D", false},  // space typed as fill
      {"abcd", "", 4, "ABCD", false},  // past the last position it ends itself
      {"{Right}{Right}{Right}{Right}{Right}x", "", 4, "   X", false},  // Right stops at the end
      {"{Left}{Left}q{Enter}", "ABC", 10, "QBC", false},
      {"{Bksp}", "ABC", 10, "ABC", true},  // at position 1: upward
      {"{Up}", "ABC", 10, "ABC", true},
      {"{Right}{Bksp}q{Enter}", "ABC", 10, "QBC", false},  // elsewhere only left
      {"?", "ABC", 10, "?", false},        // "?" first: the lookup of a narrow field
      {"x?{Enter}", "", 10, "X?", false},  // later it is typed
      {"{F3}{PgDn}{Home}\x01q{Enter}", "", 5, "Q", false},  // other keys are ignored
      {"{Enter}", "A LONG NAME THAT IS CUT", 6, "A LONG", false},
      {"{Enter}", "A B ", 6, "A B", false},  // spaces come back as spaces
  };
  for (const Case& c : cases) {
    screen().clear();
    InPlaceResult result = edit(std::string(c.keys), field(c.initial, c.width));
    EXPECT_EQ(result.entry, c.entry) << c.keys;
    EXPECT_EQ(result.upward, c.upward) << c.keys;
    EXPECT_FALSE(result.exitKey) << c.keys;
    EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u) << c.keys;
    // Finished: the entry in the normal colours, padded with spaces, no fill characters.
    std::string shown = c.entry;
    shown.resize(static_cast<size_t>(c.width), ' ');
    EXPECT_EQ(fieldText(c.width), shown) << c.keys;
    EXPECT_EQ(screen().at(5, 7).attr, pairAttribute(context(), ColourPair::kNormal)) << c.keys;
    EXPECT_FALSE(screen().cursorVisible()) << c.keys;
  }
}

TEST_F(InPlaceInputTest, TheFieldWhileItIsEdited) {
  EXPECT_THROW(edit("{Right}", field("A B", 6)), KeysExhausted);
  EXPECT_EQ(chars(5, 1, 6), "Name: ");
  EXPECT_EQ(fieldText(6), "A" + kFill + "B" + fills(3));
  EXPECT_EQ(screen().at(5, 7).attr, pairAttribute(context(), ColourPair::kTitle));
  EXPECT_EQ(screen().cursorColumn(), 8);
  EXPECT_TRUE(screen().cursorVisible());
  EXPECT_EQ(screen().cursorStartLine(), 6);  // overwrite: the usual underline

  EXPECT_THROW(edit("{Ins}", field("A", 3)), KeysExhausted);
  EXPECT_EQ(screen().cursorStartLine(), 5);  // insert: scan lines 5 to 9
  EXPECT_EQ(screen().cursorEndLine(), 9);
}

TEST_F(InPlaceInputTest, TheDisplayPassPrintsOnlyThePrompt) {
  screen().locate(5, 7);
  screen().print("old");
  InPlaceRequest request = field("NEW", 5);
  request.displayPass = true;
  InPlaceResult result = edit("", request);
  EXPECT_EQ(result.entry, "");
  EXPECT_EQ(chars(5, 1, 9), "Name: old");
}

TEST_F(InPlaceInputTest, TheExitKeyReturnsAtOnceAsTheFieldStands) {
  InPlaceResult result = edit("x{F1}", field("AB", 4));
  EXPECT_TRUE(result.exitKey);
  EXPECT_EQ(result.entry, context().ExitKey);
  EXPECT_EQ(fieldText(4), "XB" + fills(2));  // no clean-up
}

TEST_F(InPlaceInputTest, TheLookupOfAWideFieldPutsItsReferenceAtTheCursor) {
  int asked = 0;
  auto wide = [&](const std::string& entry) {
    InPlaceRequest request = field(entry, 40);
    request.lookup = [&] {
      ++asked;
      return std::string("D07");
    };
    return request;
  };
  EXPECT_EQ(edit("?{Enter}", wide("")).entry, "D07");
  EXPECT_EQ(edit("{Right}{Right}?+{Enter}", wide("A+B")).entry, "A+D07+");      // overwriting
  EXPECT_EQ(edit("{Right}{Right}{Ins}?{Enter}", wide("A+B")).entry, "A+D07B");  // inserting
  EXPECT_EQ(asked, 3);
  // Without a lookup the key does nothing; a lookup that gives nothing changes nothing.
  EXPECT_EQ(edit("?x{Enter}", field("", 31)).entry, "X");
  InPlaceRequest empty = wide("AB");
  empty.lookup = [] { return std::string(); };
  EXPECT_EQ(edit("?{Enter}", empty).entry, "AB");
}

}  // namespace
}  // namespace kps
