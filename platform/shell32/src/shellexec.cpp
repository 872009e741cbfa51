// ShellExecuteW and ShellExecuteExW: programs, documents, folders and URLs.
#include <mutex>

#include "errhandlingapi.h"
#include "fileapi.h"
#include "handleapi.h"
#include "processthreadsapi.h"
#include "shellexec_private.h"
#include "winplat/process.h"
#include "winplat/root.h"
#include "winplat/shell_requests.h"

namespace shellexec {
namespace {

constexpr int kStarted = 33;  // any result above 32 means success

std::mutex g_handlerLock;
winplat::ShellExecuteHandler g_handler;

// True when a test's handler took the request.
bool Handled(const SHELLEXECUTEINFOW &info) {
  winplat::ShellExecuteHandler handler;
  {
    std::lock_guard<std::mutex> hold(g_handlerLock);
    handler = g_handler;
  }
  if (!handler) return false;
  winplat::ShellExecuteRequest request;
  request.owner = info.hwnd;
  request.verb = info.lpVerb ? info.lpVerb : u"";
  request.file = info.lpFile ? info.lpFile : u"";
  request.parameters = info.lpParameters ? info.lpParameters : u"";
  request.directory = info.lpDirectory ? info.lpDirectory : u"";
  request.show = info.nShow;
  return handler(request);
}

struct Failure {
  int result;   // SE_ERR_* or a Win32 error below 32
  DWORD error;  // GetLastError after ShellExecuteExW
};

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// "scheme:..." with a scheme of two or more characters (one would be a drive letter).
bool IsUrl(wstring_view s) {
  size_t colon = s.find(u':');
  if (colon == wstring_view::npos || colon < 2) return false;
  auto letter = [](WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!letter(s[0])) return false;
  for (size_t i = 1; i < colon; ++i)
    if (!letter(s[i]) && !(s[i] >= u'0' && s[i] <= u'9') && s[i] != u'+' && s[i] != u'-' && s[i] != u'.') return false;
  return true;
}

bool HasExtension(const wstring &path, std::initializer_list<const char16_t *> extensions) {
  size_t dot = path.find_last_of(u'.');
  size_t sep = path.find_last_of(u"\\/");
  if (dot == wstring::npos || (sep != wstring::npos && dot < sep)) return false;
  for (const char16_t *e : extensions)
    if (winplat::EqualNoCase(wstring_view(path).substr(dot), e)) return true;
  return false;
}

// Whether the file or folder |path| exists (|parentExists|: its folder does).
bool Exists(const wstring &path, bool *folder, bool *parentExists) {
  size_t sep = path.find_last_of(u"\\/");
  DWORD parent = sep == wstring::npos ? INVALID_FILE_ATTRIBUTES
                                      : GetFileAttributesW(path.substr(0, sep == 2 ? 3 : sep).c_str());
  *parentExists = parent != INVALID_FILE_ATTRIBUTES && (parent & FILE_ATTRIBUTE_DIRECTORY);
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  *folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  return true;
}

// Finds what |file| names: a URL, or a file or folder taken relative to |directory| (else the
// current directory); a bare program name is also searched as CreateProcessW searches it.
bool ResolveTarget(const wstring &file, const wstring &directory, Target *target, Failure *failure) {
  if (IsUrl(file)) {
    target->path = file;
    target->url = true;
    return true;
  }
  const bool absolute = (file.size() >= 3 && file[1] == u':' && IsSeparator(file[2])) ||
                        (!file.empty() && IsSeparator(file[0]));
  wstring base = directory;
  if (base.empty()) {
    WCHAR current[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
    if (n > 0 && n < MAX_PATH) base.assign(current, n);
  }
  wstring path = absolute ? file : (base.empty() || IsSeparator(base.back()) ? base : base + u"\\") + file;
  WCHAR full[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
  if (n > 0 && n < MAX_PATH * 4) path.assign(full, n);
  bool folder = false, parentExists = false;
  if (Exists(path, &folder, &parentExists)) {
    target->path = path;
    target->folder = folder;
    target->program = !folder && HasExtension(path, {u".exe", u".com"});
    return true;
  }
  // A program may be named without its extension; a bare name is also searched for.
  wstring program;
  const bool bare = file.find_first_of(u"\\/:") == wstring::npos;
  bool found = !HasExtension(file, {u".exe", u".com"}) && winplat::FindProgram(path, &program) == ERROR_SUCCESS;
  if (!found && bare) found = winplat::FindProgram(file, &program) == ERROR_SUCCESS;
  if (found) {
    target->path = program;
    target->program = HasExtension(program, {u".exe", u".com"});
    return true;
  }
  *failure = parentExists || bare ? Failure{SE_ERR_FNF, ERROR_FILE_NOT_FOUND} : Failure{SE_ERR_PNF, ERROR_PATH_NOT_FOUND};
  return false;
}

Failure FailureOfCreateProcess(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return {SE_ERR_FNF, error};
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return {SE_ERR_PNF, ERROR_PATH_NOT_FOUND};
    case ERROR_NOT_ENOUGH_MEMORY:
      return {SE_ERR_OOM, error};
    case ERROR_BAD_EXE_FORMAT:
      return {ERROR_BAD_FORMAT, error};
    default:
      return {SE_ERR_ACCESSDENIED, error};
  }
}

bool Launch(const wstring &commandLine, const wstring &directory, int show, HANDLE *process, Failure *failure) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi;
  wstring line = commandLine;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &si, &pi)) {
    *failure = FailureOfCreateProcess(GetLastError());
    return false;
  }
  CloseHandle(pi.hThread);
  if (process)
    *process = pi.hProcess;
  else
    CloseHandle(pi.hProcess);
  return true;
}

