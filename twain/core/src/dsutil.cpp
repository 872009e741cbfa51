// File names in folders, the work folder, the memory check, debug traces and the metric test.
#include <cstdarg>
#include <cstdio>

#include "dshelpers.h"
#include "shlobj.h"
#include "strsafe.h"

namespace {

// The highest "number after |prefix|" + 1 over the files "<folder>\<prefix>*.*", at least |start|.
int NextNumber(LPCWSTR folder, LPCWSTR prefix, int start) {
  WCHAR dir[MAX_PATH], pattern[MAX_PATH];
  lstrcpynW(dir, folder ? folder : TEXT(""), MAX_PATH - 2);
  int n = lstrlenW(dir);
  if (n > 0 && dir[n - 1] != '\\') lstrcatW(dir, TEXT("\\"));
  StringCchPrintfW(pattern, MAX_PATH, TEXT("%s%s*.*"), dir, prefix);
  int next = start;
  int prefixLen = lstrlenW(prefix);
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern, &found);
  if (h == INVALID_HANDLE_VALUE) return next;
  do {
    int number = 0;
    const WCHAR *p = found.cFileName + prefixLen;
    while (*p == ' ' || *p == '\t') ++p;
    for (; *p >= '0' && *p <= '9' && number < 100000000; ++p)
      number = number * 10 + (*p - '0');
    if (number + 1 > next) next = number + 1;
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return next;
}

}  // namespace

void GetTmpdataFolder(LPWSTR out, LPCWSTR folder, LPCWSTR name) {
  WCHAR work[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, work)) &&
      !GetTempPathW(MAX_PATH, work))
    work[0] = 0;
  int n = lstrlenW(work);
  if (n > 0 && work[n - 1] == '\\') work[n - 1] = 0;
  StringCchPrintfW(work, MAX_PATH, TEXT("%s\\Tmpdata\\"), CString(work).GetString());
  CreateDirectoryW(work, nullptr);
  if (folder && lstrlenW(folder) > 2) {
    WCHAR dir[MAX_PATH];
    lstrcpynW(dir, folder, MAX_PATH - 1);
    n = lstrlenW(dir);
    if (dir[n - 1] != '\\') lstrcatW(dir, TEXT("\\"));
    WCHAR inWork[MAX_PATH];
    StringCchPrintfW(inWork, MAX_PATH, TEXT("%s%s"), work, name);
    if (GetFileAttributesW(inWork) != INVALID_FILE_ATTRIBUTES) {
      lstrcpynW(out, inWork, MAX_PATH);
      return;
    }
    CreateDirectoryW(work, nullptr);
    StringCchPrintfW(out, MAX_PATH, TEXT("%s%s"), dir, name);
    return;
  }
  StringCchPrintfW(out, MAX_PATH, TEXT("%s%s"), work, name);
}

void MakeDatedFileName(LPCWSTR folder, LPWSTR out) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  WCHAR prefix[32];
  StringCchPrintfW(prefix, 32, TEXT("%04d-%02d-%02d_"), now.wYear, now.wMonth, now.wDay);
  StringCchPrintfW(out, MAX_PATH, TEXT("%s%03d"), prefix, NextNumber(folder, prefix, 1));
}

void MakeNumberedName(LPCWSTR folder, LPCWSTR base, LPWSTR out) {
  int n = NextNumber(folder, base, 0);
  if (n == 0)
    lstrcpynW(out, base, MAX_PATH);
  else
    StringCchPrintfW(out, MAX_PATH, TEXT("%s %d"), base, n);
}

int checkMem(int width, int height, int colourMode) {
  if (width <= 0 || height <= 0) return 0;
  long long row, extra;
  if (colourMode == 0) {
    row = ((width + 7LL) / 8 + 3) / 4 * 4;
    extra = 48;
  } else if (colourMode == 1) {
    row = (width + 3LL) / 4 * 4;
    extra = 1064;
  } else {
    row = (3LL * width + 3) / 4 * 4;
    extra = 40;
  }
  long long size = row > (0x7fffffffLL - extra) / height ? 0x80000000LL : row * height + extra;
  DebugPrintW(TEXT("dwDIBSize 1: %d"), static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size));
  HGLOBAL h = size > 0x7fffffff ? nullptr : GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
  if (!h) {
    DebugPrintW(TEXT("checkMem fasle"));
    return 0;
  }
  DebugPrintW(TEXT("hDIB value:%x"), static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)));
  DebugPrintW(TEXT("checkMem ok"));
  GlobalFree(h);
  return 1;
}

static void TraceW(LPCWSTR format, va_list args) {
  WCHAR text[256];
  StringCchVPrintfW(text, 256, format, args);  // cut, not failed, when longer
  OutputDebugStringW(text);
}

void DebugPrintW(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  TraceW(format, args);
  va_end(args);
}

void DebugPrintW2(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  TraceW(format, args);
  va_end(args);
}

void DebugPrintA(LPCSTR format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  _vsnprintf(text, sizeof(text) - 1, format, args);
  va_end(args);
  text[sizeof(text) - 1] = 0;
  OutputDebugStringA(text);
}

void ReportLastError(LPCWSTR text) {
  DWORD error = GetLastError();
  WCHAR message[256] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, message, 256, nullptr);
  DebugPrintW(TEXT("%s failed with error %d: %s"), text, static_cast<int>(error), message);
}

BOOL IsMetricLocale() {
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0);
  if (n <= 0) {
    DebugPrintW(TEXT("GetLocaleInfoW error"));
    return FALSE;
  }
  WCHAR *value = static_cast<WCHAR *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (n + 1) * sizeof(WCHAR)));
  if (!value) {
    DebugPrintW(TEXT("MEMALLOC error"));
    return FALSE;
  }
  BOOL metric = FALSE;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, value, n) <= 0) {
    DebugPrintW(TEXT("GetLocaleInfoW error"));
  } else {
    int country = 0;
    for (const WCHAR *p = value; *p >= '0' && *p <= '9' && country < 100000; ++p) country = country * 10 + (*p - '0');
    metric = !(country == 1 || country == 2 || (country >= 50 && country <= 59) || (country >= 500 && country <= 599));
  }
  HeapFree(GetProcessHeap(), 0, value);
  return metric;
}

int IsMetric() { return IsMetricLocale() ? 1 : 0; }
