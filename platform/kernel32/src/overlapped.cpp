// Overlapped I/O: completion records in OVERLAPPED, GetOverlappedResult and cancellation.
#include "ioapiset.h"
#include "synchapi.h"
#include "pipe_internal.h"
#include "winplat/handles.h"

namespace winplat {
namespace {

constexpr DWORD kStatusSuccess = 0x00000000;
constexpr DWORD kStatusBufferOverflow = 0x80000005;
constexpr DWORD kStatusAccessDenied = 0xC0000022;
constexpr DWORD kStatusPipeDisconnected = 0xC00000B0;
constexpr DWORD kStatusPipeClosing = 0xC00000B1;
constexpr DWORD kStatusPipeListening = 0xC00000B3;
constexpr DWORD kStatusCancelled = 0xC0000120;
constexpr DWORD kStatusPipeBroken = 0xC000014B;
// Other Win32 errors travel as customer-defined codes.
constexpr DWORD kStatusWin32Base = 0xE0070000;

const struct {
  DWORD error;
  DWORD status;
} kStatusTable[] = {
    {ERROR_SUCCESS, kStatusSuccess},
    {ERROR_MORE_DATA, kStatusBufferOverflow},
    {ERROR_ACCESS_DENIED, kStatusAccessDenied},
    {ERROR_PIPE_NOT_CONNECTED, kStatusPipeDisconnected},
    {ERROR_NO_DATA, kStatusPipeClosing},
    {ERROR_PIPE_LISTENING, kStatusPipeListening},
    {ERROR_OPERATION_ABORTED, kStatusCancelled},
    {ERROR_BROKEN_PIPE, kStatusPipeBroken},
};

HANDLE EventOf(const OVERLAPPED *overlapped) {
  // The low bit of hEvent only keeps completion ports away.
  return reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(overlapped->hEvent) & ~static_cast<uintptr_t>(1));
}

void SetCompletionEvent(HANDLE event, bool signalled) {
  // The caller's last error is not the event's business.
  DWORD error = GetLastError();
  if (signalled)
    SetEvent(event);
  else
    ResetEvent(event);
  SetLastError(error);
}

}  // namespace

DWORD StatusFromError(DWORD error) {
  for (const auto &row : kStatusTable)
    if (row.error == error) return row.status;
  return kStatusWin32Base | (error & 0xFFFF);
}

DWORD ErrorFromStatus(DWORD status) {
  for (const auto &row : kStatusTable)
    if (row.status == status) return row.error;
  if ((status & 0xFFFF0000) == kStatusWin32Base) return status & 0xFFFF;
  return ERROR_GEN_FAILURE;
}

void BeginOverlapped(OVERLAPPED *overlapped) {
  HANDLE event = EventOf(overlapped);
  if (event) SetCompletionEvent(event, false);
  std::lock_guard<std::mutex> lock(WaitLock());
  overlapped->Internal = STATUS_PENDING;
  overlapped->InternalHigh = 0;
}

void CompleteOverlapped(OVERLAPPED *overlapped, DWORD error, DWORD bytes) {
  HANDLE event = EventOf(overlapped);
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    overlapped->InternalHigh = bytes;
    overlapped->Internal = StatusFromError(error);
  }
  WaitChanged();
  if (event) SetCompletionEvent(event, true);
}

}  // namespace winplat

using namespace winplat;

BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                                BOOL bWait) {
  if (!lpOverlapped || !lpNumberOfBytesTransferred) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD status, bytes;
  {
    std::unique_lock<std::mutex> lock(WaitLock());
    if (lpOverlapped->Internal == STATUS_PENDING) {
      if (!bWait) {
        SetLastError(ERROR_IO_INCOMPLETE);
        return FALSE;
      }
      WaitCondition().wait(lock, [&] { return lpOverlapped->Internal != STATUS_PENDING; });
    }
    status = static_cast<DWORD>(lpOverlapped->Internal);
    bytes = static_cast<DWORD>(lpOverlapped->InternalHigh);
  }
  *lpNumberOfBytesTransferred = bytes;
  DWORD error = ErrorFromStatus(status);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

namespace {

BOOL CancelPending(HANDLE hFile, OVERLAPPED *which, bool reportNone) {
  auto object = LookupHandle(hFile);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only pipes have operations that can be pending; other I/O completes in its call.
  auto pipe = std::dynamic_pointer_cast<PipeEnd>(object);
  bool cancelled = pipe && pipe->Cancel(which);
  if (!cancelled && reportNone) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI CancelIo(HANDLE hFile) { return CancelPending(hFile, nullptr, false); }

BOOL WINAPI CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped) { return CancelPending(hFile, lpOverlapped, true); }
