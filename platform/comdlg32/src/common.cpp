// What the common dialogs share: CommDlgExtendedError, the process's answer handler, and dialogs
// built in code.
#include <mutex>

#include "comdlg_private.h"
#include "winplat/user.h"

namespace comdlg {
namespace {

thread_local DWORD t_error = 0;

std::mutex g_handlerLock;
winplat::CommonDialogHandler &Handler() {
  static auto *handler = new winplat::CommonDialogHandler();
  return *handler;
}

}  // namespace

void SetError(DWORD code) { t_error = code; }

}  // namespace comdlg

namespace winplat::dialogkit {

std::vector<WORD> EmptyDialogTemplate(const std::u16string &caption) {
  return user::EmptyDialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK,
                                   WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, caption);
}

HWND AddControl(HWND dialog, LPCWSTR cls, LPCWSTR text, DWORD style, int id, int x, int y, int cx, int cy,
                DWORD exStyle) {
  HWND c = CreateWindowExW(exStyle | WS_EX_NOPARENTNOTIFY, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy,
                           dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (c) SendMessageW(c, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
  return c;
}

void SizeDialog(HWND dialog, int cx, int cy) {
  RECT r = {0, 0, cx, cy};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
  int w = r.right - r.left, h = r.bottom - r.top;
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &area);
  int x = area.left + (area.right - area.left - w) / 2, y = area.top + (area.bottom - area.top - h) / 2;
  SetWindowPos(dialog, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

CommonDialogShown Shown(CommonDialogKind kind, HWND dialog, HWND owner, DWORD flags) {
  CommonDialogShown shown{kind};
  shown.dialog = dialog;
  shown.owner = owner;
  shown.caption = WindowText(dialog);
  shown.flags = flags;
  return shown;
}

std::u16string WindowText(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::u16string s(static_cast<size_t>(n > 0 ? n : 0) + 1, u'\0');
  int got = GetWindowTextW(hwnd, s.data(), static_cast<int>(s.size()));
  s.resize(static_cast<size_t>(got > 0 ? got : 0));
  return s;
}

}  // namespace winplat::dialogkit

namespace winplat {

CommonDialogHandler SetCommonDialogHandler(CommonDialogHandler handler) {
  std::lock_guard<std::mutex> lock(comdlg::g_handlerLock);
  CommonDialogHandler previous = std::move(comdlg::Handler());
  comdlg::Handler() = std::move(handler);
  return previous;
}

CommonDialogAnswer AnswerCommonDialog(const CommonDialogShown &shown) {
  CommonDialogHandler handler;
  {
    std::lock_guard<std::mutex> lock(comdlg::g_handlerLock);
    handler = comdlg::Handler();
  }
  OutputDebugStringW((u"Common dialog \"" + shown.caption + u"\"\n").c_str());
  if (!handler) return CommonDialogAnswer{};
  return handler(shown);
}

}  // namespace winplat

DWORD WINAPI CommDlgExtendedError(void) { return comdlg::t_error; }
