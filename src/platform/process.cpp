/*
 * Starts outside programs with posix_spawn and turns their end into a status number. run() gives a
 * program the terminal's interrupt keys and waits for as long as it takes. runWithInput() connects
 * pipes to a command's standard input and error output and lets CommandWatch serve both until the
 * command ends or stalls. Signal settings changed for the time of a run are put back by
 * destructors, so they must outlive the wait. After either kind of run forgetOpenFileSizes() is
 * called, since the program may have changed files.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>

#include "platform/disk.h"
#include "platform/error.h"

extern char** environ;

namespace kps {
namespace {

// Ctrl+C and Ctrl+\ at the terminal reach every process on it. While an outside program
// runs they are meant for that program: the suite waits on, as a shell does, and learns
// of the interruption from the exit status. The program gets the keys' usual effect
// unless the suite itself was started with them ignored.
class InterruptKeysLeftToChild {
 public:
  InterruptKeysLeftToChild() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &savedInt_);
    ::sigaction(SIGQUIT, &ignore, &savedQuit_);
    // A signal that is ignored stays ignored in a started program, so run() has the signals of
    // this set put back to their default effect there. One that the suite itself found ignored is
    // left out and stays ignored.
    sigemptyset(&childDefaults_);
    if (savedInt_.sa_handler != SIG_IGN) sigaddset(&childDefaults_, SIGINT);
    if (savedQuit_.sa_handler != SIG_IGN) sigaddset(&childDefaults_, SIGQUIT);
  }
  ~InterruptKeysLeftToChild() {
    ::sigaction(SIGINT, &savedInt_, nullptr);
    ::sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  InterruptKeysLeftToChild(const InterruptKeysLeftToChild&) = delete;
  InterruptKeysLeftToChild& operator=(const InterruptKeysLeftToChild&) = delete;

  const sigset_t& childDefaults() const { return childDefaults_; }

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
  sigset_t childDefaults_{};
};

// Follows the shell's convention for a program ended by a signal: SIGINT, number 2, gives 130.
int exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

int waitForExit(pid_t pid, const std::string& what) {
  int status = 0;
  int waited = 0;
  // A signal handled by the suite can break off the wait while the program still runs, so it is
  // taken up again.
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // The program may have written files the suite has open.
  forgetOpenFileSizes();
  if (waited < 0) throwErrno(errno, "wait for " + what);
  return exitStatusOf(status);
}

// While the suite writes into a pipe whose reader may end early, a broken pipe is an
// error of the write, not a signal that ends the suite.
class BrokenPipeIsAnError {
 public:
  // With SIGPIPE ignored, a write to a pipe without a reader fails with EPIPE, which
  // CommandWatch::feed() handles.
  BrokenPipeIsAnError() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~BrokenPipeIsAnError() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  BrokenPipeIsAnError(const BrokenPipeIsAnError&) = delete;
  BrokenPipeIsAnError& operator=(const BrokenPipeIsAnError&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

int HostProcessRunner::run(const std::string& executable, const std::string& workingDirectory,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
  // The map holds one entry per name, so the caller's values replace inherited ones rather than
  // standing beside them.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : environment) env[name] = value;
  std::vector<std::string> envText;
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  // The pointers lead into the strings of envText, so they are taken once it is complete: adding
  // to it could move the strings.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = executable;
  char* argv[] = {program.data(), nullptr};

  // Set up before the start and kept until waitForExit() has returned, so that no moment is left
  // in which the keys would end the suite.
  InterruptKeysLeftToChild interruptKeys;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setsigdefault(&attributes, &interruptKeys.childDefaults());
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv, envp.data());
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not used here.
  if (rc != 0) throwErrno(rc, "start " + executable);
  return waitForExit(pid, executable);
}

namespace {

// Ends a process group that stopped making progress: asked first, then made to.
int endProcessGroup(pid_t pid) {
  ::kill(-pid, SIGTERM);
  int status = 0;
  // Up to 50 looks, 20 ms apart, give the command about a second to end by itself after SIGTERM.
  for (int i = 0; i < 50; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ::kill(-pid, SIGKILL);  // what it left running in its group
      return exitStatusOf(status);
    }
    ::usleep(20'000);
  }
  ::kill(-pid, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait needs no limit; it also collects the ended
  // process.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return exitStatusOf(status);
}

// Feeds a started command its input and keeps the start of its error output, until it
// ends or makes no progress for the whole limit.
class CommandWatch {
 public:
  // Takes over both descriptors and closes them. They are made non-blocking so that a full input
  // pipe or an empty error pipe cannot hold up the watch on the other one and on the time limit.
  CommandWatch(pid_t pid, int input, int errors) : pid_(pid), input_(input), errors_(errors) {
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    ::fcntl(errors_, F_SETFL, ::fcntl(errors_, F_GETFL) | O_NONBLOCK);
  }
  ~CommandWatch() {
    closeInput();
    if (errors_ >= 0) ::close(errors_);
  }
  CommandWatch(const CommandWatch&) = delete;
  CommandWatch& operator=(const CommandWatch&) = delete;

  ProcessRunner::CommandEnd run(std::string_view bytes, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    // With nothing to feed, closing the pipe at once lets the command see the end of its input.
    if (bytes.empty()) closeInput();
    auto deadline = Clock::now() + limit;
    ProcessRunner::CommandEnd end;
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The command may have written its last error text just before it ended; it is still in
        // the pipe.
        readErrors();
        end.status = exitStatusOf(status);
        break;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        end.timedOut = true;
        end.status = endProcessGroup(pid_);
        break;
      }
      // The wait is cut to 50 ms at most so that the command's end is noticed soon. Progress
      // renews the full limit: with 60 s, a command that takes some bytes after 59 s has another
      // 60 s from then.
      if (step(bytes, std::min<int64_t>(left.count(), 50))) deadline = Clock::now() + limit;
    }
    forgetOpenFileSizes();  // the command may have written files the suite has open
    end.firstErrorLine = firstLine();
    return end;
  }

  // The input is closed both when all of it was written and when the command stopped reading;
  // inputBroken_ tells the two apart.
  bool tookAllInput() const { return !inputBroken_ && input_ < 0; }

 private:
  // One wait for the pipes; true when the command took input or wrote error output.
  bool step(std::string_view bytes, int64_t timeoutMs) {
    struct pollfd fds[2];
    // Pipes already closed are left out, so the places in fds vary and are remembered. With both
    // closed, poll has nothing to watch and simply sleeps for the time given.
    nfds_t count = 0;
    int inputAt = -1, errorsAt = -1;
    if (input_ >= 0) {
      inputAt = static_cast<int>(count);
      fds[count++] = {input_, POLLOUT, 0};
    }
    if (errors_ >= 0) {
      errorsAt = static_cast<int>(count);
      fds[count++] = {errors_, POLLIN, 0};
    }
    int ready = ::poll(fds, count, static_cast<int>(timeoutMs));
    if (ready <= 0) return false;
    bool progress = false;
    // Any event counts, not just POLLOUT: when the command has closed its end, the write must be
    // tried to learn of it.
    if (inputAt >= 0 && fds[inputAt].revents != 0) progress |= feed(bytes);
    if (errorsAt >= 0 && fds[errorsAt].revents != 0) progress |= readErrors();
    return progress;
  }

  // Makes one write for each call and remembers in fed_ how far it came; the pipe is closed after
  // the last byte, which tells the command that its input is complete.
  bool feed(std::string_view bytes) {
    ssize_t n = ::write(input_, bytes.data() + fed_, bytes.size() - fed_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (n <= 0) {
      inputBroken_ = true;  // the command closed its input early
      closeInput();
      return true;
    }
    fed_ += static_cast<size_t>(n);
    if (fed_ == bytes.size()) closeInput();
    return true;
  }

  bool readErrors() {
    bool progress = false;
    char buffer[4096];
    // Reads until the pipe is empty or closed. Text beyond the part that is kept is still read and
    // dropped, since a full pipe would stop the command in its writing.
    while (errors_ >= 0) {
      ssize_t n = ::read(errors_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;  // nothing more now
      if (n == 0) {
        ::close(errors_);
        errors_ = -1;
        break;
      }
      progress = true;
      // With 150 bytes kept and 100 just read, 50 more are added and the rest is dropped.
      if (errorText_.size() < kKeptErrorBytes)
        errorText_.append(
            buffer, std::min<size_t>(static_cast<size_t>(n), kKeptErrorBytes - errorText_.size()));
    }
    return progress;
  }

  std::string firstLine() const {
    // Without a line end, find gives npos and the whole kept text is the line.
    std::string line = errorText_.substr(0, errorText_.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  void closeInput() {
    if (input_ >= 0) ::close(input_);
    // Marks the pipe as closed, so the destructor may call this again without closing another
    // descriptor that got the same number.
    input_ = -1;
  }

  static constexpr size_t kKeptErrorBytes = 200;
  pid_t pid_;
  int input_;
  int errors_;
  size_t fed_ = 0;
  bool inputBroken_ = false;
  std::string errorText_;
};

}  // namespace

ProcessRunner::CommandEnd HostProcessRunner::runWithInput(
    const std::vector<std::string>& command, const std::string& workingDirectory,
    std::string_view input, std::chrono::milliseconds noProgressLimit) {
  if (command.empty()) throw Error(err::kIllegalFunctionCall, "no command to run");
  // A copy, because argv wants pointers to characters that are not const.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int inputEnds[2];
  // O_CLOEXEC keeps the pipes' own descriptors out of the command, which gets just the copies made
  // by dup2. If it held the writing end of its own input, it would never see that input end.
  if (::pipe2(inputEnds, O_CLOEXEC) != 0) throwErrno(errno, "pipe for " + command.front());
  int errorEnds[2];
  if (::pipe2(errorEnds, O_CLOEXEC) != 0) {
    // The two closes may change errno, so the reason for the failure is kept first.
    int saved = errno;
    ::close(inputEnds[0]);
    ::close(inputEnds[1]);
    throwErrno(saved, "pipe for " + command.front());
  }

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, inputEnds[0], STDIN_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);
  ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  // The command starts with the default effect of SIGPIPE, even where the suite was started with
  // it ignored.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A group of its own, so that what it starts can be ended with it.
  ::posix_spawnattr_setpgroup(&attributes, 0);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  int rc =
      ::posix_spawnp(&pid, command.front().c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(inputEnds[0]);
  ::close(errorEnds[1]);
  // The command's ends of the pipes are closed on this side by now. An errorEnds[1] left open here
  // would keep readErrors() from ever seeing the end of the error output.
  if (rc != 0) {
    ::close(inputEnds[1]);
    ::close(errorEnds[0]);
    throwErrno(rc, "start " + command.front());
  }
  BrokenPipeIsAnError brokenPipe;
  CommandWatch watch(pid, inputEnds[1], errorEnds[0]);
  CommandEnd end = watch.run(input, noProgressLimit);
  // A status of 0 alone does not show that the input arrived: a command may end well after reading
  // part of it, and the caller must not take that for success.
  if (end.status == 0 && !end.timedOut && !watch.tookAllInput())
    throw Error(err::kDeviceIo, command.front() + " did not read all its input");
  return end;
}

long currentProcessId() {
  return static_cast<long>(::getpid());
}

bool processRunning(long processId) {
  // kill gives 0 and negative numbers a meaning of their own, as process groups or all processes,
  // so they are turned away first.
  if (processId <= 0) return false;
  // Signal 0 sends nothing and just checks that the process exists; EPERM means that it does but
  // may not be signalled by this user.
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

}  // namespace kps
