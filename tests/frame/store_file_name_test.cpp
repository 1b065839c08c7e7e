/*
 * Checks how a store number becomes the extension of a data file's name, first by calling
 * storeFileName directly, then by running programs on a headless suite with such a number in the
 * shared context. The second part judges by what is left on disk: a neighbouring file unchanged
 * and the error number in the log.
 */
#include "frame/store_file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"
#include "support/headless_suite.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

TEST(StoreFileName, AStoreNumberThatWouldLeaveTheNameIsABadFileName) {
  struct Case {
    const char* number;
    bool refused;
  };
  // The number is joined on as it stands: 12 is not padded, and an empty one leaves a name ending
  // in the dot. A backslash, slash, colon or further dot is refused, as in 0.1.
  const Case cases[] = {
      {"001", false}, {"12", false}, {"", false},   {"\\..\\..\\KPD111", true},
      {"../x", true}, {"C:X", true}, {"0.1", true}, {"00/", true},
  };
  for (const Case& c : cases) {
    if (!c.refused) {
      EXPECT_EQ(storeFileName("DATA\\", "KPDFIN", c.number),
                std::string("DATA\\KPDFIN.") + c.number);
      continue;
    }
    try {
      storeFileName("DATA\\", "KPDFIN", c.number);
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.number << " was taken";
    } catch (const Error& refused) {
      EXPECT_EQ(refused.number(), err::kBadFileName) << c.number;
    }
  }
}

// A store number from a context file names another file of the store: the program
// stops at error 52 before it opens, creates or rewrites anything under that name.
TEST(StoreFileName, AProgramWithAStoreNumberHoldingAPathTouchesNoOtherFile) {
  struct Case {
    const char* program;
    const char* keys;
  };
  const Case cases[] = {
      {"KP0FIN3", "{Enter}{Enter}{Enter}{Esc}{F1}"},
      {"KP0FIN1", "{Enter}{Enter}{Enter}{F1}"},
  };
  for (const Case& c : cases) {
    test::HeadlessSuite suite;
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, "KP0000")) entry.main = &test::endsTheSuite;
    const std::string kept(256, 'K');
    test::writeHostFile(suite.path("KPD111"), kept);
    suite.context.StoreNumber = "\\..\\..\\KPD111";
    suite.keys(c.keys);
    const test::SuiteRun run = suite.run(c.program);
    EXPECT_EQ(test::readHostFile(suite.path("KPD111")), kept) << c.program;
    EXPECT_NE(test::readHostFile(suite.path("KPDELOG")).find("52"), std::string::npos) << c.program;
  }
}

}  // namespace
}  // namespace kps
