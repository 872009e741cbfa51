// The system's folders, the temporary folder and file names, the current directory and full
// path names.
#include <vector>

#include "file_private.h"
#include "handleapi.h"
#include "sysinfoapi.h"
#include "winplat/bitness.h"

using namespace winplat;
using namespace winplat::files;

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }
bool IsDriveSpec(wstring_view p) {
  return p.size() >= 2 && p[1] == u':' && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'));
}

wstring HexUpper(UINT n) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  wstring s;
  do {
    s.insert(s.begin(), kHex[n & 15]);
    n >>= 4;
  } while (n);
  return s;
}

// Joins |rest| onto |root| ("C:\" or "\\server\share\"), resolving "." and ".." without leaving
// the root, dropping empty components and the trailing dots and spaces of each component.
wstring Normalise(const wstring &root, wstring_view rest, bool keepTrailingSeparator) {
  std::vector<wstring> parts;
  wstring cur;
  auto flush = [&] {
    if (cur == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (cur != u"." && !cur.empty()) {
      while (!cur.empty() && (cur.back() == u'.' || cur.back() == u' ')) cur.pop_back();
      if (!cur.empty()) parts.push_back(cur);
    }
    cur.clear();
  };
  for (WCHAR c : rest) {
    if (IsSeparator(c))
      flush();
    else
      cur += c;
  }
  flush();
  wstring out = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u'\\';
    out += parts[i];
  }
  if (keepTrailingSeparator && !parts.empty()) out += u'\\';
  return out;
}

wstring FullPathOf(wstring_view p) {
  if (p.size() >= 4 && p.substr(0, 4) == u"\\\\?\\") return wstring(p);
  const bool trailing = !p.empty() && IsSeparator(p.back());
  const wstring cwd = CurrentDirectory();
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    // "\\server\share\rest": the share is the root.
    size_t serverEnd = p.find_first_of(u"\\/", 2);
    size_t shareEnd = serverEnd == wstring_view::npos ? serverEnd : p.find_first_of(u"\\/", serverEnd + 1);
    wstring root = u"\\\\" + wstring(p.substr(2, serverEnd - 2));
    if (serverEnd != wstring_view::npos) root += u"\\" + wstring(p.substr(serverEnd + 1, shareEnd - serverEnd - 1));
    root += u'\\';
    return Normalise(root, shareEnd == wstring_view::npos ? wstring_view() : p.substr(shareEnd + 1), trailing);
  }
  if (IsDriveSpec(p)) {
    wstring root = wstring(p.substr(0, 2)) + u"\\";
    if (p.size() >= 3 && IsSeparator(p[2])) return Normalise(root, p.substr(3), trailing);
    wstring base = UpcaseChar(cwd[0]) == UpcaseChar(p[0]) ? cwd.substr(3) + u"\\" : wstring();
    return Normalise(root, base + wstring(p.substr(2)), trailing);
  }
  if (!p.empty() && IsSeparator(p[0])) return Normalise(cwd.substr(0, 3), p.substr(1), trailing);
  return Normalise(cwd.substr(0, 3), cwd.substr(3) + u"\\" + wstring(p), trailing);
}

}  // namespace

// The first of %TMP%, %TEMP%, %USERPROFILE% and the Windows folder, made full, with a backslash.
DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  wstring folder = u"C:\\Windows";
  for (LPCWSTR name : {u"TMP", u"TEMP", u"USERPROFILE"}) {
    WCHAR value[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      folder.assign(value, n);
      break;
    }
  }
  folder = FullPathOf(folder);
  if (folder.back() != u'\\') folder += u'\\';
  return CopyOut(folder, lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) return Fail<UINT>(ERROR_INVALID_PARAMETER, 0);
  wstring base(lpPathName);
  if (!base.empty() && !IsSeparator(base.back())) base += u'\\';
  wstring prefix = lpPrefixString ? wstring(lpPrefixString).substr(0, 3) : wstring();
  // Room for the longest name: four hex digits, ".tmp" and the NUL.
  if (base.size() + prefix.size() + 9 > MAX_PATH) return Fail<UINT>(ERROR_BUFFER_OVERFLOW, 0);
  auto nameFor = [&](UINT n) { return base + prefix + HexUpper(n) + u".tmp"; };
  uUnique &= 0xFFFF;
  if (uUnique) {
    CopyOut(nameFor(uUnique), lpTempFileName, MAX_PATH);
    return uUnique;
  }
  ResolvedPath dir;
  if (Resolve(base.c_str(), &dir) != ERROR_SUCCESS || !dir.exists || !dir.st.isDirectory)
    return Fail<UINT>(ERROR_DIRECTORY, 0);
  UINT start = host::UniqueSeed() % 0xFFFF + 1;
  UINT n = start;
  do {
    wstring candidate = nameFor(n);
    HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      CopyOut(candidate, lpTempFileName, MAX_PATH);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) return Fail<UINT>(e, 0);
    n = n == 0xFFFF ? 1 : n + 1;
  } while (n != start);
  return Fail<UINT>(ERROR_FILE_EXISTS, 0);
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) { return CopyOut(u"C:\\Windows", lpBuffer, uSize); }

UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return CopyOut(u"C:\\Windows", lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return CopyOut(u"C:\\Windows\\system32", lpBuffer, uSize);
}

UINT WINAPI GetSystemWow64DirectoryW(LPWSTR lpBuffer, UINT uSize) {
  if (!MachineIs64Bit()) return Fail<UINT>(ERROR_CALL_NOT_IMPLEMENTED, 0);
  return CopyOut(u"C:\\Windows\\SysWOW64", lpBuffer, uSize);
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  return CopyOut(CurrentDirectory(), lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  ResolvedPath path;
  if (DWORD e = ResolveExisting(lpPathName, &path)) return Fail(e == ERROR_INVALID_NAME && path.exists ? ERROR_DIRECTORY : e);
  if (!path.st.isDirectory) return Fail(ERROR_DIRECTORY);
  SetCurrentDirectoryPath(path.full);
  return TRUE;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR *lpFilePart) {
  if (!lpFileName || !*lpFileName) return Fail<DWORD>(ERROR_INVALID_NAME, 0);
  wstring full = FullPathOf(wstring_view(lpFileName, WideLength(lpFileName)));
  DWORD r = CopyOut(full, lpBuffer, nBufferLength);
  if (lpFilePart && lpBuffer && r < nBufferLength) {
    size_t sep = full.find_last_of(u'\\');
    *lpFilePart = sep == wstring::npos || sep + 1 == full.size() ? nullptr : lpBuffer + sep + 1;
  }
  return r;
}
