#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>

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

}  // namespace

int HostProcessRunner::run(const std::string& executable, const std::string& workingDirectory,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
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
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = executable;
  char* argv[] = {program.data(), nullptr};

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
  if (rc != 0) throwErrno(rc, "start " + executable);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throwErrno(errno, "wait for " + executable);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

long currentProcessId() {
  return static_cast<long>(::getpid());
}

bool processRunning(long processId) {
  if (processId <= 0) return false;
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

}  // namespace kps
