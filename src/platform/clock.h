#pragma once
// The system date and time in the forms the programs read them.

#include <string>

namespace kps {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string date() = 0;  // "MM-DD-YYYY"
  virtual std::string time() = 0;  // "HH:MM:SS"
};

class SystemClock : public Clock {
 public:
  std::string date() override;
  std::string time() override;
};

// Reads the same moment for the whole run (the --now option and tests).
class FixedClock : public Clock {
 public:
  FixedClock(std::string date, std::string time) : date_(std::move(date)), time_(std::move(time)) {}
  std::string date() override { return date_; }
  std::string time() override { return time_; }
  void set(std::string date, std::string time) {
    date_ = std::move(date);
    time_ = std::move(time);
  }

 private:
  std::string date_;
  std::string time_;
};

// The host's present moment as a mail's Date header writes it ("Tue, 05 Jan 2027
// 02:30:00 +0100", RFC 5322).
std::string hostMailDate();

// Parses "MM-DD-YYYY HH:MM:SS" (the time may be left out: midnight). False when malformed.
bool parseMoment(const std::string& text, std::string& date, std::string& time);

}  // namespace kps
