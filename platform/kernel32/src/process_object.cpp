// Process objects: handles, the watcher that notices when processes end, exit codes, termination.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "host_process.h"
#include "process_internal.h"
#include "winplat/root.h"

namespace winplat {
namespace {

// How long a watcher of another parent's child waits for that parent to record the exit code.
constexpr int kExitRecordWaitMs = 200;

// Notices the end of every tracked process: one thread for the whole process, polling the
// pidfds (or, without pidfd support, checking every 50 ms).
class ProcessWatcher {
 public:
  static ProcessWatcher &Get() {
    static ProcessWatcher *watcher = new ProcessWatcher();  // never destroyed: its thread lives on
    return *watcher;
  }

  std::shared_ptr<ProcessObject> Track(DWORD pid, uint64_t startTime, bool child, int pidfd) {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = known_.find(pid);
    if (it != known_.end()) {
      if (auto state = it->second.lock(); state && state->startTime == startTime) {
        if (pidfd >= 0 && pidfd != state->pidfd) host::CloseDescriptor(pidfd);
        return state;
      }
    }
    auto state = std::make_shared<ProcessObject>(pid, startTime, child, pidfd, RuntimeDir());
    known_[pid] = state;
    watched_.push_back(state);
    if (!started_) {
      started_ = true;
      std::thread([this] { Run(); }).detach();
    }
    host::SignalWakeFd(wakeFd_);
    return state;
  }

  std::shared_ptr<ProcessObject> Find(DWORD pid, uint64_t startTime) {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = known_.find(pid);
    if (it == known_.end()) return nullptr;
    auto state = it->second.lock();
    return state && state->startTime == startTime ? state : nullptr;
  }

 private:
  ProcessWatcher() : wakeFd_(host::MakeWakeFd()) {}

  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<ProcessObject>> snapshot;
      {
        std::lock_guard<std::mutex> lock(lock_);
        // Another parent's process nobody holds a handle to any more is no longer watched.
        std::erase_if(watched_, [](const auto &s) { return !s->child && s.use_count() == 1; });
        for (auto it = known_.begin(); it != known_.end();)
          it = it->second.expired() ? known_.erase(it) : std::next(it);
        snapshot = watched_;
      }
      std::vector<int> fds{wakeFd_};
      bool polling = false;
      for (const auto &s : snapshot) {
        if (s->pidfd >= 0)
          fds.push_back(s->pidfd);
        else
          polling = true;
      }
      host::WaitReadable(fds, polling ? 50 : -1);
      host::DrainWakeFd(wakeFd_);
      for (const auto &s : snapshot) CheckEnded(s);
    }
  }

  void CheckEnded(const std::shared_ptr<ProcessObject> &s) {
    DWORD code;
    if (s->child) {
      int status;
      if (!host::ReapChild(static_cast<int>(s->pid), &status)) return;
      if (!ReadExitRecord(s->runtimeDir, s->pid, s->startTime, &code)) {
        code = host::ExitCodeFromStatus(status);
        WriteExitRecord(s->runtimeDir, s->pid, s->startTime, code);
      }
    } else {
      if (host::IsProcessRunning(static_cast<int>(s->pid), s->startTime)) return;
      bool recorded = false;
      for (int waited = 0; !(recorded = ReadExitRecord(s->runtimeDir, s->pid, s->startTime, &code)) && waited < kExitRecordWaitMs;
           waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!recorded) code = 0;
    }
    {
      std::lock_guard<std::mutex> lock(WaitLock());
      s->ended = true;
      s->exitCode = code;
    }
    WaitChanged();
    std::lock_guard<std::mutex> lock(lock_);
    std::erase(watched_, s);
  }

  std::mutex lock_;
  std::map<DWORD, std::weak_ptr<ProcessObject>> known_;
  std::vector<std::shared_ptr<ProcessObject>> watched_;
  bool started_ = false;
  const int wakeFd_;
};

// The main thread of a process this one started (PROCESS_INFORMATION.hThread): signalled when
// the process ends. Its id is the process id, as the host's main thread has it.
class ChildThreadObject : public Waitable {
 public:
  explicit ChildThreadObject(std::shared_ptr<ProcessObject> process)
      : Waitable(ObjectKind::Other), process_(std::move(process)) {}
  bool IsSignaled(DWORD) override { return process_->ended; }

