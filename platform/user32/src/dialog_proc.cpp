// DefDlgProcW and the dialog class "#32770": the dialog procedure's results (DWLP_MSGRESULT),
// background, fonts, default button (DM_GETDEFID/DM_SETDEFID), focus keeping, WM_NEXTDLGCTL
// and WM_CLOSE as IDCANCEL.
#include <mutex>
#include <unordered_map>

#include "dialog_private.h"
#include "system_classes.h"

namespace user32 {
namespace {

std::mutex g_dialogsLock;
std::unordered_map<HWND, std::shared_ptr<DialogInfo>> &Dialogs() {
  static auto *dialogs = new std::unordered_map<HWND, std::shared_ptr<DialogInfo>>();
  return *dialogs;
}

// Messages whose result is the dialog procedure's return value itself.
bool ReturnsProcResult(UINT msg) {
  return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM ||
         msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

LRESULT DialogCode(HWND hwnd) { return SendMessageW(hwnd, WM_GETDLGCODE, 0, 0); }

bool IsPushButton(HWND hwnd) { return (DialogCode(hwnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

HWND FocusInside(HWND dialog) {
  HWND focus = GetFocus();
  return focus && IsChild(dialog, focus) ? focus : nullptr;
}

// Focus back to the control that had it, or to the first tab stop.
void RestoreFocus(HWND dialog, DialogInfo &info) {
  if (FocusInside(dialog)) return;
  HWND target = info.savedFocus;
  if (target && IsWindow(target) && IsChild(dialog, target) && IsWindowVisible(target) && IsWindowEnabled(target)) {
    SetFocus(target);
    return;
  }
  if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE)) DialogSetFocus(dialog, first);
}

void Reposition(HWND dialog) {
  if (StyleOf(dialog) & WS_CHILD) return;
  RECT work{}, r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(dialog, &r);
  int x = r.left, y = r.top;
  if (r.right > work.right) x = work.right - RectWidth(r);
  if (r.bottom > work.bottom) y = work.bottom - RectHeight(r);
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  if (x != r.left || y != r.top) SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT DefaultDialogMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto info = DialogInfoOf(hwnd);
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
      if (!brush) brush = DefaultControlColor(dc, WM_CTLCOLORDLG);
      if (!IsHollowBrush(brush)) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, brush);
      }
      return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(DefaultControlColor(reinterpret_cast<HDC>(wParam), msg));
    case WM_ACTIVATE:
      if (!info) break;
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND focus = FocusInside(hwnd)) info->savedFocus = focus;
      } else {
        RestoreFocus(hwnd, *info);
      }
      return 0;
    case WM_SETFOCUS:
      if (info) RestoreFocus(hwnd, *info);
      return 0;
    case WM_SHOWWINDOW:
      if (wParam && info && GetActiveWindow() == hwnd) RestoreFocus(hwnd, *info);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SETFONT:
      if (info) info->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT: return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case WM_NCDESTROY:
      if (info && info->ownsFont && info->font) DeleteObject(info->font);
      ForgetDialogInfo(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case DM_GETDEFID:
      if (info && info->hasDefId) return MAKELRESULT(info->defId, DC_HASDEFID);
      for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (DialogCode(c) & DLGC_DEFPUSHBUTTON) return MAKELRESULT(ControlId(c), DC_HASDEFID);
      }
      return 0;
    case DM_SETDEFID: {
      if (!info) info = EnsureDialogInfo(hwnd);
      info->defId = static_cast<UINT>(wParam);
      info->hasDefId = true;
      HWND focus = FocusInside(hwnd);
      UpdateDefaultButtonLook(hwnd, focus && IsPushButton(focus) ? focus : nullptr);
      return TRUE;
    }
    case DM_REPOSITION: Reposition(hwnd); return 0;
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        target = GetNextDlgTabItem(hwnd, FocusInside(hwnd), wParam != 0);
      }
      if (target) DialogSetFocus(hwnd, target);
      return 0;
    }
    case WM_INITDIALOG: return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterDialogClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = DefDlgProcW;
  wc.cbWndExtra = kDialogExtraBytes;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = u"#32770";
  RegisterSystemClassAtom(wc, kDialogClassAtom);
}
const SystemClassInit g_dialogClass(RegisterDialogClass);

}  // namespace

std::shared_ptr<DialogInfo> DialogInfoOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_dialogsLock);
  auto it = Dialogs().find(hwnd);
  return it == Dialogs().end() ? nullptr : it->second;
}

std::shared_ptr<DialogInfo> EnsureDialogInfo(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_dialogsLock);
  auto &slot = Dialogs()[hwnd];
  if (!slot) slot = std::make_shared<DialogInfo>();
  return slot;
}

void ForgetDialogInfo(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_dialogsLock);
  Dialogs().erase(hwnd);
}

HWND DialogOfControl(HWND hwnd) {
  for (HWND p = GetParent(hwnd); p; p = GetParent(p)) {
    if (DialogInfoOf(p)) return p;
    if (!(StyleOf(p) & WS_CHILD)) break;
  }
  return nullptr;
}

void DialogSetFocus(HWND dialog, HWND control) {
  if (!control) return;
  if (auto info = DialogInfoOf(dialog)) info->savedFocus = control;
  if (DialogCode(control) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
  UpdateDefaultButtonLook(dialog, IsPushButton(control) ? control : nullptr);
}

void UpdateDefaultButtonLook(HWND dialog, HWND focus) {
  HWND look = focus && IsPushButton(focus) ? focus : nullptr;
  if (!look) {
    auto info = DialogInfoOf(dialog);
    if (info && info->hasDefId) look = GetDlgItem(dialog, static_cast<int>(info->defId));
  }
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LRESULT code = DialogCode(c);
    UINT type = ButtonType(StyleOf(c));
    if ((code & DLGC_UNDEFPUSHBUTTON) && c == look && type == BS_PUSHBUTTON)
      SendMessageW(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    else if ((code & DLGC_DEFPUSHBUTTON) && c != look && type == BS_DEFPUSHBUTTON)
      SendMessageW(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

}  // namespace user32

using namespace user32;

LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_NCCREATE) EnsureDialogInfo(hDlg);
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC));
  if (proc) {
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
    if (handled) {
      LRESULT result = handled;
      if (!ReturnsProcResult(Msg)) result = IsWindow(hDlg) ? GetWindowLongPtrW(hDlg, DWLP_MSGRESULT) : 0;
      // The dialog's own records go with the window whatever its procedure answered.
      if (Msg == WM_NCDESTROY) DefaultDialogMessage(hDlg, Msg, wParam, lParam);
      return result;
    }
    if (!IsWindow(hDlg)) return 0;
  }
  return DefaultDialogMessage(hDlg, Msg, wParam, lParam);
}
