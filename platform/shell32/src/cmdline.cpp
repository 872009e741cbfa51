// CommandLineToArgvW: a command line split into one LocalAlloc block of pointers and strings.
#include <cstring>

#include "errhandlingapi.h"
#include "heapapi.h"
#include "libloaderapi.h"
#include "processthreadsapi.h"
#include "shellapi.h"
#include "winplat/process.h"

using namespace winplat;

LPWSTR *WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int *pNumArgs) {
  if (!pNumArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<wstring> args;
  if (!lpCmdLine || !*lpCmdLine) {
    // The program's full path.
    std::vector<WCHAR> path(32768);
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    args.push_back(n && n < path.size() ? wstring(path.data(), n) : SplitCommandLine(GetCommandLineW()).front());
  } else {
    args = SplitCommandLine(lpCmdLine);
  }
  size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  for (const wstring &a : args) bytes += (a.size() + 1) * sizeof(WCHAR);
  auto *block = static_cast<LPWSTR *>(LocalAlloc(LMEM_FIXED, bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto *text = reinterpret_cast<WCHAR *>(block + args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    block[i] = text;
    std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(WCHAR));
    text += args[i].size() + 1;
  }
  block[args.size()] = nullptr;
  *pNumArgs = static_cast<int>(args.size());
  return block;
}
