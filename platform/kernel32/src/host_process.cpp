// Host process primitives (POSIX and Linux): fork/exec, pidfds, /proc, signals, wake-up fds.
#include "host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "host_fs.h"

namespace winplat::host {
namespace {

// Writes |value| in decimal into |out| (async-signal-safe); |out| has room for 20 digits.
void FormatDecimal(char *out, long value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 20);
  for (int k = 0; k < n; ++k) out[k] = digits[n - 1 - k];
  out[n] = '\0';
}

struct ProcStat {
  char state = 0;
  uint64_t startTime = 0;
};

bool ReadProcStat(int pid, ProcStat *out) {
  std::string text;
  if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &text)) return false;
  size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  // After the command name: field 3 (state) ... field 22 (start time).
  std::vector<std::string> fields;
  size_t i = close + 2;
  while (i < text.size() && fields.size() < 20) {
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    fields.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  if (fields.size() < 20 || fields[0].empty()) return false;
  out->state = fields[0][0];
  out->startTime = std::strtoull(fields[19].c_str(), nullptr, 10);
  return true;
}

}  // namespace

bool Spawn(const SpawnRequest &request, SpawnResult *result) {
  std::vector<std::string> env = request.env;
  env.push_back(request.pidVariable + "=" + std::string(24, '0'));
  std::vector<char *> argv;
  std::vector<std::string> args = request.argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (auto &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char *pidSlot = env.back().data() + request.pidVariable.size() + 1;
  std::string path = request.path;
  std::string directory = request.directory;

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    result->error = errno;
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    result->error = errno;
    close(errorPipe[0]);
    close(errorPipe[1]);
    return false;
  }
  if (pid == 0) {
    // The child: only async-signal-safe calls from here on.
    close(errorPipe[0]);
    FormatDecimal(pidSlot, getpid());
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &standard, nullptr);
    if (request.newProcessGroup) setpgid(0, 0);
    if (request.nullInput) {
      int fd = open("/dev/null", O_RDONLY);
      if (fd >= 0 && fd != 0) {
        dup2(fd, 0);
        close(fd);
      }
    }
    int error = 0;
    if (!directory.empty() && chdir(directory.c_str()) != 0) error = errno;
    if (!error) {
      execve(path.c_str(), argv.data(), envp.data());
      error = errno;
    }
    ssize_t ignored = write(errorPipe[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(errorPipe[1]);
  int childError = 0;
  ssize_t got;
  do {
    got = read(errorPipe[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  close(errorPipe[0]);
  if (got == static_cast<ssize_t>(sizeof childError)) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result->error = childError;
    return false;
  }
  result->pid = pid;
  result->pidfd = OpenPidfd(pid);
  result->error = 0;
  return true;
}

uint64_t ProcessStartTime(int pid) {
  ProcStat st;
  return pid > 0 && ReadProcStat(pid, &st) ? st.startTime : 0;
}

bool IsProcessRunning(int pid, uint64_t startTime) {
  ProcStat st;
  if (pid <= 0 || !ReadProcStat(pid, &st)) return false;
  return st.state != 'Z' && st.state != 'X' && st.startTime == startTime;
}

int OpenPidfd(int pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  return -1;
}

bool ReapChild(int pid, int *status) {
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) {
      *status = st;
      return true;
    }
    if (r == 0) return false;
    if (errno == EINTR) continue;
    // Reaped elsewhere (SIGCHLD ignored): the status is lost.
    *status = 0;
    return true;
  }
}

bool KillProcess(int pid, int pidfd) {
#ifdef SYS_pidfd_send_signal
  if (pidfd >= 0) return syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
#endif
  return kill(pid, SIGKILL) == 0;
}

uint32_t ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (!WIFSIGNALED(status)) return 0;
  switch (WTERMSIG(status)) {
    case SIGSEGV:
    case SIGBUS:
      return 0xC0000005;  // access violation
    case SIGILL:
      return 0xC000001D;  // illegal instruction
    case SIGFPE:
      return 0xC0000094;  // integer division by zero
    case SIGABRT:
      return 3;  // what abort() leaves on Windows
    case SIGINT:
      return 0xC000013A;  // ended by Ctrl+C
    default:
      return 1;
  }
}

std::string SelfExecutable() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

std::vector<std::string> SelfArguments() {
  std::string text;
  std::vector<std::string> args;
  if (!ReadWholeFile("/proc/self/cmdline", &text)) return args;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('\0', i);
    if (j == std::string::npos) j = text.size();
    args.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return args;
}

int CurrentPid() { return static_cast<int>(getpid()); }

uint32_t CurrentUid() { return static_cast<uint32_t>(geteuid()); }

std::string UserNameOfUid(uint32_t uid) {
  char buf[4096];
  passwd pw;
  passwd *found = nullptr;
  if (getpwuid_r(static_cast<uid_t>(uid), &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
  return "uid" + std::to_string(uid);
}

int MakeWakeFd() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void SignalWakeFd(int fd) {
  uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

void DrainWakeFd(int fd) {
  uint64_t value;
  ssize_t ignored = read(fd, &value, sizeof value);
  (void)ignored;
}

int WaitReadable(const std::vector<int> &fds, int timeoutMs) {
  std::vector<pollfd> polls;
  for (int fd : fds) polls.push_back({fd, POLLIN, 0});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int wait = timeoutMs;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    int r = poll(polls.data(), polls.size(), wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    for (size_t k = 0; k < polls.size(); ++k)
      if (polls[k].revents) return static_cast<int>(k);
    return -1;
  }
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

bool WriteRuntimeFile(const std::string &path, const std::string &data) {
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = close(fd) == 0 && done == data.size() && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

bool RemoveFile(const std::string &path) { return unlink(path.c_str()) == 0; }

long FileAgeSeconds(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  long age = static_cast<long>(time(nullptr) - st.st_mtime);
  return age < 0 ? 0 : age;
}

bool MakeRuntimeDir(const std::string &path, bool shared) {
  if (IsDirectory(path)) return true;
  if (!MakeDirs(path)) return false;
  return chmod(path.c_str(), shared ? 01777 : 0700) == 0;
}

}  // namespace winplat::host
