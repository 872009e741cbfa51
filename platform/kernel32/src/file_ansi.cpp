// The ANSI ("A") forms of the file functions, over Windows-1252.
#include "file_private.h"

namespace winplat::files {
namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the C1 control of the same value.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

wstring AnsiToWide(const char *s) {
  wstring out;
  if (!s) return out;
  for (; *s; ++s) {
    auto b = static_cast<unsigned char>(*s);
    out += b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

std::string WideToAnsi(wstring_view s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i)
      if (kHigh1252[i] == c) mapped = static_cast<char>(0x80 + i);
    out += mapped;
  }
  return out;
}

}  // namespace winplat::files

using namespace winplat::files;

namespace {

// A null ANSI path stays null so the wide call reports it.
class WidePath {
 public:
  explicit WidePath(LPCSTR s) : null_(!s), text_(AnsiToWide(s)) {}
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
