// The dialog manager's keyboard interface: IsDialogMessageW (Tab, arrows in groups, Enter,
// Esc, mnemonics), GetNextDlgTabItem and GetNextDlgGroupItem.
#include <algorithm>
#include <vector>

#include "dialog_private.h"

namespace user32 {
namespace {

bool IsNavigable(HWND c) {
  DWORD style = StyleOf(c);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool IsControlParent(HWND c) { return (ExStyleOf(c) & WS_EX_CONTROLPARENT) && IsNavigable(c); }

// The dialog's controls in tab order: children in z-order, the controls of a control parent
// (a DS_CONTROL child dialog) in its place.
void CollectControls(HWND parent, std::vector<HWND> *out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (IsControlParent(c)) CollectControls(c, out);
    else out->push_back(c);
  }
}

LRESULT DialogCode(HWND hwnd, const MSG *msg = nullptr) {
  return SendMessageW(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

HWND FocusInside(HWND dialog) {
  HWND focus = GetFocus();
  return focus && IsChild(dialog, focus) ? focus : nullptr;
}

HWND OwningDialog(HWND control, HWND top) {
  HWND dialog = DialogOfControl(control);
  return dialog ? dialog : top;
}

// Tab into a group of radio buttons lands on its checked button.
HWND CheckedRadioOfGroup(HWND control) {
  if (!control || !(DialogCode(control) & DLGC_RADIOBUTTON)) return control;
  if (SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) return control;
  for (HWND c : GroupOf(control)) {
    if (IsNavigable(c) && (DialogCode(c) & DLGC_RADIOBUTTON) && SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED)
      return c;
  }
  return control;
}

void SendCommand(HWND dialog, int id, HWND control) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

bool PressEnter(HWND dialog) {
  HWND focus = FocusInside(dialog);
  if (focus && (DialogCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
    SendCommand(dialog, ControlId(focus), focus);
    return true;
  }
  LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return true;
  }
  SendCommand(dialog, id, button);
  return true;
}

bool PressEscape(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) {
    MessageBeep(0);
    return true;
  }
  SendCommand(dialog, IDCANCEL, cancel);
  return true;
}

// Alt+letter, or a letter when the focus does not take characters.
bool HandleMnemonic(HWND dialog, WCHAR ch) {
  WCHAR key = winplat::UpcaseChar(ch);
  if (!key) return false;
  std::vector<HWND> controls;
  CollectControls(dialog, &controls);
  if (controls.empty()) return false;
  HWND focus = FocusInside(dialog);
  size_t n = controls.size();
  size_t start = n - 1;
  auto it = std::find(controls.begin(), controls.end(), focus);
  if (it != controls.end()) start = static_cast<size_t>(it - controls.begin());
  for (size_t k = 1; k <= n; ++k) {
    HWND c = controls[(start + k) % n];
    if (!IsNavigable(c)) continue;
    LRESULT code = DialogCode(c);
    if (!(code & (DLGC_STATIC | DLGC_BUTTON))) continue;
    if ((code & DLGC_STATIC) && (StyleOf(c) & SS_NOPREFIX) && !(code & DLGC_BUTTON)) continue;
    if (MnemonicOf(WindowText(c)) != key) continue;
    HWND owner = OwningDialog(c, dialog);
    if (code & DLGC_STATIC) {
      // A label's mnemonic moves to the control after it.
      HWND next = GetNextDlgTabItem(dialog, c, FALSE);
      if (next) DialogSetFocus(OwningDialog(next, dialog), next);
      return true;
    }
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) DialogSetFocus(owner, c);
    SendMessageW(c, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

bool HandleKeyDown(HWND dialog, const MSG *msg) {
  LRESULT code = DialogCode(msg->hwnd, msg);
  if (code & DLGC_WANTMESSAGE) return false;
  switch (msg->wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      bool back = GetKeyState(VK_SHIFT) < 0;
      HWND next = CheckedRadioOfGroup(GetNextDlgTabItem(dialog, FocusInside(dialog), back));
      if (next) DialogSetFocus(OwningDialog(next, dialog), next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      HWND focus = FocusInside(dialog);
      if (!focus) return false;
      HWND next = GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
      if (next && next != focus) {
        DialogSetFocus(OwningDialog(next, dialog), next);
        if (DialogCode(next) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
      }
      return true;
    }
    case VK_RETURN: return PressEnter(dialog);
    case VK_ESCAPE: return PressEscape(dialog);
    default: return false;
  }
}

}  // namespace
}  // namespace user32

using namespace user32;

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (hCtl == hDlg) hCtl = nullptr;
  if (hCtl && !IsChild(hDlg, hCtl)) return nullptr;
  std::vector<HWND> controls;
  CollectControls(hDlg, &controls);
  size_t n = controls.size();
  if (!n) return hCtl;
  size_t index = bPrevious ? 0 : n - 1;
  auto it = std::find(controls.begin(), controls.end(), hCtl);
  if (it != controls.end()) index = static_cast<size_t>(it - controls.begin());
  for (size_t k = 1; k <= n; ++k) {
    size_t i = bPrevious ? (index + n - k) % n : (index + k) % n;
    HWND c = controls[i];
    if (c == hCtl) break;
    if ((StyleOf(c) & WS_TABSTOP) && IsNavigable(c)) return c;
  }
  return hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!hCtl || hCtl == hDlg) hCtl = GetWindow(hDlg, GW_CHILD);
  if (!hCtl) return nullptr;
  if (!IsChild(hDlg, hCtl)) return nullptr;
  std::vector<HWND> group = GroupOf(hCtl);
  size_t n = group.size();
  size_t index = static_cast<size_t>(std::find(group.begin(), group.end(), hCtl) - group.begin());
  for (size_t k = 1; k < n; ++k) {
    size_t i = bPrevious ? (index + n - k) % n : (index + k) % n;
    if (IsNavigable(group[i])) return group[i];
  }
  return hCtl;
}

BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  if (!hDlg || !lpMsg || !IsWindow(hDlg)) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  if (CallMsgFilterW(lpMsg, MSGF_DIALOGBOX)) return TRUE;
  switch (lpMsg->message) {
    case WM_KEYDOWN:
      if (HandleKeyDown(hDlg, lpMsg)) return TRUE;
      break;
    case WM_SYSCHAR:
      if (HandleMnemonic(hDlg, static_cast<WCHAR>(lpMsg->wParam))) return TRUE;
      break;
    case WM_CHAR: {
      LRESULT code = DialogCode(lpMsg->hwnd, lpMsg);
      if (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) && lpMsg->wParam > u' ' &&
          HandleMnemonic(hDlg, static_cast<WCHAR>(lpMsg->wParam)))
        return TRUE;
      break;
    }
    default: break;
  }
  TranslateMessage(lpMsg);
  DispatchMessageW(lpMsg);
  return TRUE;
}
