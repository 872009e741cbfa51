// The calling process's start: its Windows command line, start-up information and session.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host_process.h"
#include "process_internal.h"
#include "process_spawn_env.h"
#include "winplat/path.h"
#include "winplat/process.h"
#include "winplat/root.h"

namespace winplat {
namespace {

// Both are set before main() and never destroyed (they are read from static destructors).
StartupBlock *g_startup;
long g_startSession = -1;  // from WINSESSION; -1: the root's SessionId
std::string *g_startUser;  // from WINUSER; empty: the root's UserName

std::string EnvOr(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "";
}

// Runs when kernel32 is loaded: takes over what the parent's CreateProcessW passed.
__attribute__((constructor)) void ReadStartupEnvironment() {
  g_startup = new StartupBlock();
  std::string session = EnvOr(kEnvSession);
  if (!session.empty() && session.find_first_not_of("0123456789") == std::string::npos && session.size() < 10)
    g_startSession = std::strtol(session.c_str(), nullptr, 10);
  g_startUser = new std::string(EnvOr(kEnvUser));

  // The block is ours only when it names this very process (not one it started by other means).
  std::string pid = EnvOr(kEnvPid);
  if (pid.empty() || std::strtol(pid.c_str(), nullptr, 10) != host::CurrentPid()) return;
  g_startup->fromParent = true;
  g_startup->commandLine = FromUtf8(EnvOr(kEnvCommandLine));
  g_startup->currentDirectory = FromUtf8(EnvOr(kEnvDirectory));
  g_startup->image = FromUtf8(EnvOr(kEnvImage));
  std::string info = EnvOr(kEnvStartupInfo);
  char *end = nullptr;
  g_startup->flags = static_cast<DWORD>(std::strtoul(info.c_str(), &end, 10));
  if (end && *end == ' ') g_startup->showWindow = static_cast<WORD>(std::strtoul(end + 1, nullptr, 10));
  // path.cpp's current directory is constant-initialised, so it may be set this early.
  if (!g_startup->currentDirectory.empty()) SetCurrentDirectoryPath(g_startup->currentDirectory);
  std::string root = EnvOr(kRootEnvVar);
  if (char *real = realpath(root.c_str(), nullptr)) {
    AdoptEntryFromParent(real);
    std::free(real);
  }
}

DWORD ParseSession(const std::string &text, DWORD fallback) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return fallback;
  return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
}

std::once_flag g_commandLineOnce;
wstring *g_commandLineW;

void BuildCommandLine() {
  g_commandLineW = new wstring();
  if (g_startup && g_startup->fromParent) {
    *g_commandLineW = g_startup->commandLine;
    return;
  }
  // Started from the host: the program's Windows path (when it lies in the root) and argv.
  std::vector<std::string> argv = host::SelfArguments();
  std::vector<wstring> args;
  for (const std::string &a : argv) args.push_back(FromUtf8(a));
  if (args.empty()) args.push_back(wstring());
  wstring image;
  if (HostToWindowsPath(host::SelfExecutable(), &image)) args[0] = image;
  *g_commandLineW = JoinCommandLine(args);
}

}  // namespace

const StartupBlock &Startup() {
  static const StartupBlock empty;
  return g_startup ? *g_startup : empty;
}

DWORD CurrentSessionId() {
  if (g_startSession >= 0) return static_cast<DWORD>(g_startSession);
  return ParseSession(RootSetting("SessionId"), 1);
}

wstring CurrentUserName() {
  std::string name = g_startUser && !g_startUser->empty() ? *g_startUser : RootSetting("UserName");
  wstring out;
  for (WCHAR c : FromUtf8(name))
    if (c >= 0x20 && c != '/' && c != '\\' && c != ':') out += c;
  if (out.size() > 256) out.resize(256);
  return out.empty() ? wstring(u"User") : out;
}

}  // namespace winplat

using namespace winplat;

LPWSTR WINAPI GetCommandLineW(void) {
  std::call_once(g_commandLineOnce, BuildCommandLine);
  return g_commandLineW->data();
}

void WINAPI GetStartupInfoW(LPSTARTUPINFOW info) {
  if (!info) return;
  static WCHAR desktop[] = u"WinSta0\\Default";
  std::memset(info, 0, sizeof *info);
  info->cb = sizeof *info;
  info->lpDesktop = desktop;
  const StartupBlock &startup = Startup();
  info->dwFlags = startup.flags;
  info->wShowWindow = startup.showWindow;
}

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(host::CurrentPid()); }

DWORD WINAPI WTSGetActiveConsoleSessionId(void) {
  DWORD session = CurrentSessionId();
  return ParseSession(RootSetting("ConsoleSessionId"), ParseSession(RootSetting("SessionId"), session));
}

BOOL WINAPI ProcessIdToSessionId(DWORD dwProcessId, DWORD *pSessionId) {
  if (!pSessionId) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwProcessId == GetCurrentProcessId()) {
    *pSessionId = CurrentSessionId();
    return TRUE;
  }
  ProcessEntry entry;
  if (dwProcessId == 0 || !ReadRunningProcessEntry(dwProcessId, &entry)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pSessionId = entry.session;
  return TRUE;
}
