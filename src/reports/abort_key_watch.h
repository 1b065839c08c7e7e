#pragma once
// The watch for F1 while a report runs, looked for before every output line and every
// record: a key of the key script costs nothing to see and is taken only when it is F1
// (other keys stay for the programs that follow); the terminal is polled when a few
// milliseconds have passed on the platform's clock, looked at every kClockEvery ticks.

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace kps {

inline constexpr uint64_t kClockEvery = 256;  // records (and lines) between two looks at the clock

class AbortKeyWatch {
 public:
  // `onF1` ends the report and does not return (it hands control on).
  AbortKeyWatch(Keyboard& keyboard, Clock& clock, std::function<void()> onF1);
  // Keys typed before the report are not taken for F1.
  void arm();
  // Inline: called for each of millions of records and lines. `tick` counts the records
  // (or the lines) so that the clock is looked at every kClockEvery of them.
  void check(uint64_t tick) {
    if (tick % kClockEvery != 0 && !keysScripted_) return;
    checkNow(tick);
  }
  bool keysScripted() const { return keysScripted_; }

 private:
  void checkNow(uint64_t tick);
  void noteScriptedKeys() { keysScripted_ = keyboard_.scriptedKeysLeft() != 0; }

  Keyboard& keyboard_;
  Clock& clock_;
  std::function<void()> onF1_;
  bool keysScripted_ = false;
  int64_t lastLivePoll_ = 0;  // on the clock's nowMicros()
};

}  // namespace kps
