// Helpers of the registry tests: owned key handles, value bytes, child processes.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "windows.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

extern char **environ;

namespace regtest {

using Settings = std::map<std::string, std::string>;

class Key {
 public:
  Key() = default;
  explicit Key(HKEY h) : h_(h) {}
  ~Key() { Reset(); }
  Key(const Key &) = delete;
  Key &operator=(const Key &) = delete;
  HKEY get() const { return h_; }
  HKEY *put() {
    Reset();
    return &h_;
  }
  HKEY release() {
    HKEY h = h_;
    h_ = nullptr;
    return h;
  }
  void Reset() {
    if (h_) RegCloseKey(h_);
    h_ = nullptr;
  }

 private:
  HKEY h_ = nullptr;
};

// UTF-16LE bytes of |s|, with |withNul| followed by a NUL.
inline std::vector<BYTE> TextBytes(std::u16string_view s, bool withNul = true) {
  std::vector<BYTE> out;
  for (char16_t c : s) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  if (withNul) out.insert(out.end(), {0, 0});
  return out;
}

// A value's type and bytes, read with a size query first.
inline LSTATUS ReadValue(HKEY key, const WCHAR *name, DWORD *type, std::vector<BYTE> *data) {
  DWORD size = 0;
  LSTATUS err = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
  if (err) return err;
  data->assign(size + 16, 0xCC);
  err = RegQueryValueExW(key, name, nullptr, type, data->data(), &size);
  data->resize(size);
  return err;
}

inline LSTATUS SetBytes(HKEY key, const WCHAR *name, DWORD type, const std::vector<BYTE> &data) {
  return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

constexpr const char *kChildEnv = "REG_TEST_CHILD";

// In a case that only a parent test starts (RunChild): skips when run on its own.
#define REG_CHILD_ONLY()                                           \
  do {                                                             \
    if (!std::getenv(regtest::kChildEnv)) GTEST_SKIP() << "started by another test"; \
  } while (0)

// Runs this test binary again for the one case |test| ("Suite.Name"), with REG_TEST_CHILD set and
// the environment (WINROOT included) inherited. Returns 0 when that case ran and passed.
inline int RunChild(const std::string &test, const std::vector<std::string> &extraEnv = {}) {
  std::string filter = "--gtest_filter=" + test;
  std::string exe = "/proc/self/exe";
  char *argv[] = {exe.data(), filter.data(), nullptr};
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildEnv) + "=1");
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char *> envp;
  for (std::string &s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  char outPath[] = "/tmp/regtest-child-XXXXXX";
  int out = mkstemp(outPath);
  if (out < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  pid_t pid;
  int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out);
  int status = 0;
  bool waited = spawned == 0 && waitpid(pid, &status, 0) == pid;
  std::string output;
  if (FILE *f = std::fopen(outPath, "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) output.append(buf, n);
    std::fclose(f);
  }
  unlink(outPath);
  if (!waited) return -1;
  if (!WIFEXITED(status)) return 128 + WTERMSIG(status);
  if (WEXITSTATUS(status)) return WEXITSTATUS(status);
  // A filter that matches nothing passes too: the case must have run.
  return output.find("[  PASSED  ] 1 test.") != std::string::npos ? 0 : -2;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

}  // namespace regtest