bool IsOpenVerb(const wstring &verb) {
  return verb.empty() || winplat::EqualNoCase(verb, u"open") || winplat::EqualNoCase(verb, u"runas") ||
         winplat::EqualNoCase(verb, u"explore");
}

bool Execute(const SHELLEXECUTEINFOW &info, HANDLE *process, Failure *failure) {
  const wstring verb = info.lpVerb ? info.lpVerb : u"";
  const wstring parameters = info.lpParameters ? info.lpParameters : u"";
  const wstring directory = info.lpDirectory ? info.lpDirectory : u"";
  if (!info.lpFile || !*info.lpFile) {
    *failure = {SE_ERR_FNF, ERROR_FILE_NOT_FOUND};
    return false;
  }
  Target target;
  if (!ResolveTarget(info.lpFile, directory, &target, failure)) return false;
  wstring className;
  const bool byClass = (info.fMask & SEE_MASK_CLASSNAME) == SEE_MASK_CLASSNAME && info.lpClass;
  if (byClass) className = info.lpClass;

  wstring commandLine;
  if (target.program && !byClass && IsOpenVerb(verb)) {
    commandLine = u"\"" + target.path + u"\"" + (parameters.empty() ? u"" : u" " + parameters);
  } else if (auto command = AssociatedCommand(target, verb, byClass ? &className : nullptr)) {
    commandLine = SubstituteCommand(*command, target.path, parameters);
  } else {
    // No association: the root's handler program, if it names one (tests set a recorder).
    wstring handler = winplat::FromUtf8(winplat::RootSetting("ShellOpenHandler"));
    if (handler.empty() || !IsOpenVerb(verb)) {
      *failure = {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION};
      return false;
    }
    commandLine = handler + u" \"" + target.path + u"\"" + (parameters.empty() ? u"" : u" " + parameters);
  }
  return Launch(commandLine, directory, info.nShow, process, failure);
}

}  // namespace
}  // namespace shellexec

namespace winplat {

ShellExecuteHandler SetShellExecuteHandler(ShellExecuteHandler handler) {
  std::lock_guard<std::mutex> hold(shellexec::g_handlerLock);
  std::swap(handler, shellexec::g_handler);
  return handler;
}

}  // namespace winplat

using namespace shellexec;

BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW *pExecInfo) {
  if (!pExecInfo || pExecInfo->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pExecInfo->hProcess = nullptr;
  HANDLE process = nullptr;
  Failure failure{};
  bool keep = pExecInfo->fMask & SEE_MASK_NOCLOSEPROCESS;
  if (Handled(*pExecInfo)) {
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(kStarted));
    return TRUE;
  }
  if (!Execute(*pExecInfo, keep ? &process : nullptr, &failure)) {
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(failure.result));
    SetLastError(failure.error);
    return FALSE;
  }
  pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(kStarted));
  pExecInfo->hProcess = process;
  return TRUE;
}

HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.hwnd = hwnd;
  info.lpVerb = lpOperation;
  info.lpFile = lpFile;
  info.lpParameters = lpParameters;
  info.lpDirectory = lpDirectory;
  info.nShow = nShowCmd;
  ShellExecuteExW(&info);
  return info.hInstApp;
}
