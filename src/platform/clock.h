#pragma once
// The system date and time in the forms the programs read them, and the time that has
// passed (how long since the screen was last shown, since the keyboard was last polled).

#include <cstdint>
#include <string>

namespace kps {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string date() = 0;  // "MM-DD-YYYY"
  virtual std::string time() = 0;  // "HH:MM:SS"
  // Microseconds on a clock that only runs forward, counted from a moment before the run:
  // for intervals only. The host's monotonic clock at the resolution of its tick (a few
  // milliseconds), cheap enough to be looked at for every line of a batch job.
  virtual int64_t nowMicros();
};

// Microseconds on the host's monotonic clock at its full resolution: for timing work of a
// few milliseconds (a web page's server time), where the tick of nowMicros() is too coarse.
int64_t preciseMicros();

class SystemClock : public Clock {
 public:
  std::string date() override;
  std::string time() override;
};

// Reads the same date and time for the whole run (the --now option and tests). Time passes
// as on the host, unless a test makes it pass by a fixed step at every look: then what is
// due after an interval comes at a known look, however fast the machine runs.
class FixedClock : public Clock {
 public:
  FixedClock(std::string date, std::string time) : date_(std::move(date)), time_(std::move(time)) {}
  std::string date() override { return date_; }
  std::string time() override { return time_; }
  void set(std::string date, std::string time) {
    date_ = std::move(date);
    time_ = std::move(time);
  }
  int64_t nowMicros() override;
  // Every look at nowMicros() from now on reads `micros` later than the one before.
  void stepEveryLook(int64_t micros) { stepMicros_ = micros; }

 private:
  std::string date_;
  std::string time_;
  int64_t stepMicros_ = 0;  // 0: the host's clock
  int64_t steppedMicros_ = 0;
};

// The host's present moment as a mail's Date header writes it ("Tue, 05 Jan 2027
// 02:30:00 +0100", RFC 5322).
std::string hostMailDate();

// Parses "MM-DD-YYYY HH:MM:SS" (the time may be left out: midnight). False when malformed.
bool parseMoment(const std::string& text, std::string& date, std::string& time);

}  // namespace kps
