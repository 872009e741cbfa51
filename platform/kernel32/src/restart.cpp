// RegisterApplicationRestart and GetApplicationRestartSettings: a process's restart command,
// recorded in the machine root so that other processes (the system's restart manager, tests) can
// read it while the process runs.
#include <cstdlib>
#include <mutex>
#include <string>

#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winplat/host_files.h"
#include "winplat/root.h"
#include "winplat/text.h"

namespace {

constexpr DWORD kKnownFlags = RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_PATCH | RESTART_NO_REBOOT;

std::string RecordPath(DWORD pid) { return winplat::RuntimeDir() + "/restart/" + std::to_string(pid); }

std::mutex &RecordLock() {
  static auto *lock = new std::mutex;
  return *lock;
}
std::string g_recorded;  // the record this process wrote, removed when it ends

void RemoveRecord() {
  std::lock_guard<std::mutex> hold(RecordLock());
  if (!g_recorded.empty()) std::remove(g_recorded.c_str());
  g_recorded.clear();
}

}  // namespace

HRESULT WINAPI RegisterApplicationRestart(PCWSTR pwzCommandline, DWORD dwFlags) {
  size_t length = pwzCommandline ? winplat::WideLength(pwzCommandline) : 0;
  if ((dwFlags & ~kKnownFlags) || length >= RESTART_MAX_CMD_LINE) return E_INVALIDARG;
  const std::string path = RecordPath(GetCurrentProcessId());
  // Flags, a line end, the command line as UTF-8.
  std::string record = std::to_string(dwFlags) + "\n" + winplat::ToUtf8(winplat::wstring_view(pwzCommandline ? pwzCommandline : u"", length));
  if (!winplat::host::MakeDirs(winplat::RuntimeDir() + "/restart") || !winplat::host::WriteFileAtomic(path, record))
    return E_FAIL;
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(RemoveRecord); });
  std::lock_guard<std::mutex> hold(RecordLock());
  g_recorded = path;
  return S_OK;
}

HRESULT WINAPI UnregisterApplicationRestart(void) {
  RemoveRecord();
  return S_OK;
}

HRESULT WINAPI GetApplicationRestartSettings(HANDLE hProcess, PWSTR pwzCommandline, PDWORD pcchSize, PDWORD pdwFlags) {
  if (!pcchSize) return E_INVALIDARG;
  DWORD pid = GetProcessId(hProcess);
  if (!pid) return E_INVALIDARG;
  std::string record;
  if (!winplat::host::ReadWholeFile(RecordPath(pid), &record)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  size_t newline = record.find('\n');
  if (newline == std::string::npos) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  winplat::wstring line = winplat::FromUtf8(std::string_view(record).substr(newline + 1));
  DWORD needed = static_cast<DWORD>(line.size() + 1);
  if (!pwzCommandline || *pcchSize < needed) {
    *pcchSize = needed;
    return pwzCommandline ? HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) : S_OK;
  }
  std::copy(line.begin(), line.end(), pwzCommandline);
  pwzCommandline[line.size()] = 0;
  *pcchSize = needed;
  if (pdwFlags) *pdwFlags = static_cast<DWORD>(std::strtoul(record.c_str(), nullptr, 10));
  return S_OK;
}
