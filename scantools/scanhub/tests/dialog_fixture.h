// What the manager's dialog tests share: a machine with the manager installed (profile, product
// key, English language library as the resource module) and a user who answers the message
// dialog by clicking its OK button.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afxwin.h"
#include "paths.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace scanhubtest {

inline const WCHAR kModule[] = TEXT("C:\\Program Files\\Maker\\TQ4K90Scanhub.exe");
inline const WCHAR kIni[] = TEXT("C:\\Windows\\TQ4K90.ini");

inline std::u16string Text(HWND hwnd) {
  WCHAR text[512] = {};
  ::GetWindowTextW(hwnd, text, 512);
  return text;
}

// One message dialog as the user saw it.
struct ShownError {
  std::u16string text, title, okText;
  bool foreground = false;
  COLORREF corner = 0;  // the top-left pixel of its client area
};

// While it lives, every message dialog of this thread is looked at and closed with a click on OK.
class ErrorAnswerer {
 public:
  ErrorAnswerer() {
    current_ = this;
    timer_ = ::SetTimer(nullptr, 0, 20, &ErrorAnswerer::Tick);
  }
  ~ErrorAnswerer() {
    ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  std::vector<ShownError> shown;
  std::string screenshot;  // when set, the first dialog is captured there

 private:
  static BOOL CALLBACK Look(HWND hwnd, LPARAM) {
    ErrorAnswerer *self = current_;
    HWND text = ::GetDlgItem(hwnd, 8007), ok = ::GetDlgItem(hwnd, IDOK);
    if (!self || !text || !ok || !::IsWindowVisible(hwnd) || hwnd == self->last_) return TRUE;
    self->last_ = hwnd;
    ShownError e{Text(text), Text(hwnd), Text(ok), ::GetForegroundWindow() == hwnd, 0};
    HDC dc = ::GetDC(hwnd);
    e.corner = ::GetPixel(dc, 1, 1);
    ::ReleaseDC(hwnd, dc);
    if (!self->screenshot.empty() && self->shown.empty()) wintest::CaptureWindowToPng(hwnd, self->screenshot);
    self->shown.push_back(e);
    RECT rc;
    ::GetClientRect(ok, &rc);
    wintest::ClickAt(ok, rc.right / 2, rc.bottom / 2);
    return FALSE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &ErrorAnswerer::Look, 0);
  }
  static inline ErrorAnswerer *current_ = nullptr;
  UINT_PTR timer_ = 0;
  HWND last_ = nullptr;
};

class ScanhubDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScanhubModulePath(kModule);
    auto twain = [](LPCWSTR key, LPCWSTR value) { ::WritePrivateProfileStringW(TEXT("TWAIN"), key, value, kIni); };
    twain(TEXT("File Prefix"), TEXT("TQ4K90"));
    twain(TEXT("Registry"), TEXT("SOFTWARE\\Maker\\TQ4K90"));
    twain(TEXT("Setting Folder"), TEXT("\\Maker\\"));
    twain(TEXT("Setting Path"), TEXT("\\Maker\\Scan Hub\\"));
    ::WritePrivateProfileStringW(TEXT("English"), TEXT("Push UI Title"), TEXT("Push Scan Settings"), kIni);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Maker\\TQ4K90"), 0, nullptr, 0,
                                               KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr));
    const std::u16string english = u"English";
    ::RegSetValueExW(key, TEXT("Language"), 0, REG_SZ, reinterpret_cast<const BYTE *>(english.c_str()),
                     static_cast<DWORD>(english.size() * 2 + 2));
    ::RegCloseKey(key);
    ASSERT_EQ(std::u16string(u"enus"), std::u16string(GetLanguageCode()));
    module_ = LoadLanguage("enus");
    ASSERT_NE(nullptr, module_);
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(module_);
  }
  void TearDown() override {
    AfxSetResourceHandle(previous_);
    SetScanhubModulePath(nullptr);
  }

  // Installs the built language library beside the manager and loads it.
  HMODULE LoadLanguage(const std::string &code) {
    const std::string name = "TQ4K90qvrc" + code + ".dll";
    const std::string host = root_.HostPath("Program Files/Maker/" + name);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    if (!std::filesystem::exists(host)) std::filesystem::copy_file(wintest::BuildPath("stage/scan/" + name), host);
    std::u16string full = u"C:\\Program Files\\Maker\\TQ4K90qvrc";
    full.append(code.begin(), code.end());
    full += u".dll";
    return ::LoadLibraryW(full.c_str());
  }

  std::u16string LoadText(UINT id) {
    CString s;
    s.LoadString(id);
    return s.GetString();
  }

  wintest::TestRoot root_;
  HMODULE module_ = nullptr;
  HINSTANCE previous_ = nullptr;
};

}  // namespace scanhubtest
