// CreateProcessW: finding the program as Windows does and starting it with its Windows start-up.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host_fs.h"
#include "host_process.h"
#include "process_internal.h"
#include "process_spawn_env.h"
#include "sysinfoapi.h"
#include "winplat/environment.h"
#include "winplat/path.h"
#include "winplat/process.h"
#include "winplat/root.h"

extern char **environ;

namespace winplat {
namespace {

constexpr size_t kMaxCommandLine = 32767;

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }
bool HasFolder(wstring_view name) { return name.find_first_of(u"\\/:") != wstring::npos; }

// ".exe" is added to a name without extension; a trailing dot means "no extension".
wstring WithDefaultExtension(wstring name) {
  size_t sep = name.find_last_of(u"\\/:");
  wstring_view last = sep == wstring::npos ? wstring_view(name) : wstring_view(name).substr(sep + 1);
  if (!last.empty() && last.back() == u'.') {
    name.pop_back();
    return name;
  }
  if (last.find(u'.') == wstring_view::npos) name += u".exe";
  return name;
}

wstring ParentFolder(const wstring &path) {
  size_t sep = path.find_last_of(u'\\');
  if (sep == wstring::npos) return wstring();
  return path.substr(0, sep == 2 ? 3 : sep);
}

// ERROR_SUCCESS when |path| names a program file; else the error CreateProcessW reports.
DWORD FindProgramFile(const wstring &path, MappedPath *out) {
  MappedPath mapped;
  DWORD error = MapWindowsPath(path.c_str(), &mapped);
  if (error != ERROR_SUCCESS) return error;
  if (host::IsDirectory(mapped.host)) return ERROR_ACCESS_DENIED;
  if (!host::Exists(mapped.host))
    return host::IsDirectory(mapped.host.substr(0, mapped.host.find_last_of('/'))) ? ERROR_FILE_NOT_FOUND
                                                                                    : ERROR_PATH_NOT_FOUND;
  *out = std::move(mapped);
  return ERROR_SUCCESS;
}

wstring WindowsVariable(LPCWSTR name) {
  WCHAR buffer[4096];
  DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  return n && n < 4096 ? wstring(buffer, n) : wstring();
}

// A bare name is searched in the caller's program folder, the current directory, System32,
// System, the Windows folder and the Windows PATH; a name with a folder is taken as it is.
DWORD SearchProgram(const wstring &name, MappedPath *out) {
  if (HasFolder(name)) return FindProgramFile(name, out);
  std::vector<wstring> folders;
  wstring selfImage;
  if (HostToWindowsPath(host::SelfExecutable(), &selfImage)) folders.push_back(ParentFolder(selfImage));
  folders.push_back(CurrentDirectory());
  wstring windows = WindowsVariable(u"SystemRoot");
  if (windows.empty()) windows = u"C:\\Windows";
  folders.push_back(windows + u"\\System32");
  folders.push_back(windows + u"\\System");
  folders.push_back(windows);
  wstring path = WindowsVariable(u"PATH");
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(u';', start);
    if (end == wstring::npos) end = path.size();
    wstring folder = path.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == u'"' && folder.back() == u'"') folder = folder.substr(1, folder.size() - 2);
    if (!folder.empty()) folders.push_back(folder);
    start = end + 1;
  }
  for (const wstring &folder : folders) {
    if (folder.empty()) continue;
    wstring candidate = folder.back() == u'\\' ? folder + name : folder + u"\\" + name;
    if (FindProgramFile(candidate, out) == ERROR_SUCCESS) return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

// The program named by the command line's first token. Quoted, it is the text up to the next
// quote. Unquoted, Windows tries each blank in turn as the token's end ("C:\Program Files\a b"
// tries "C:\Program", then "C:\Program Files\a", then the whole line).
DWORD ProgramFromCommandLine(const wstring &line, MappedPath *out) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i < line.size() && line[i] == u'"') {
    size_t close = line.find(u'"', i + 1);
    wstring token = line.substr(i + 1, close == wstring::npos ? wstring::npos : close - i - 1);
    if (token.empty()) return ERROR_FILE_NOT_FOUND;
    return SearchProgram(WithDefaultExtension(token), out);
  }
  DWORD firstError = ERROR_SUCCESS;
  for (size_t end = i; end <= line.size(); ++end) {
    if (end < line.size() && !IsBlank(line[end])) continue;
    if (end == i) break;
    DWORD error = SearchProgram(WithDefaultExtension(line.substr(i, end - i)), out);
    if (error == ERROR_SUCCESS) return error;
    if (firstError == ERROR_SUCCESS) firstError = error;
  }
  return firstError == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : firstError;
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case E2BIG:
      return ERROR_INVALID_PARAMETER;
    case ENOMEM:
    case EAGAIN:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

bool IsPlatformVariable(const char *entry) {
  auto starts = [entry](const char *prefix) { return std::strncmp(entry, prefix, std::strlen(prefix)) == 0; };
  return starts(kEnvPrefix) || starts("WINROOT=") || starts("WINSESSION=") || starts("WINUSER=") ||
         (starts(kEnvironmentHostVar) && entry[std::strlen(kEnvironmentHostVar)] == '=');
}

// WINSESSION of the caller's host environment when it is set (a test's way to start a process
// in another session), else the caller's own session.
DWORD ChildSessionId() {
  const char *text = std::getenv(kEnvSession);
  if (text && *text && std::strlen(text) < 10 && std::strspn(text, "0123456789") == std::strlen(text))
    return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
  return CurrentSessionId();
}

