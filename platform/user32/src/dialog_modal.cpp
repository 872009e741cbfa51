// The modal dialog loop (owner disabled, WM_ENTERIDLE, IsDialogMessageW) and EndDialog, which
// may come from the dialog's thread, another thread or a timer.
#include "dialog_private.h"
#include "user_private.h"

namespace user32 {
namespace {

bool OnDialogThread(HWND dialog) { return GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId(); }

void ReenableOwner(DialogInfo &info) {
  HWND owner = info.disabledOwner;
  info.disabledOwner = nullptr;
  if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
}

}  // namespace

INT_PTR RunModalDialog(HWND dialog, HWND owner, const std::function<void(HWND)> &shown) {
  auto info = EnsureDialogInfo(dialog);
  info->modal = true;
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    info->disabledOwner = owner;
  }
  if (!info->ended) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    if (shown && IsWindow(dialog) && !info->ended) shown(dialog);
  }
  bool idle = false;
  bool wantIdle = !(StyleOf(dialog) & DS_NOIDLEMSG);
  while (!info->ended && IsWindow(dialog)) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!idle && wantIdle && owner) {
        idle = true;
        SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
        continue;
      }
      if (info->ended || !IsWindow(dialog)) break;
      if (!GetMessageW(&msg, nullptr, 0, 0)) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
    }
    idle = false;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // IsDialogMessageW runs the message filters for the dialog's own messages.
    bool own = msg.hwnd == dialog || IsChild(dialog, msg.hwnd);
    if (!own && CallMsgFilterW(&msg, MSGF_DIALOGBOX)) continue;
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  ReenableOwner(*info);
  INT_PTR result = info->result;
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace user32

using namespace user32;

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto info = EnsureDialogInfo(hDlg);
  info->result = nResult;
  info->ended = true;
  if (OnDialogThread(hDlg)) {
    // The owner comes back first so that it takes the activation when the dialog hides.
    ReenableOwner(*info);
    ShowWindow(hDlg, SW_HIDE);
  }
  // Wakes the modal loop, which may be waiting in another thread.
  PostMessageW(hDlg, WM_NULL, 0, 0);
  return TRUE;
}

BOOL WINAPI CallMsgFilterW(LPMSG lpMsg, int nCode) {
  if (!lpMsg) return FALSE;
  LPARAM param = reinterpret_cast<LPARAM>(lpMsg);
  if (HasHooks(WH_SYSMSGFILTER) && CallHooks(WH_SYSMSGFILTER, nCode, 0, param)) return TRUE;
  return HasHooks(WH_MSGFILTER) && CallHooks(WH_MSGFILTER, nCode, 0, param) ? TRUE : FALSE;
}
