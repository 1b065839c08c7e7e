/*
 * Formats amounts for a fixed nine-character screen field and shows a notice on row 23 while a
 * missing definition file is created.
 */
#include "financial/editor_screens.h"

#include <cmath>
#include <cstdlib>

#include "financial/definition_files.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"

namespace kps {

std::string amountText(double value) {
  constexpr size_t kWidth = 9;
  constexpr size_t kIntegerPlaces = 6;
  double milli = value * 1000;
  // A value such as 2.675 lies a hair below its three decimals in binary: keep them.
  double whole =
      std::fabs(milli - std::round(milli)) < 1e-6 ? std::round(milli) : std::trunc(milli);
  // Adding 5 thousandths before the cut rounds halves away from zero: 2.675 gives 2675, then 268
  // cents, while 2.6749 was cut to 2674 and gives 267.
  double cents = std::trunc((std::fabs(whole) + 5) / 10);
  // A value that rounds to zero loses its sign, so -0.004 shows as ".00".
  bool negative = whole < 0 && cents > 0;
  double integerPart = std::trunc(cents / 100);
  int decimals = static_cast<int>(cents - integerPart * 100);
  std::string integerText =
      integerPart > 0 ? std::to_string(static_cast<long long>(integerPart)) : "";
  if (negative) integerText.insert(0, "-");
  // Leading characters, the minus included, are dropped when the number is too long: 1234567.89
  // shows as "234567.89". This also keeps the padding length below from going negative.
  if (integerText.size() > kIntegerPlaces)
    integerText = integerText.substr(integerText.size() - kIntegerPlaces);
  std::string text = integerText + "." + (decimals < 10 ? "0" : "") + std::to_string(decimals);
  return std::string(kWidth - text.size(), ' ') + text;
}

RecordFile openWithCreationNotice(Runtime& runtime, const std::string& dosName, size_t recordLength,
                                  std::string_view notice, size_t blankWidth,
                                  const std::function<RecordFile()>& open) {
  if (!holdsNoRecord(runtime.disk(), dosName, recordLength)) return open();
  Screen& screen = runtime.screen();
  screen.setAttribute(brightAttribute(runtime.context()));
  screen.locate(23, 1);
  screen.print(notice);
  // The notice has to be presented before open(), which does the creating.
  runtime.platform().display.present(screen);
  RecordFile file = open();
  setColours(runtime, ColourPair::kNormal);
  screen.locate(23, 1);
  screen.print(std::string(blankWidth, ' '));
  return file;
}

}  // namespace kps
