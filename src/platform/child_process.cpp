/*
 * Starts other programs, either in place of this process or as a supervised child. The supervised
 * path spawns the child with its standard error on a pipe, drains that pipe until end of file,
 * then polls for the exit. One deadline covers both stages, and passing it in either leads to the
 * same kill and reap. The outcome is filled in last, from the wait status and the kept error text.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace kps {
namespace {

// Beyond this much of a child's standard error only the end is kept.
constexpr size_t kKeptErrorBytes = 64 * 1024;

// The pointers lead into the strings of `words`, so the vector must outlive the result and stay
// unmodified. The closing null is how exec finds the end of the list.
std::vector<char*> argumentVector(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// Trailing blanks and line ends are skipped first, then the search for a newline runs backwards
// from there. "a\nbad file\r\n" has its last kept character at 9 and its newline at 1, giving "bad
// file". Text of blanks alone gives an empty string.
std::string lastLineOf(const std::string& text) {
  size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  size_t start = text.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end - start + 1);
}

// Repeats the wait when a signal handler interrupts it. With WNOHANG, 0 means the child is still
// running.
int waitExit(pid_t pid, int options, int& status) {
  int waited = 0;
  while ((waited = ::waitpid(pid, &status, options)) < 0 && errno == EINTR) {
  }
  return waited;
}

}  // namespace

std::string replaceProcessWith(const std::string& executable,
                               const std::vector<std::string>& args) {
  std::vector<std::string> words = args;
  std::vector<char*> argv = argumentVector(words);
  ::execv(executable.c_str(), argv.data());
  return std::strerror(errno);
}

ChildOutcome runWithTimeLimit(const std::vector<std::string>& command,
                              const std::string& workingDirectory, double timeLimitSeconds) {
  ChildOutcome outcome;
  if (command.empty()) {
    outcome.lastErrorLine = "no command";
    return outcome;
  }
  std::vector<std::string> words = command;
  std::vector<char*> argv = argumentVector(words);
  int pipeEnds[2];
  // Close-on-exec keeps both original pipe ends out of the child; the copy that dup2 puts on
  // standard error does not carry the flag.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    outcome.lastErrorLine = std::strerror(errno);
    return outcome;
  }
  // These actions run in the child before the exec, so a relative command[0] is looked up from
  // `workingDirectory`.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  // A group of its own, so that a child over its time is ended with whatever it started.
  ::posix_spawnattr_setpgroup(&attributes, 0);
  // Signals ignored here would stay ignored across the exec, so these three are put back to their
  // default action.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn returns its error number rather than setting errno. This process's write end must
  // be closed afterwards, or the pipe would never reach end of file.
  const int rc = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (rc != 0) {
    ::close(pipeEnds[0]);
    outcome.lastErrorLine = std::strerror(rc);
    return outcome;
  }
  const auto deadline = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(timeLimitSeconds));
  std::string errors;
  bool timedOut = false;
  bool open = true;
  while (open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cast drops fractions, so less than a millisecond left already counts as time out.
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd watch{pipeEnds[0], POLLIN, 0};
    // With 2500 ms left and a silent child the waits are 1000, 1000 and 500 ms; the cap also keeps
    // the value within int.
    const int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      open = false;
      break;
    }
    errors.append(buffer, static_cast<size_t>(n));
    // Trimming waits until 131072 bytes are exceeded, then keeps the last 65536, so the text is
    // not shifted on every read.
    if (errors.size() > 2 * kKeptErrorBytes) errors.erase(0, errors.size() - kKeptErrorBytes);
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (!timedOut) {
    // Its standard error is closed; it may still be on its way out (or a grandchild holds
    // nothing): wait for it within the time left.
    while (waitExit(pid, WNOHANG, status) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        timedOut = true;
        break;
      }
      ::usleep(10000);
    }
  }
  // The child leads its own group, so the negated pid reaches the group. It has not been reaped
  // yet, so its number cannot have been reused; the blocking wait then collects it.
  if (timedOut) {
    ::kill(-pid, SIGKILL);
    waitExit(pid, 0, status);
  }
  outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  outcome.lastErrorLine = lastLineOf(errors);
  // Tested before the status, which would otherwise report the SIGKILL sent above as an ordinary
  // signal death.
  if (timedOut) {
    outcome.end = ChildOutcome::End::kTimedOut;
  } else if (WIFSIGNALED(status)) {
    outcome.end = ChildOutcome::End::kSignalled;
    outcome.status = WTERMSIG(status);
  } else {
    outcome.end = ChildOutcome::End::kExited;
    outcome.status = WEXITSTATUS(status);
  }
  return outcome;
}

}  // namespace kps