 private:
  std::shared_ptr<ProcessObject> process_;
};

[[noreturn]] void EndSelf(UINT exitCode, bool runExitHandlers) {
  ProcessEntry self = SelfEntry();
  if (Startup().fromParent || ReadRunningProcessEntry(self.pid, nullptr))
    WriteExitRecord(RuntimeDir(), self.pid, self.startTime, exitCode);
  std::fflush(nullptr);
  if (runExitHandlers) std::exit(static_cast<int>(exitCode & 0xFF));
  _Exit(static_cast<int>(exitCode & 0xFF));
}

}  // namespace

ProcessObject::~ProcessObject() { host::CloseDescriptor(pidfd); }

std::shared_ptr<ProcessObject> SelfProcess() {
  static auto *self = new std::shared_ptr<ProcessObject>(std::make_shared<ProcessObject>(
      static_cast<DWORD>(host::CurrentPid()), host::ProcessStartTime(host::CurrentPid()), false, -1, std::string()));
  return *self;
}

std::shared_ptr<ProcessObject> TrackProcess(DWORD pid, uint64_t startTime, bool child, int pidfd) {
  return ProcessWatcher::Get().Track(pid, startTime, child, pidfd);
}

std::shared_ptr<ProcessObject> FindTrackedProcess(DWORD pid, uint64_t startTime) {
  return ProcessWatcher::Get().Find(pid, startTime);
}

HANDLE InsertChildThreadHandle(std::shared_ptr<ProcessObject> process) {
  return InsertHandle(std::make_shared<ChildThreadObject>(std::move(process)));
}

bool ResolveProcessHandle(HANDLE handle, DWORD rights, bool allOf, std::shared_ptr<ProcessObject> *out) {
  if (handle == CurrentProcessPseudoHandle()) {
    *out = SelfProcess();
    return true;
  }
  DWORD granted = 0;
  auto object = std::dynamic_pointer_cast<ProcessObject>(LookupHandle(handle, &granted));
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (rights && (allOf ? (granted & rights) != rights : !(granted & rights))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  *out = std::move(object);
  return true;
}

}  // namespace winplat

using namespace winplat;

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
  if (dwProcessId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (dwProcessId == static_cast<DWORD>(host::CurrentPid())) return InsertHandle(SelfProcess(), dwDesiredAccess);
  ProcessEntry entry;
  if (!ReadRunningProcessEntry(dwProcessId, &entry)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (entry.uid != host::CurrentUid() && host::CurrentUid() != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto process = FindTrackedProcess(dwProcessId, entry.startTime);
  if (!process) {
    int pidfd = host::OpenPidfd(static_cast<int>(dwProcessId));
    // Checked again with the pidfd open: it now holds this very process.
    if (!host::IsProcessRunning(static_cast<int>(dwProcessId), entry.startTime)) {
      host::CloseDescriptor(pidfd);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    process = TrackProcess(dwProcessId, entry.startTime, false, pidfd);
  }
  return InsertHandle(process, dwDesiredAccess);
}

DWORD WINAPI GetProcessId(HANDLE Process) {
  std::shared_ptr<ProcessObject> process;
  return ResolveProcessHandle(Process, 0, false, &process) ? process->pid : 0;
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  std::shared_ptr<ProcessObject> process;
  if (!ResolveProcessHandle(hProcess, PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, false, &process))
    return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(WaitLock());
  *lpExitCode = process->ended ? process->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  std::shared_ptr<ProcessObject> process;
  if (!ResolveProcessHandle(hProcess, PROCESS_TERMINATE, false, &process)) return FALSE;
  if (process->pid == static_cast<DWORD>(host::CurrentPid())) EndSelf(uExitCode, false);
  bool ended;
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    ended = process->ended;
  }
  if (ended || !host::IsProcessRunning(static_cast<int>(process->pid), process->startTime)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The code is recorded first, so whoever sees the end reads it.
  WriteExitRecord(process->runtimeDir, process->pid, process->startTime, uExitCode);
  if (!host::KillProcess(static_cast<int>(process->pid), process->pidfd)) {
    RemoveExitRecord(process->runtimeDir, process->pid, process->startTime);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

void WINAPI ExitProcess(UINT uExitCode) { EndSelf(uExitCode, true); }
