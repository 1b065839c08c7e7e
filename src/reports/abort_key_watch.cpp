#include "reports/abort_key_watch.h"

#include <utility>

#include "platform/keys.h"

namespace kps {
namespace {

constexpr int64_t kLiveKeyIntervalMicros = 5'000;

}  // namespace

AbortKeyWatch::AbortKeyWatch(Keyboard& keyboard, Clock& clock, std::function<void()> onF1)
    : keyboard_(keyboard), clock_(clock), onF1_(std::move(onF1)) {}

void AbortKeyWatch::arm() {
  keyboard_.discardTypedAhead();
  noteScriptedKeys();
}

// The keys scripted change only here while a report runs (a live key that is not F1 is
// kept for the waits to come); the keyboard is asked again whenever the clock is looked
// at.
void AbortKeyWatch::checkNow(uint64_t tick) {
  bool live = false;
  if (tick % kClockEvery == 0) {
    noteScriptedKeys();
    const int64_t now = clock_.nowMicros();
    if (now - lastLivePoll_ >= kLiveKeyIntervalMicros) {
      lastLivePoll_ = now;
      live = true;
    }
  }
  if (!live && !keysScripted_) return;
  if (keyboard_.pollFor(key::kF1, live)) onF1_();
  noteScriptedKeys();
}

}  // namespace kps
