#pragma once
// The printer on "LPT1:": raw bytes to a sink. A sink that cannot take them fails with
// one of the printer-not-ready numbers (24 time-out, 25 device fault); the failed
// operation may simply be tried again once the operator has seen to the printer.
//
// A print job runs from the first byte written to endJob() (a program closing the
// printer, or the end of the program).

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kps {

class ProcessRunner;

class Printer {
 public:
  virtual ~Printer() = default;
  virtual void write(std::string_view bytes) = 0;
  // Ends the current print job; with no job open it does nothing.
  virtual void endJob() {}
  // Gives up the current print job: nothing more of it is sent. Returns the bytes of it
  // that the printer holds back and had not sent yet (a command printer's whole job).
  virtual std::string abandonJob() { return {}; }
};

// Appends to a host file, opened afresh for each write so that a sink made writable
// after a failure works on the retry. The sink is never waited for: a FIFO that nobody
// reads, or one that takes nothing within `patience`, is "printer not ready".
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string hostPath,
                       std::chrono::milliseconds patience = std::chrono::milliseconds(2000))
      : hostPath_(std::move(hostPath)), patience_(patience) {}
  void write(std::string_view bytes) override;

 private:
  std::string hostPath_;
  std::chrono::milliseconds patience_;
};

// Pipes each print job to a command of the host's print system (such as
// "lp -d NAME -o raw"), started without a shell when the job ends: its standard input
// takes the job's bytes. A command that cannot start, ends with a status other than 0,
// or makes no progress for `timeLimit` (takes no input, writes nothing on its standard
// error and does not end; its process group is then ended) is "printer not ready", with
// the command, its status and the first line of its error output in the error's text,
// and the job is kept whole for the next try.
inline constexpr std::chrono::seconds kDefaultPrintTimeLimit{60};

class CommandPrinter : public Printer {
 public:
  CommandPrinter(std::vector<std::string> command, std::string workingDirectory,
                 ProcessRunner& processes,
                 std::chrono::milliseconds timeLimit = kDefaultPrintTimeLimit)
      : command_(std::move(command)),
        workingDirectory_(std::move(workingDirectory)),
        processes_(processes),
        timeLimit_(timeLimit) {}
  void write(std::string_view bytes) override { job_.append(bytes); }
  void endJob() override;
  std::string abandonJob() override { return std::exchange(job_, {}); }

 private:
  std::string commandText() const;

  std::vector<std::string> command_;
  std::string workingDirectory_;
  ProcessRunner& processes_;
  std::chrono::milliseconds timeLimit_;
  std::string job_;
};

// The words of a printer command ("lp -d NAME -o raw"): split at spaces and tabs, with
// '...' and "..." keeping spaces inside a word. No other shell syntax means anything.
// Empty when the text holds no word or an unclosed quote.
std::vector<std::string> splitCommandWords(std::string_view text);

// Keeps what was printed in memory (tests, and a suite without a printer sink).
class MemoryPrinter : public Printer {
 public:
  void write(std::string_view bytes) override { printed_.append(bytes); }
  const std::string& printed() const { return printed_; }

 private:
  std::string printed_;
};

}  // namespace kps
