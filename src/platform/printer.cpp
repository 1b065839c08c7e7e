/*
 * Sends printed bytes to a host file or FIFO, or to a print command. FilePrinter writes them out
 * during write(), while CommandPrinter gathers them in job_ and hands the whole job to its
 * ProcessRunner in endJob(). Both report trouble as an Error numbered as a time-out or a device
 * fault. splitCommandWords() turns a command's text into a word list of the kind CommandPrinter
 * takes.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/process.h"

namespace kps {
namespace {

// Closes the descriptor on every way out of FilePrinter::write(), the throws included.
class OpenSink {
 public:
  explicit OpenSink(int fd) : fd_(fd) {}
  ~OpenSink() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenSink(const OpenSink&) = delete;
  OpenSink& operator=(const OpenSink&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits until the sink can take bytes, at most until the deadline.
bool waitWritable(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // The time left is worked out anew on each turn, so a wait broken by a signal does not start
    // over with the full patience.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd ready {
      fd, POLLOUT, 0
    };
    int n = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (ready.revents & POLLOUT) != 0;
  }
}

}  // namespace

void FilePrinter::write(std::string_view bytes) {
  // O_NONBLOCK: opening a FIFO without a reader fails at once (ENXIO) instead of waiting.
  OpenSink sink(
      ::open(hostPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666));
  if (sink.fd() < 0) {
    if (errno == ENXIO)
      throw Error(err::kDeviceTimeout, "printer sink has no reader: " + hostPath_);
    throw Error(err::kDeviceFault, "printer sink cannot be opened: " + hostPath_);
  }
  // One deadline covers the whole call: a sink that takes the bytes in small pieces does not get
  // new patience for each piece.
  auto deadline = std::chrono::steady_clock::now() + patience_;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(sink.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waitWritable(sink.fd(), deadline)) continue;
      throw Error(err::kDeviceTimeout, "printer sink takes no data: " + hostPath_);
    }
    if (n <= 0) throw Error(err::kDeviceFault, "printer sink cannot be written: " + hostPath_);
    // A write may take fewer bytes than offered; the next turn goes on after those already taken.
    done += static_cast<size_t>(n);
  }
}

void CommandPrinter::endJob() {
  // With nothing printed the command is not started.
  if (job_.empty()) return;
  ProcessRunner::CommandEnd end;
  try {
    end = processes_.runWithInput(command_, workingDirectory_, job_, timeLimit_);
  } catch (const Error& cannotStart) {
    throw Error(err::kDeviceFault, "printer command " + commandText() +
                                       " cannot start: " + std::string(cannotStart.what()));
  }
  // Tested before the status, since a command that was ended for lack of progress usually has a
  // status other than 0 as well.
  if (end.timedOut)
    throw Error(
        err::kDeviceTimeout,
        "printer command " + commandText() + " made no progress for " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeLimit_).count()) +
            " s and was ended" + (end.firstErrorLine.empty() ? "" : ": " + end.firstErrorLine));
  if (end.status != 0)
    throw Error(
        err::kDeviceFault,
        "printer command " + commandText() + " ended with status " + std::to_string(end.status) +
            (end.firstErrorLine.empty() ? " (no error output)" : ": " + end.firstErrorLine));
  // Cleared last, because every throw above must leave the job in place for another endJob().
  job_.clear();
}

// The command as the settings give it, for messages.
std::string CommandPrinter::commandText() const {
  std::string text;
  for (const std::string& word : command_) {
    if (!text.empty()) text += ' ';
    // The quotes only show where a word with blanks begins and ends; the command itself is started
    // from the word list, not from this text.
    text += word.find_first_of(" \t") == std::string::npos ? word : "'" + word + "'";
  }
  return printable(text, 120);
}

std::vector<std::string> splitCommandWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word being empty, so that a pair of quotes with nothing between them still
  // counts as a word.
  bool inWord = false;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else
        word += c;
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    // A quote may open in the middle of a word and does not end it when it closes: a"b c"d is the
    // one word ab cd. Inside one kind of quote the other kind is an ordinary character.
    if (c == '\'' || c == '"')
      quote = c;
    else
      word += c;
  }
  if (quote != 0) return {};
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace kps
