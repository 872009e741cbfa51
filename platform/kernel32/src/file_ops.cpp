// Whole-file and folder operations: DeleteFileW, CopyFileW, MoveFile(Ex)W, Create/RemoveDirectoryW.
#include <cerrno>

#include "file_private.h"
#include "handleapi.h"
#include "winplat/root.h"

using namespace winplat;
using namespace winplat::files;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The machine has no reboot: a delayed move is written to <root>/pending-file-renames as
// "source<TAB>destination" (destination empty: delete) and reported done.
BOOL RecordPendingMove(LPCWSTR source, LPCWSTR destination) {
  MappedPath from, to;
  if (DWORD e = MapWindowsPath(source, &from)) return Fail(e);
  if (destination && *destination)
    if (DWORD e = MapWindowsPath(destination, &to)) return Fail(e);
  std::string line = ToUtf8(from.full) + "\t" + ToUtf8(to.full) + "\n";
  if (int e = host::AppendToFile(MachineRootDir() + "/pending-file-renames", line)) return Fail(ErrorFromErrno(e));
  return TRUE;
}

BOOL CopyThenDelete(LPCWSTR source, LPCWSTR destination) {
  if (!CopyFileW(source, destination, FALSE)) return FALSE;
  return DeleteFileW(source);
}

}  // namespace

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  ResolvedPath path;
  if (DWORD e = ResolveExisting(lpFileName, &path)) return Fail(e);
  if (path.st.isDirectory) return Fail(ERROR_ACCESS_DENIED);
  if (AttributesOf(path.host, path.st) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  // Other handles (and file mappings) opened without FILE_SHARE_DELETE keep the file, also
  // those of the root's other processes.
  if (DWORD e = ProbeShare(path.st, DELETE, kShareAll)) return Fail(e);
  if (HeldAgainstDeleteElsewhere(path.st)) return Fail(ERROR_SHARING_VIOLATION);
  if (int e = host::Unlink(path.host)) return Fail(ErrorFromErrno(e));
  ForgetAttributes(path.st);
  return TRUE;
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  HANDLE in = CreateFileW(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  auto source = LookupFile(in);
  host::FileStat st;
  if (int e = host::FdStat(source->HostFd(), &st)) {
    CloseHandle(in);
    return Fail(ErrorFromErrno(e));
  }
  // The copy takes the source's attributes (read-only included) and its last write time.
  DWORD attributes = (AttributesOf(source->host(), st) & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  HANDLE out = CreateFileW(lpNewFileName, GENERIC_WRITE, 0, nullptr, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                           attributes, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    CloseHandle(in);
    return Fail(e);
  }
  auto target = LookupFile(out);
  int e = host::CopyContents(source->HostFd(), target->HostFd());
  if (!e) e = host::SetTimes(target->HostFd(), std::nullopt, st.writeNs);
  std::string targetHost = target->host();
  target.reset();
  source.reset();
  CloseHandle(out);
  CloseHandle(in);
  if (e) {
    host::FileStat partial;
    if (host::Stat(targetHost, &partial) == 0) ForgetAttributes(partial);
    host::Unlink(targetHost);
    return Fail(ErrorFromErrno(e));
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if (!lpExistingFileName) return Fail(ERROR_INVALID_PARAMETER);
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return RecordPendingMove(lpExistingFileName, lpNewFileName);
  if (!lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  ResolvedPath from, to;
  if (DWORD e = ResolveExisting(lpExistingFileName, &from)) return Fail(e);
  if (DWORD e = Resolve(lpNewFileName, &to)) return Fail(e);
  if (IsDriveRoot(from.full) || IsDriveRoot(to.full)) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD e = ProbeShare(from.st, DELETE, kShareAll)) return Fail(e);
  const bool sameFile = to.exists && to.st.device == from.st.device && to.st.inode == from.st.inode;
  const bool replacing = to.exists && !sameFile;
  if (replacing) {
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    if (to.st.isDirectory || from.st.isDirectory) return Fail(ERROR_ACCESS_DENIED);
    if (AttributesOf(to.host, to.st) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    if (DWORD e = ProbeShare(to.st, DELETE, kShareAll)) return Fail(e);
  }
  // The new name is spelled as the caller wrote it (a move may only change case).
  const std::string spelled = HostPathAsSpelled(to);
  int e = host::Rename(from.host, replacing ? to.host : spelled);
  if (e == EXDEV) {
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || from.st.isDirectory) return Fail(ERROR_NOT_SAME_DEVICE);
    return CopyThenDelete(lpExistingFileName, lpNewFileName);
  }
  if (e) return Fail(ErrorFromErrno(e));
  if (replacing) {
    ForgetAttributes(to.st);
    if (to.host != spelled) host::Rename(to.host, spelled);
  }
  return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  ResolvedPath path;
  DWORD e = Resolve(lpPathName, &path);
  if (e == ERROR_INVALID_NAME && path.exists) return Fail(ERROR_ALREADY_EXISTS);
  if (e) return Fail(e);
  if (path.exists) return Fail(ERROR_ALREADY_EXISTS);
  if (int err = host::MakeDir(path.host)) return Fail(ErrorFromErrno(err));
  return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  ResolvedPath path;
  if (DWORD e = ResolveExisting(lpPathName, &path)) return Fail(e);
  if (!path.st.isDirectory) return Fail(ERROR_DIRECTORY);
  if (IsDriveRoot(path.full)) return Fail(ERROR_ACCESS_DENIED);
  if (AttributesOf(path.host, path.st) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  // The process keeps its current directory open.
  if (EqualNoCase(path.full, CurrentDirectory())) return Fail(ERROR_SHARING_VIOLATION);
  if (DWORD e = ProbeShare(path.st, DELETE, kShareAll)) return Fail(e);
  if (int e = host::RemoveDir(path.host)) return Fail(ErrorFromErrno(e));
  ForgetAttributes(path.st);
  return TRUE;
}
