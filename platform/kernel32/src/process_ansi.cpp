// The ANSI process calls: CreateProcessA, WinExec, GetCommandLineA, GetStartupInfoA.
#include <mutex>
#include <cstring>
#include <optional>

#include "handleapi.h"

#include "process_internal.h"
#include "winplat/text.h"

namespace winplat {
namespace {

std::optional<wstring> Wide(LPCSTR s) {
  if (!s) return std::nullopt;
  return FromAnsi(s);
}

LPCWSTR OrNull(const std::optional<wstring> &s) { return s ? s->c_str() : nullptr; }

std::once_flag g_commandLineOnce;
std::string *g_commandLineA;

}  // namespace
}  // namespace winplat

using namespace winplat;

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  if (!lpStartupInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto application = Wide(lpApplicationName), commandLine = Wide(lpCommandLine), directory = Wide(lpCurrentDirectory);
  auto desktop = Wide(lpStartupInfo->lpDesktop), title = Wide(lpStartupInfo->lpTitle);
  STARTUPINFOW si;
  static_assert(sizeof si == sizeof *lpStartupInfo);
  std::memcpy(&si, lpStartupInfo, sizeof si);
  si.lpReserved = nullptr;
  si.lpDesktop = desktop ? desktop->data() : nullptr;
  si.lpTitle = title ? title->data() : nullptr;
  return CreateProcessW(OrNull(application), commandLine ? commandLine->data() : nullptr, lpProcessAttributes,
                        lpThreadAttributes, bInheritHandles, dwCreationFlags, lpEnvironment, OrNull(directory), &si,
                        lpProcessInformation);
}

UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
  if (!lpCmdLine) return 0;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(uCmdShow);
  PROCESS_INFORMATION pi;
  std::string line = lpCmdLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
        return ERROR_FILE_NOT_FOUND;
      case ERROR_PATH_NOT_FOUND:
        return ERROR_PATH_NOT_FOUND;
      case ERROR_BAD_EXE_FORMAT:
        return ERROR_BAD_FORMAT;
      default:
        return 0;
    }
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 33;
}

LPSTR WINAPI GetCommandLineA(void) {
  std::call_once(g_commandLineOnce, [] { g_commandLineA = new std::string(ToAnsi(GetCommandLineW())); });
  return g_commandLineA->data();
}

void WINAPI GetStartupInfoA(LPSTARTUPINFOA info) {
  if (!info) return;
  static char desktop[] = "WinSta0\\Default";
  STARTUPINFOW wide;
  GetStartupInfoW(&wide);
  std::memcpy(info, &wide, sizeof *info);
  info->lpDesktop = desktop;
  info->lpTitle = nullptr;
}
