// Calls on open handles: ReadFile/WriteFile/FlushFileBuffers (any I/O object), file pointer,
// size, end of file, type and times of files.
#include <optional>

#include "file_private.h"
#include "winplat/handles.h"

using namespace winplat;
using namespace winplat::files;

namespace {

std::shared_ptr<IoObject> LookupIo(HANDLE handle) {
  auto io = std::dynamic_pointer_cast<IoObject>(LookupHandle(handle));
  if (!io) SetLastError(ERROR_INVALID_HANDLE);
  return io;
}

// Moves the file pointer; ERROR_SUCCESS and the new position, or the error to report.
DWORD MovePointer(FileObject &file, int64_t distance, DWORD method, int64_t limit, int64_t *position) {
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    if (int e = host::Seek(file.HostFd(), 0, 1, &base)) return ErrorFromErrno(e);
  } else if (method == FILE_END) {
    host::FileStat st;
    if (int e = host::FdStat(file.HostFd(), &st)) return ErrorFromErrno(e);
    base = static_cast<int64_t>(st.size);
  } else if (method != FILE_BEGIN) {
    return ERROR_INVALID_PARAMETER;
  }
  int64_t target;
  if (__builtin_add_overflow(base, distance, &target)) return ERROR_INVALID_PARAMETER;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  if (target > limit) return ERROR_INVALID_PARAMETER;
  if (int e = host::Seek(file.HostFd(), target, 0, nullptr)) return ErrorFromErrno(e);
  *position = target;
  return ERROR_SUCCESS;
}

std::optional<int64_t> TimeToSet(const FILETIME *ft) {
  if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
      (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF))
    return std::nullopt;
  return FromFileTime(*ft);
}

}  // namespace

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto io = LookupIo(hFile);
  if (!io) return FALSE;
  return io->Read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto io = LookupIo(hFile);
  if (!io) return FALSE;
  return io->Write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto io = LookupIo(hFile);
  return io ? io->Flush() : FALSE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto file = LookupFile(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  int64_t distance = lpDistanceToMoveHigh
                         ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                                static_cast<uint32_t>(lDistanceToMove))
                         : static_cast<int64_t>(lDistanceToMove);
  // Without the high word the new position must fit in 32 bits.
  int64_t limit = lpDistanceToMoveHigh ? INT64_MAX : static_cast<int64_t>(0xFFFFFFFF);
  int64_t position = 0;
  if (DWORD e = MovePointer(*file, distance, dwMoveMethod, limit, &position))
    return Fail<DWORD>(e, INVALID_SET_FILE_POINTER);
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
  DWORD low = static_cast<DWORD>(position);
  if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return low;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  int64_t position = 0;
  if (DWORD e = MovePointer(*file, liDistanceToMove.QuadPart, dwMoveMethod, INT64_MAX, &position)) return Fail(e);
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (file->directory() || !(file->access() & FILE_WRITE_DATA)) return Fail(ERROR_ACCESS_DENIED);
  int64_t position = 0;
  if (int e = host::Seek(file->HostFd(), 0, 1, &position)) return Fail(ErrorFromErrno(e));
  if (int e = host::Truncate(file->HostFd(), static_cast<uint64_t>(position))) return Fail(ErrorFromErrno(e));
  return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!lpFileSize) return Fail(ERROR_NOACCESS);
  host::FileStat st;
  if (int e = host::FdStat(file->HostFd(), &st)) return Fail(ErrorFromErrno(e));
  lpFileSize->QuadPart = st.isDirectory ? 0 : static_cast<LONGLONG>(st.size);
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
  DWORD low = static_cast<DWORD>(size.QuadPart);
  if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return low;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
  auto object = LookupHandle(hFile);
  if (std::dynamic_pointer_cast<FileObject>(object)) return FILE_TYPE_DISK;
  if (std::dynamic_pointer_cast<IoObject>(object))
    return object->kind() == ObjectKind::Pipe ? FILE_TYPE_PIPE : FILE_TYPE_CHAR;
  SetLastError(ERROR_INVALID_HANDLE);
  return FILE_TYPE_UNKNOWN;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->access() & FILE_READ_ATTRIBUTES)) return Fail(ERROR_ACCESS_DENIED);
  host::FileStat st;
  if (int e = host::FdStat(file->HostFd(), &st)) return Fail(ErrorFromErrno(e));
  if (lpCreationTime) *lpCreationTime = CreationTime(st);
  if (lpLastAccessTime) *lpLastAccessTime = ToFileTime(st.accessNs);
  if (lpLastWriteTime) *lpLastWriteTime = ToFileTime(st.writeNs);
  return TRUE;
}

// The host keeps no settable creation time: a creation time passed here is accepted and dropped.
BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME *lpCreationTime, const FILETIME *lpLastAccessTime,
                        const FILETIME *lpLastWriteTime) {
  auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->access() & FILE_WRITE_ATTRIBUTES)) return Fail(ERROR_ACCESS_DENIED);
  std::optional<int64_t> access = TimeToSet(lpLastAccessTime), write = TimeToSet(lpLastWriteTime);
  if (!access && !write) return TRUE;
  if (int e = host::SetTimes(file->HostFd(), access, write)) return Fail(ErrorFromErrno(e));
  return TRUE;
}
