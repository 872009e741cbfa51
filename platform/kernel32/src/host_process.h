// Host process primitives (fork/exec, pidfd, /proc, signals) used by the process calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winplat::host {

struct SpawnRequest {
  std::string path;               // host executable
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;   // "NAME=value"; |pidVariable| is appended with the child's pid
  std::string pidVariable;        // e.g. "WINPLAT_PID"
  std::string directory;          // host folder to start in; empty: the caller's
  bool newProcessGroup = false;
  bool nullInput = false;         // standard input from /dev/null
};

struct SpawnResult {
  int pid = -1;
  int pidfd = -1;  // -1 when the host has no pidfds
  int error = 0;   // errno of the failed start
};

// Starts the program; false with |result->error| set when it could not be executed.
bool Spawn(const SpawnRequest &request, SpawnResult *result);

// Start time of |pid| in clock ticks since boot (/proc/<pid>/stat), 0 when there is no such
// process. Together with the pid it names one process for its whole life.
uint64_t ProcessStartTime(int pid);
// True while the process runs (exists, is not a zombie, and started at |startTime|).
bool IsProcessRunning(int pid, uint64_t startTime);

// A pidfd for |pid|, or -1.
int OpenPidfd(int pid);
// Reaps a child that has ended; false while it runs. |*status| is the waitpid status.
bool ReapChild(int pid, int *status);
// Sends SIGKILL through the pidfd when there is one, else by pid.
bool KillProcess(int pid, int pidfd);

// The Windows exit code for a waitpid status of a process that ended without recording one.
uint32_t ExitCodeFromStatus(int status);

// The host executable of the calling process and its argv (/proc/self).
std::string SelfExecutable();
std::vector<std::string> SelfArguments();

int CurrentPid();
uint32_t CurrentUid();
std::string UserNameOfUid(uint32_t uid);

// eventfd-style wake-up descriptors.
int MakeWakeFd();
void SignalWakeFd(int fd);
void DrainWakeFd(int fd);
// poll() over |fds| for readability; returns the index of a ready descriptor, -1 on timeout.
// |timeoutMs| < 0 waits without limit.
int WaitReadable(const std::vector<int> &fds, int timeoutMs);
void CloseDescriptor(int fd);

// Run-time files (named objects' bookkeeping): no fsync, readers never see a torn file.
bool WriteRuntimeFile(const std::string &path, const std::string &data);
bool RemoveFile(const std::string &path);
// Seconds since the file was last written, or -1 when it does not exist.
long FileAgeSeconds(const std::string &path);
// A folder every local user may add files to (mode 01777), or only its owner (0700).
bool MakeRuntimeDir(const std::string &path, bool shared);

}  // namespace winplat::host
