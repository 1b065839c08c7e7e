#pragma once
// The PC speaker: tones and beeps are recorded in a tone log (never slept through); a
// listener, such as the terminal's bell, may be told of each beep.

#include <functional>
#include <string>
#include <vector>

namespace kps {

struct Tone {
  double hertz = 0;   // 0 for a beep
  double ticks = 0;   // clock ticks of 1/18.2 second
  bool beep = false;  // the standard beep rather than a tone
};

class Speaker {
 public:
  void tone(double hertz, double ticks) { log_.push_back(Tone{hertz, ticks, false}); }
  void beep() {
    log_.push_back(Tone{0, 0, true});
    if (onBeep_) onBeep_();
  }
  const std::vector<Tone>& log() const { return log_; }
  void setBeepListener(std::function<void()> listener) { onBeep_ = std::move(listener); }
  // The tone log as written by --tones-out: "500 1" per tone, "beep" per beep.
  std::string logText() const;

 private:
  std::vector<Tone> log_;
  std::function<void()> onBeep_;
};

}  // namespace kps
