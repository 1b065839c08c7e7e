/*
 * Starts programs with posix_spawn, waits for them and turns the way they ended into one number.
 * run() gives the program the suite's own terminal: it merges the environment and ignores the
 * interrupt keys in the suite until the program has ended. runWithInput() feeds the program
 * through a pipe and discards its output, and leaves the interrupt keys alone. Both finish in
 * waitForExit(), and the signal settings they change are put back by destructors, on a throw as
 * well.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // A signal ignored here would stay ignored across exec, so the set names the keys to put back
    // to default in the child. It is built from the saved actions, because by now both keys are
    // already ignored.
    sigemptyset(&childDefaults_);
    if (savedInt_.sa_handler != SIG_IGN) sigaddset(&childDefaults_, SIGINT);
    if (savedQuit_.sa_handler != SIG_IGN) sigaddset(&childDefaults_, SIGQUIT);
  }
  ~InterruptKeysLeftToChild() {
    ::sigaction(SIGINT, &savedInt_, nullptr);
    ::sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  // A copy would put the saved actions back at its own end, while the first object still needs the
  // keys ignored.
  InterruptKeysLeftToChild(const InterruptKeysLeftToChild&) = delete;
  InterruptKeysLeftToChild& operator=(const InterruptKeysLeftToChild&) = delete;

  const sigset_t& childDefaults() const { return childDefaults_; }

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
  sigset_t childDefaults_{};
};

// An exit code is passed through, so exit(3) gives 3; death by SIGINT, signal 2, gives 128 + 2 =
// 130.
int waitForExit(pid_t pid, const std::string& what) {
  int status = 0;
  int waited = 0;
  // A signal handled in the suite can interrupt the wait with EINTR while the child still runs, so
  // the wait starts again.
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // The program may have written files the suite has open.
  forgetOpenFileSizes();
  if (waited < 0) throwErrno(errno, "wait for " + what);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// While the suite writes into a pipe whose reader may end early, a broken pipe is an
// error of the write, not a signal that ends the suite.
class BrokenPipeIsAnError {
 public:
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

// Returns true once the descriptor has accepted all the bytes, at once for empty input, and false
// on the first real error.
bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A pipe may take only part of the data: if 65536 of 100000 bytes go in, the next write starts
    // at offset 65536 with 34464 left.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int HostProcessRunner::run(const std::string& executable, const std::string& workingDirectory,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
  // The map keeps one value per name, so the caller's pairs replace inherited ones: A=1 with the
  // pair (A, 2) becomes A=2. Splitting at the first '=' leaves later ones in the value.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : environment) env[name] = value;
  std::vector<std::string> envText;
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
  // The pointers lead into the strings of envText, which must be complete by now and stay
  // unchanged until the spawn: growing it could move the text.
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = executable;
  char* argv[] = {program.data(), nullptr};

  // Must be set up before the spawn, which uses its signal set, and live until waitForExit() has
  // returned.
  InterruptKeysLeftToChild interruptKeys;
  // The child carries these out before exec, so a relative path in `executable` is looked up from
  // workingDirectory.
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
  // posix_spawn returns its error number instead of setting errno, so rc is what gets reported.
  if (rc != 0) throwErrno(rc, "start " + executable);
  return waitForExit(pid, executable);
}

int HostProcessRunner::runWithInput(const std::vector<std::string>& command,
                                    const std::string& workingDirectory, std::string_view input) {
  // Checked before anything is opened, since the code below relies on command.front().
  if (command.empty()) throw Error(err::kIllegalFunctionCall, "no command to run");
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Close-on-exec keeps the child from holding a write end of its own, which would stop it from
  // ever seeing the end of its input. The copy made by dup2 onto standard input stays open.
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throwErrno(errno, "pipe for " + command.front());

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  // The command gets the default SIGPIPE even when the suite itself was started with it ignored.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc =
      ::posix_spawnp(&pid, command.front().c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[0]);
  // The read end is closed in the suite by now, so a child that ends early makes the write fail
  // instead of block. On failure the write end must be closed too before the throw.
  if (rc != 0) {
    ::close(pipeEnds[1]);
    throwErrno(rc, "start " + command.front());
  }
  bool taken = false;
  {
    // The inner block ends the ignoring of SIGPIPE as soon as the write is over.
    BrokenPipeIsAnError brokenPipe;
    taken = writeAll(pipeEnds[1], input);
  }
  ::close(pipeEnds[1]);
  // The write end has to be closed before this wait: a command that reads to the end of its input
  // would otherwise not finish.
  int status = waitForExit(pid, command.front());
  // A failing command's own status is returned even when input was left over; only a success with
  // unwritten input becomes an error.
  if (status == 0 && !taken)
    throw Error(err::kDeviceIo, command.front() + " did not read all its input");
  return status;
}

long currentProcessId() {
  return static_cast<long>(::getpid());
}

bool processRunning(long processId) {
  // kill() takes zero and negative numbers as process groups, not as one process.
  if (processId <= 0) return false;
  // Signal 0 only checks and sends nothing; EPERM means the process exists but belongs to someone
  // else.
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

}  // namespace kps
