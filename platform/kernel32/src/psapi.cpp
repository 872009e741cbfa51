// Process enumeration (psapi): the running programs of the machine root and their image names.
#include <algorithm>
#include <vector>

#include "host_process.h"
#include "process_internal.h"
#include "libloaderapi.h"
#include "psapi.h"

namespace winplat {
namespace {

// Another process's main module, as EnumProcessModules lists it.
const HMODULE kMainModuleOfOtherProcess = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x140000000ull));

// The image path of the process behind |handle|, which must carry both query and read rights.
bool ProcessImage(HANDLE handle, HMODULE module, wstring *image) {
  std::shared_ptr<ProcessObject> process;
  if (!ResolveProcessHandle(handle, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, true, &process)) return false;
  if (process->pid == static_cast<DWORD>(host::CurrentPid())) {
    if (!module || module == GetModuleHandleW(nullptr)) {
      *image = SelfEntry().image;
      return true;
    }
    std::vector<WCHAR> path(32768);
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    *image = wstring(path.data(), n);
    return true;
  }
  if (module && module != kMainModuleOfOtherProcess) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  ProcessEntry entry;
  if (!ReadRunningProcessEntry(process->pid, &entry) || entry.startTime != process->startTime) {
    SetLastError(ERROR_PARTIAL_COPY);
    return false;
  }
  *image = entry.image;
  return true;
}

DWORD CopyName(wstring_view name, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD n = static_cast<DWORD>(std::min<size_t>(name.size(), size - 1));
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

}  // namespace
}  // namespace winplat

using namespace winplat;

BOOL WINAPI EnumProcesses(DWORD *lpidProcess, DWORD cb, LPDWORD lpcbNeeded) {
  if (!lpcbNeeded || (!lpidProcess && cb)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<ProcessEntry> entries = RunningProcessEntries();
  std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.pid < b.pid; });
  DWORD room = cb / sizeof(DWORD), n = 0;
  for (const ProcessEntry &e : entries) {
    if (n == room) break;
    lpidProcess[n++] = e.pid;
  }
  *lpcbNeeded = n * sizeof(DWORD);
  return TRUE;
}

BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE *lphModule, DWORD cb, LPDWORD lpcbNeeded) {
  wstring image;
  if (!ProcessImage(hProcess, nullptr, &image)) return FALSE;
  if (!lpcbNeeded || (!lphModule && cb)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the program itself is listed, which is all a caller asking for the name needs.
  std::shared_ptr<ProcessObject> process;
  ResolveProcessHandle(hProcess, 0, false, &process);
  const bool self = process && process->pid == static_cast<DWORD>(host::CurrentPid());
  if (cb >= sizeof(HMODULE)) lphModule[0] = self ? GetModuleHandleW(nullptr) : kMainModuleOfOtherProcess;
  *lpcbNeeded = sizeof(HMODULE);
  return TRUE;
}

DWORD WINAPI GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize) {
  wstring image;
  if (!ProcessImage(hProcess, hModule, &image)) return 0;
  size_t sep = image.find_last_of(u"\\/");
  return CopyName(sep == wstring::npos ? wstring_view(image) : wstring_view(image).substr(sep + 1), lpBaseName, nSize);
}

DWORD WINAPI GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  wstring image;
  if (!ProcessImage(hProcess, hModule, &image)) return 0;
  return CopyName(image, lpFilename, nSize);
}
