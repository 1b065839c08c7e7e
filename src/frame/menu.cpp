#include "frame/menu.h"

#include <algorithm>

#include "frame/key_wait.h"
#include "frame/output_format.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/window.h"
#include "platform/keys.h"

namespace kps {
namespace {

struct MenuPlace {
  int top = 2;
  int left = 2;
};

MenuPlace placeFor(int style, MenuCentring centring, const std::vector<std::string>& items,
                   int longest) {
  switch (style) {
    case 2:
      return {2, 45};
    case 3:
      return {10, 2};
    case 4:
      return {10, 45};
    case 5:
      switch (centring) {
        case MenuCentring::kOnFirstItem:
          return {8, static_cast<int>(
                         roundToWhole(40 - static_cast<double>(items.front().size()) / 2))};
        case MenuCentring::kOnLongestItem:
          return {8, static_cast<int>(roundToWhole(39 - static_cast<double>(longest) / 2))};
        case MenuCentring::kFixed:
          break;
      }
      return {8, 29};
    default:
      return {2, 2};
  }
}

}  // namespace

int chooseFromMenu(Runtime& runtime, const std::vector<std::string>& items, int style,
                   MenuCentring centring, int firstItem) {
  if (items.empty()) return 0;
  const int count = static_cast<int>(items.size());
  int longest = 0;
  for (const std::string& item : items) longest = std::max(longest, static_cast<int>(item.size()));

  MenuPlace place = placeFor(style, centring, items, longest);
  openWindow(runtime, place.top, place.left, place.top + count - 1, place.left + longest);
  Screen& screen = runtime.screen();
  WindowLevel& window = runtime.windows().top();
  window_cells::writeLines(screen, window, items);

  // The bright frame marks the menu that is waiting for a choice.
  int selected = firstItem >= 1 && firstItem <= count ? firstItem : 1;
  window_cells::drawFrame(screen, window, brightAttribute(runtime.context()));
  highlightWindowRow(runtime, selected);

  auto moveTo = [&](int item) {
    unhighlightWindowRow(runtime, selected);
    selected = item;
    highlightWindowRow(runtime, selected);
  };
  for (;;) {
    std::string pressed = waitWithElements(
        runtime, barListElements(place.top, count, place.left, place.left + longest, selected));
    if (pressed == "8" || pressed == key::kUp) {
      moveTo(selected == 1 ? count : selected - 1);
    } else if (pressed == "2" || pressed == key::kDown) {
      moveTo(selected == count ? 1 : selected + 1);
    } else if (pressed == runtime.context().ExitKey) {
      selected = count;
      break;
    } else if (pressed == key::kEnter) {
      break;
    }
  }
  setColours(runtime, ColourPair::kNormal);
  closeWindow(runtime);
  return selected;
}

}  // namespace kps
