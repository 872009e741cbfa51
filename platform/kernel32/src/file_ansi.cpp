// The ANSI ("A") forms of the file functions.
#include "file_private.h"

using namespace winplat::files;

namespace {

// A null ANSI path stays null so the wide call reports it.
class WidePath {
 public:
  explicit WidePath(LPCSTR s) : null_(!s), text_(s ? winplat::FromAnsi(s) : winplat::wstring()) {}
  LPCWSTR get() const { return null_ ? nullptr : text_.c_str(); }

 private:
  bool null_;
  winplat::wstring text_;
};

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  return CreateFileW(WidePath(lpFileName).get(), dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                     dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) { return DeleteFileW(WidePath(lpFileName).get()); }

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return CreateDirectoryW(WidePath(lpPathName).get(), lpSecurityAttributes);
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) { return GetFileAttributesW(WidePath(lpFileName).get()); }

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                              LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  return GetDiskFreeSpaceW(WidePath(lpRootPathName).get(), lpSectorsPerCluster, lpBytesPerSector,
                           lpNumberOfFreeClusters, lpTotalNumberOfClusters);
}

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  return GetDiskFreeSpaceExW(WidePath(lpDirectoryName).get(), lpFreeBytesAvailableToCaller, lpTotalNumberOfBytes,
                             lpTotalNumberOfFreeBytes);
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  WCHAR path[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, path);
  if (n == 0 || n > MAX_PATH) return 0;
  return CopyOutAnsi(path, lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpTempFileName) return Fail<UINT>(ERROR_INVALID_PARAMETER, 0);
  WCHAR name[MAX_PATH];
  UINT r = GetTempFileNameW(WidePath(lpPathName).get(), WidePath(lpPrefixString).get(), uUnique, name);
  if (r) CopyOutAnsi(name, lpTempFileName, MAX_PATH);
  return r;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  WCHAR path[MAX_PATH];
  GetWindowsDirectoryW(path, MAX_PATH);
  return CopyOutAnsi(path, lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  WCHAR path[MAX_PATH];
  GetSystemDirectoryW(path, MAX_PATH);
  return CopyOutAnsi(path, lpBuffer, uSize);
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  return CopyOutAnsi(winplat::CurrentDirectory(), lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) { return SetCurrentDirectoryW(WidePath(lpPathName).get()); }
