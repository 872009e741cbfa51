// Test support for the synchronisation tests: threads from lambdas, and child processes that
// run one case of this test binary (fork + exec).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"

namespace synctest {

// Runs |fn| on a thread made by CreateThread; its result is the thread's exit code.
inline HANDLE RunThread(std::function<DWORD()> fn, DWORD *threadId = nullptr, DWORD flags = 0) {
  auto *heap = new std::function<DWORD()>(std::move(fn));
  auto entry = [](LPVOID p) -> DWORD {
    std::unique_ptr<std::function<DWORD()>> f(static_cast<std::function<DWORD()> *>(p));
    return (*f)();
  };
  HANDLE h = CreateThread(nullptr, 0, entry, heap, flags, threadId);
  if (!h) delete heap;
  return h;
}

// Set in a child's environment; a child case runs only when it is there.
constexpr const char *kChildVar = "WIN_SYNC_CHILD";

inline const char *ChildArg(const char *name) { return std::getenv(name); }
inline bool InChild() { return std::getenv(kChildVar) != nullptr; }

class ChildProcess {
 public:
  // Runs "<this binary> --gtest_filter=<testCase>" with the current environment plus |env|,
  // as user |uid| when it is not -1.
  ChildProcess(const std::string &testCase, const std::map<std::string, std::string> &env, uid_t uid = uid_t(-1)) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    exe[n] = 0;
    std::vector<std::string> args = {exe, "--gtest_filter=" + testCase};
    std::map<std::string, std::string> all;
    for (char **e = environ; *e; ++e) {
      std::string kv = *e;
      size_t eq = kv.find('=');
      if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    all[kChildVar] = "1";
    for (const auto &[k, v] : env) all[k] = v;
    std::vector<std::string> envs;
    for (const auto &[k, v] : all) envs.push_back(k + "=" + v);
    std::vector<char *> argv, envp;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // The child's test report is noise here; its exit code says what it found.
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 1);
      if (uid != uid_t(-1)) {
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(126);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

  // The child's exit code, 128 + signal when a signal ended it, -1 when it did not end in time.
  int Wait(int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  void Kill() {
    kill(pid_, SIGKILL);
    Wait();
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace synctest
