/*
 * Runs the dialogue for one date on the screen, while DateEntryRules decides what each reply
 * means. Each round of run() reads the current field, passes the reply to take(), redraws what
 * changed and carries out the returned action. The rules object holds the position and the kept
 * texts, so this class adds only screen places and services. The loop ends only on kDone.
 */
#include "calendar/date_entry.h"

#include <algorithm>

#include "frame/field_input.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"

namespace kps {
namespace {

class DateEntryScreen {
 public:
  // The request is held by reference, so it must outlive this object. The fields start two columns
  // after the prompt: column 10 with a five-character prompt gives 17.
  DateEntryScreen(Runtime& runtime, const DateEntryRequest& request)
      : runtime_(runtime),
        request_(request),
        rules_(request.variant, request.defaultDate),
        firstFieldColumn_(request.column + static_cast<int>(request.prompt.size()) + 2) {}

  DateEntryResult run() {
    showPromptAndDate();
    for (;;) {
      // Remembered before take(), which may move on to another field; the redraw below must still
      // hit the one just read.
      const DateField asked = rules_.field();
      const FieldResult typed = askField();
      const FieldReply reply{typed.answer, typed.exitKey, typed.back};
      const DateEntryStep step = rules_.take(reply);
      // The input leaves the field blank after an empty entry: every field shows the text
      // it keeps once it has been asked.
      showField(asked);
      if (step.redraw) showField(*step.redraw);
      switch (step.action) {
        case DateEntryAction::kDone:
          return {rules_.month(), rules_.day(), rules_.year(), rules_.end()};
        case DateEntryAction::kShowError:
          showEntryError(runtime_, kInvalidDateEntry, reply.text);
          // A refused entry leaves the position unchanged, so this restores the kept text of the
          // field about to be asked again.
          showField(rules_.field());
          break;
        case DateEntryAction::kOpenViewer:
          if (request_.viewer) request_.viewer();
          showField(rules_.field());
          break;
        case DateEntryAction::kAsk:
          break;
      }
    }
  }

 private:
  void showPromptAndDate() {
    Screen& screen = runtime_.screen();
    screen.locate(request_.row, request_.column);
    screen.print(request_.prompt + "  " + rules_.shownDate());
  }

  FieldResult askField() {
    FieldRequest field;
    field.position = fieldPosition(request_.row, firstFieldColumn_ + rules_.fieldOffset());
    field.length = rules_.fieldWidth();
    return readField(runtime_, field);
  }

  // The text a field keeps, at its place in the shown date, in the normal colours.
  void showField(DateField which) {
    const auto& order = rules_.style().order;
    const auto index = std::find(order.begin(), order.end(), which) - order.begin();
    setColours(runtime_, ColourPair::kNormal);
    Screen& screen = runtime_.screen();
    // Two digits and a separator make a step of 3. With the day first, the day is at offset 0, the
    // month at 3 and the year at 6.
    screen.locate(request_.row, firstFieldColumn_ + 3 * static_cast<int>(index));
    screen.print(rules_.text(which));
  }

  Runtime& runtime_;
  const DateEntryRequest& request_;
  DateEntryRules rules_;
  int firstFieldColumn_;
};

}  // namespace

DateEntryResult dateEntry(Runtime& runtime, const DateEntryRequest& request) {
  return DateEntryScreen(runtime, request).run();
}

DateEntryVariant periodsDateEntryVariant(const SharedContext& context) {
  return dayFirstDates(context) ? DateEntryVariant::kPeriodsDayFirst : DateEntryVariant::kPeriods;
}

}  // namespace kps
