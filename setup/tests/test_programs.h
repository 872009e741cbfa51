// Helpers of the setup tests: running programs as child processes, copying files into a root.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace setuptest {

struct ProgramRun {
  int exitCode = -1;  // -1: did not end in time (killed) or could not start
  std::string output;  // standard output
};

// Runs |argv| with the environment of this process plus |env|, collecting its standard output,
// for at most |timeoutSeconds|.
inline ProgramRun RunProgram(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                             int timeoutSeconds) {
  ProgramRun run;
  std::map<std::string, std::string> all;
  for (char **e = environ; *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto &[k, v] : env) all[k] = v;
  std::vector<std::string> envText;
  for (const auto &[k, v] : all) envText.push_back(k + "=" + v);
  std::vector<char *> envp, args;
  for (std::string &e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText = argv;
  for (std::string &a : argText) args.push_back(a.data());
  args.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return run;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd p = {pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && std::chrono::steady_clock::now() < deadline) run.exitCode = WEXITSTATUS(status);
  return run;
}

// Copies a host file to |destination|, making its folders; keeps the executable bit.
inline void CopyHostFile(const std::string &source, const std::string &destination) {
  std::filesystem::create_directories(std::filesystem::path(destination).parent_path());
  std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing);
}

inline std::string ReadHostFile(const std::string &path) {
  std::string text;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

}  // namespace setuptest
