// Named pipe calls: creating instances, connecting, waiting for an instance, client ends.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host_fs.h"
#include "host_process.h"
#include "host_socket.h"
#include "pipe_internal.h"
#include "process_internal.h"
#include "winplat/process.h"
#include "winplat/root.h"
#include "winplat/security.h"

namespace winplat {
namespace {

constexpr DWORD kDefaultPipeTimeout = 50;  // ms, when CreateNamedPipeW gives 0

std::atomic<unsigned> g_instanceSeq{0};

std::string NewInstanceId() { return std::to_string(host::CurrentPid()) + "-" + std::to_string(++g_instanceSeq); }

// Whether users other than the creator may open the pipe: the policy of every named object.
bool OpenToOtherUsers(const SECURITY_ATTRIBUTES *attributes, bool *valid) {
  unsigned mode = 0600;
  *valid = HostModeForSecurity(attributes, &mode);
  return (mode & 0066) != 0;
}

class FolderLock {
 public:
  explicit FolderLock(const std::string &folder) : fd_(host::LockFile(folder + "/lock")) {}
  ~FolderLock() { host::UnlockFile(fd_); }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

DWORD ErrorFromErrno(int error) {
  return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_PIPE_NOT_CONNECTED;
}

std::shared_ptr<PipeEnd> LookupPipe(HANDLE handle) {
  auto pipe = std::dynamic_pointer_cast<PipeEnd>(LookupHandle(handle));
  if (!pipe) SetLastError(ERROR_INVALID_HANDLE);
  return pipe;
}

}  // namespace

// The client side of CreateFileW for "\\.\pipe\name".
HANDLE OpenPipeClient(LPCWSTR path, DWORD access, DWORD flags) {
  wstring name;
  if (!PipeNameOf(path, &name)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const std::string folder = PipeFolder(name);
  PipeConfig config;
  host::DirHandle dir(folder);
  if (!dir.ok()) {
    SetLastError(dir.error() == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<InstanceFiles> instances = LiveInstances(folder);
  if (instances.empty() || !ReadPipeConfig(folder, &config)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The client may only read what the server writes and write what it reads.
  bool wantsRead = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  bool wantsWrite = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  if ((wantsRead && !(config.openMode & PIPE_ACCESS_OUTBOUND)) || (wantsWrite && !(config.openMode & PIPE_ACCESS_INBOUND))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  EnsureSelfRegistered();
  bool denied = false;
  for (const InstanceFiles &instance : instances) {
    if (!instance.listening) continue;
    uint64_t inode = 0;
    int fd = host::ConnectTo(dir, instance.id + ".sock", &inode);
    if (fd >= 0) {
      host::UnlinkConnected(dir, instance.id + ".sock", inode);
      return InsertHandle(PipeEnd::MakeClient(fd, config, access, flags & FILE_FLAG_OVERLAPPED));
    }
    if (errno == EACCES || errno == EPERM) denied = true;
  }
  SetLastError(denied ? ERROR_ACCESS_DENIED : ERROR_PIPE_BUSY);
  return INVALID_HANDLE_VALUE;
}

bool GetNamedPipeClientIdentity(HANDLE pipe, PipeClientIdentity *out, DWORD *error) {
  DWORD failure = ERROR_INVALID_HANDLE;
  auto end = std::dynamic_pointer_cast<PipeEnd>(LookupHandle(pipe));
  DWORD pid;
  uint32_t uid;
  if (!end || !end->isServer() || !end->ClientCredentials(&pid, &uid, &failure)) {
    if (error) *error = failure;
    return false;
  }
  out->processId = pid;
  out->hostUid = uid;
  out->sameUser = uid == host::CurrentUid();
  out->userName = FromUtf8(out->sameUser ? RootSetting("UserName") : host::UserNameOfUid(uid));
  return true;
}

}  // namespace winplat

using namespace winplat;

HANDLE WINAPI CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                               DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                               LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  wstring name;
  if (!PipeNameOf(lpName, &name)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const DWORD access = dwOpenMode & PIPE_ACCESS_DUPLEX;
  const DWORD type = dwPipeMode & PIPE_TYPE_MESSAGE;
  if (!access || nMaxInstances == 0 || nMaxInstances > PIPE_UNLIMITED_INSTANCES ||
      ((dwPipeMode & PIPE_READMODE_MESSAGE) && type != PIPE_TYPE_MESSAGE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  (void)nOutBufferSize;  // the host's socket buffers stand in for both
  (void)nInBufferSize;

  PipeConfig wanted;
  wanted.openMode = access;
  wanted.pipeType = type;
  wanted.maxInstances = nMaxInstances;
  wanted.defaultTimeout = nDefaultTimeOut ? nDefaultTimeOut : kDefaultPipeTimeout;
  bool validSecurity;
  wanted.everyone = OpenToOtherUsers(lpSecurityAttributes, &validSecurity);
  if (!validSecurity) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return INVALID_HANDLE_VALUE;
  }
  wanted.ownerUid = host::CurrentUid();

  const std::string folder = PipeFolder(name);
  if (!host::MakeRuntimeDir(RuntimeDir() + "/pipes", true) || !host::MakeRuntimeDir(folder, wanted.everyone)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  EnsureSelfRegistered();
  FolderLock lock(folder);
  if (!lock.ok()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  PipeConfig config;
  std::vector<InstanceFiles> instances = LiveInstances(folder);
  if (!instances.empty() && ReadPipeConfig(folder, &config)) {
    if ((dwOpenMode & FILE_FLAG_FIRST_PIPE_INSTANCE) || config.maxInstances != nMaxInstances ||
        config.pipeType != type || config.openMode != access) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (instances.size() >= config.maxInstances) {
      SetLastError(ERROR_PIPE_BUSY);
      return INVALID_HANDLE_VALUE;
    }
  } else {
    config = wanted;
    if (!WritePipeConfig(folder, name, config)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }

  const std::string id = NewInstanceId();
  const int pid = host::CurrentPid();
  if (!host::WriteRuntimeFile(folder + "/" + id + ".inst",
                              std::to_string(pid) + " " + std::to_string(host::ProcessStartTime(pid)) + "\n")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  host::DirHandle dir(folder);
  int fd = dir.ok() ? host::ListenAt(dir, id + ".sock", config.everyone ? 0666 : 0600) : -1;
  if (fd < 0) {
    DWORD error = ErrorFromErrno(errno);
    host::RemoveFile(folder + "/" + id + ".inst");
    SetLastError(error == ERROR_ACCESS_DENIED ? error : ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return InsertHandle(PipeEnd::MakeServer(folder, id, fd, config, dwOpenMode, dwPipeMode));
}

BOOL WINAPI ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped) {
  auto pipe = LookupPipe(hNamedPipe);
  return pipe ? pipe->Connect(lpOverlapped) : FALSE;
}

BOOL WINAPI DisconnectNamedPipe(HANDLE hNamedPipe) {
  auto pipe = LookupPipe(hNamedPipe);
  return pipe ? pipe->Disconnect() : FALSE;
}

BOOL WINAPI SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD lpMaxCollectionCount,
                                    LPDWORD lpCollectDataTimeout) {
  auto pipe = LookupPipe(hNamedPipe);
  if (!pipe) return FALSE;
  // Collection counts and time-outs only concern pipes to other computers.
  (void)lpMaxCollectionCount;
  (void)lpCollectDataTimeout;
  if (!lpMode) return TRUE;
  return pipe->SetReadMode(*lpMode, true, *lpMode & PIPE_NOWAIT);
}

BOOL WINAPI WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut) {
  wstring name;
  if (!PipeNameOf(lpNamedPipeName, &name)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  const std::string folder = PipeFolder(name);
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::vector<InstanceFiles> instances = LiveInstances(folder);
    PipeConfig config;
    if (instances.empty() || !ReadPipeConfig(folder, &config)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    for (const InstanceFiles &i : instances)
      if (i.listening) return TRUE;
    DWORD limit = nTimeOut == NMPWAIT_USE_DEFAULT_WAIT ? config.defaultTimeout : nTimeOut;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (limit != NMPWAIT_WAIT_FOREVER && waited.count() >= limit) {
      SetLastError(ERROR_SEM_TIMEOUT);
      return FALSE;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

BOOL WINAPI GetNamedPipeClientProcessId(HANDLE Pipe, PULONG ClientProcessId) {
  auto pipe = LookupPipe(Pipe);
  if (!pipe) return FALSE;
  if (!ClientProcessId) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD pid, error;
  uint32_t uid;
  if (!pipe->ClientCredentials(&pid, &uid, &error)) {
    SetLastError(error);
    return FALSE;
  }
  *ClientProcessId = pid;
  return TRUE;
}
