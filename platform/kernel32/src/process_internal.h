// Private process bookkeeping shared by the process, psapi and pipe calls of kernel32.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winplat/handles.h"
#include "winplat/text.h"

namespace winplat {

// The pseudo handle GetCurrentProcess returns.
inline HANDLE CurrentProcessPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

// One running program of the machine root, as <RuntimeDir>/processes/<pid> records it.
struct ProcessEntry {
  DWORD pid = 0;
  uint64_t startTime = 0;  // with the pid, names one process for its whole life
  wstring image;           // Windows path of the program ("C:\Program Files\X\Setup.exe")
  DWORD session = 0;
  uint32_t uid = 0;
};

bool WriteProcessEntry(const ProcessEntry &entry);
// The entry of a running process; false when there is none or the process has ended (the
// stale entry is then dropped).
bool ReadRunningProcessEntry(DWORD pid, ProcessEntry *out);
// Every running process of the root, the caller included.
std::vector<ProcessEntry> RunningProcessEntries();
// Exit codes outlive the entry for a while, so that other processes' handles can read them.
// |runtimeDir| is the RuntimeDir() of the root the process runs in (the watcher of ended
// processes must not look the root up: a test may have moved on to another one).
void WriteExitRecord(const std::string &runtimeDir, DWORD pid, uint64_t startTime, DWORD exitCode);
bool ReadExitRecord(const std::string &runtimeDir, DWORD pid, uint64_t startTime, DWORD *exitCode);
void RemoveExitRecord(const std::string &runtimeDir, DWORD pid, uint64_t startTime);

// The calling process: its entry (made on first use in each root) and start-up facts.
void EnsureSelfRegistered();
// A child started by CreateProcessW: its parent wrote the entry in |root|; it goes at exit.
void AdoptEntryFromParent(const std::string &root);
ProcessEntry SelfEntry();
// The start-up block a parent passed through CreateProcessW, if any.
struct StartupBlock {
  bool fromParent = false;
  wstring commandLine;
  wstring currentDirectory;
  wstring image;
  DWORD flags = 0;
  WORD showWindow = 0;
};
const StartupBlock &Startup();

// One process, shared by every handle to it in this process (each handle keeps its own access
// rights in the handle table). Signalled when the process has ended.
class ProcessObject : public Waitable {
 public:
  ProcessObject(DWORD pid, uint64_t startTime, bool child, int pidfd, std::string runtimeDir)
      : Waitable(ObjectKind::Process),
        pid(pid),
        startTime(startTime),
        child(child),
        pidfd(pidfd),
        runtimeDir(std::move(runtimeDir)) {}
  ~ProcessObject() override;
  bool IsSignaled(DWORD) override { return ended; }
  const DWORD pid;
  const uint64_t startTime;  // with the pid, names one process for its whole life
  const bool child;          // ours to reap
  const int pidfd;           // -1 without pidfd support
  const std::string runtimeDir;
  // Under WaitLock().
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
};

// The object for a process: shared with the handles already open to it, else made (and
// watched until it ends).
std::shared_ptr<ProcessObject> TrackProcess(DWORD pid, uint64_t startTime, bool child, int pidfd);
std::shared_ptr<ProcessObject> FindTrackedProcess(DWORD pid, uint64_t startTime);
// The calling process (never signalled).
std::shared_ptr<ProcessObject> SelfProcess();

// PROCESS_INFORMATION.hThread of a started child: signalled when the child ends.
HANDLE InsertChildThreadHandle(std::shared_ptr<ProcessObject> process);

// The handle's process (the pseudo handle gives the calling process); false (ERROR_INVALID_HANDLE
// or ERROR_ACCESS_DENIED set) when |handle| is no process handle or holds none of the rights
// |anyOf| (|allOf|: all of them).
bool ResolveProcessHandle(HANDLE handle, DWORD rights, bool allOf, std::shared_ptr<ProcessObject> *out);

}  // namespace winplat
