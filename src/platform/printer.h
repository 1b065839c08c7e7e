#pragma once
// The printer on "LPT1:": raw bytes to a sink. A sink that cannot be opened or written
// fails that write with error 25 (device fault); the next write tries the sink again.

#include <string>
#include <string_view>

namespace kps {

class Printer {
 public:
  virtual ~Printer() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Appends to a host file, opened afresh for each write so that a sink made writable
// after a failure works on the retry.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string hostPath) : hostPath_(std::move(hostPath)) {}
  void write(std::string_view bytes) override;

 private:
  std::string hostPath_;
};

// Keeps what was printed in memory (tests, and a suite without a printer sink).
class MemoryPrinter : public Printer {
 public:
  void write(std::string_view bytes) override { printed_.append(bytes); }
  const std::string& printed() const { return printed_; }

 private:
  std::string printed_;
};

}  // namespace kps
