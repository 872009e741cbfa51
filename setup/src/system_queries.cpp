// The running program's and the system's folders, Is64BitWindows, and the Windows user-interface
// language as one of the installer's names.
#include "system_queries.h"

WideString RunningProgramFolder() {
  WCHAR path[1024] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, 1024);
  if (n == 0 || n >= 1024) return WideString();
  WideString folder(path, n);
  size_t slash = folder.find_last_of(TEXT('\\'));
  return slash == WideString::npos ? WideString() : folder.substr(0, slash);
}

WideString SystemFolder() {
  WCHAR folder[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  return n && n < MAX_PATH ? WideString(folder, n) : WideString();
}

bool Is64BitWindows() {
  typedef void(WINAPI * NativeSystemInfo)(LPSYSTEM_INFO);
  HMODULE kernel = GetModuleHandleW(TEXT("kernel32.dll"));
  auto native = kernel ? reinterpret_cast<NativeSystemInfo>(GetProcAddress(kernel, "GetNativeSystemInfo")) : nullptr;
  if (!native) return false;
  SYSTEM_INFO info = {};
  native(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
         info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

LPCWSTR LanguageNameOfLangId(LANGID langId) {
  WORD primary = PRIMARYLANGID(langId), sub = SUBLANGID(langId);
  if (primary == 0x01 && sub >= 1 && sub <= 16) return TEXT("Arabic");
  if (primary == 0x0A && sub >= 2 && sub <= 20) return TEXT("Spanish");
  static const struct {
    LANGID id;
    LPCWSTR name;
  } table[] = {
      {0x0804, TEXT("Simplified_Chinese")}, {0x0404, TEXT("Traditional_Chinese")}, {0x0C04, TEXT("Traditional_Chinese")},
      {0x1004, TEXT("Traditional_Chinese")}, {0x1404, TEXT("Traditional_Chinese")}, {0x040C, TEXT("French")},
      {0x080C, TEXT("French")}, {0x0C0C, TEXT("French")}, {0x100C, TEXT("French")}, {0x140C, TEXT("French")},
      {0x180C, TEXT("French")}, {0x0410, TEXT("Italian")}, {0x0810, TEXT("Italian")}, {0x0411, TEXT("Japanese")},
      {0x0419, TEXT("Russian")}, {0x0414, TEXT("Norwegian")}, {0x0814, TEXT("Norwegian")}, {0x041D, TEXT("Swedish")},
      {0x081D, TEXT("Swedish")}, {0x040D, TEXT("Hebrew")}, {0x0407, TEXT("German")}, {0x0807, TEXT("German")},
      {0x0C07, TEXT("German")}, {0x1007, TEXT("German")}, {0x1407, TEXT("German")}, {0x041F, TEXT("Turkish")},
      {0x0415, TEXT("Polish")},
  };
  for (const auto &entry : table)
    if (entry.id == langId) return entry.name;
  return TEXT("English");
}

void GetUiLanguageName(WCHAR (&out)[128]) { CopyToField(out, LanguageNameOfLangId(GetUserDefaultUILanguage())); }