// WINUSER of the caller's host environment when it is set (a test's way to start a process as
// another user of the root), else the caller's own user.
std::string ChildUserName() {
  const char *text = std::getenv(kEnvUser);
  return text && *text ? std::string(text) : ToUtf8(CurrentUserName());
}

std::vector<std::string> ChildEnvironment(const wstring &commandLine, const wstring &directory, const wstring &image,
                                          DWORD session, const STARTUPINFOW *startup, const void *block,
                                          bool unicodeBlock) {
  std::vector<std::string> env;
  for (char **e = environ; e && *e; ++e)
    if (!IsPlatformVariable(*e)) env.emplace_back(*e);
  env.push_back(std::string(kEnvironmentHostVar) + "=" + EncodeEnvironmentBlock(block, unicodeBlock));
  env.push_back(std::string(kRootEnvVar) + "=" + MachineRootDir());
  env.push_back(std::string(kEnvSession) + "=" + std::to_string(session));
  env.push_back(std::string(kEnvUser) + "=" + ChildUserName());
  env.push_back(std::string(kEnvCommandLine) + "=" + ToUtf8(commandLine));
  env.push_back(std::string(kEnvDirectory) + "=" + ToUtf8(directory));
  env.push_back(std::string(kEnvImage) + "=" + ToUtf8(image));
  env.push_back(std::string(kEnvStartupInfo) + "=" + std::to_string(startup ? startup->dwFlags : 0) + " " +
                std::to_string(startup ? startup->wShowWindow : 0));
  return env;
}

}  // namespace

DWORD FindProgram(wstring_view name, wstring *fullPath) {
  MappedPath program;
  DWORD error = name.empty() ? ERROR_FILE_NOT_FOUND : SearchProgram(WithDefaultExtension(wstring(name)), &program);
  if (error == ERROR_SUCCESS && fullPath) *fullPath = program.full;
  return error;
}

}  // namespace winplat

using namespace winplat;

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                           LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  if (!lpProcessInformation || !lpStartupInfo || (!lpApplicationName && !lpCommandLine) ||
      (dwCreationFlags & (CREATE_NEW_CONSOLE | DETACHED_PROCESS)) == (CREATE_NEW_CONSOLE | DETACHED_PROCESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Suspended and debugged starts are not offered by this platform.
  if (dwCreationFlags & (CREATE_SUSPENDED | DEBUG_PROCESS | DEBUG_ONLY_THIS_PROCESS)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  wstring commandLine = lpCommandLine ? wstring(lpCommandLine) : wstring(lpApplicationName);
  if (commandLine.size() > kMaxCommandLine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  // The application name is taken as given (no search, no default extension).
  MappedPath program;
  DWORD error = lpApplicationName && *lpApplicationName ? FindProgramFile(lpApplicationName, &program)
                                                        : ProgramFromCommandLine(commandLine, &program);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }

  wstring directory = CurrentDirectory();
  MappedPath folder;
  if (lpCurrentDirectory) {
    if (MapWindowsPath(lpCurrentDirectory, &folder) != ERROR_SUCCESS || !host::IsDirectory(folder.host)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    directory = folder.full;
  } else if (MapWindowsPath(directory.c_str(), &folder) != ERROR_SUCCESS || !host::IsDirectory(folder.host)) {
    folder.host.clear();
  }

  host::SpawnRequest request;
  request.path = program.host;
  request.argv.push_back(program.host);
  std::vector<wstring> args = SplitCommandLine(commandLine);
  for (size_t k = 1; k < args.size(); ++k) request.argv.push_back(ToUtf8(args[k]));
  const DWORD session = ChildSessionId();
  request.env = ChildEnvironment(commandLine, directory, program.full, session, lpStartupInfo, lpEnvironment,
                                 dwCreationFlags & CREATE_UNICODE_ENVIRONMENT);
  request.pidVariable = kEnvPid;
  request.directory = folder.host;
  request.newProcessGroup = dwCreationFlags & (CREATE_NEW_PROCESS_GROUP | CREATE_NEW_CONSOLE | DETACHED_PROCESS);
  request.nullInput = dwCreationFlags & (CREATE_NEW_CONSOLE | DETACHED_PROCESS | CREATE_NO_WINDOW);
  (void)bInheritHandles;  // host descriptors are never inherited; Windows handles are per process

  EnsureSelfRegistered();
  host::SpawnResult started;
  if (!host::Spawn(request, &started)) {
    SetLastError(ErrorFromErrno(started.error));
    return FALSE;
  }
  ProcessEntry entry;
  entry.pid = static_cast<DWORD>(started.pid);
  entry.startTime = host::ProcessStartTime(started.pid);
  entry.image = program.full;
  entry.session = session;
  entry.uid = host::CurrentUid();
  WriteProcessEntry(entry);

  auto process = TrackProcess(entry.pid, entry.startTime, true, started.pidfd);
  lpProcessInformation->hProcess = InsertHandle(process, PROCESS_ALL_ACCESS);
  lpProcessInformation->hThread = InsertChildThreadHandle(process);
  lpProcessInformation->dwProcessId = entry.pid;
  lpProcessInformation->dwThreadId = entry.pid;
  return TRUE;
}
