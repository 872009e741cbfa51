// Internals shared by the dialog manager and the standard controls: per-window control state,
// notifications, control colours and the dialog records.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "draw_private.h"
#include "windows.h"
#include "winplat/text.h"

namespace user32 {

// ---- Control state -------------------------------------------------------------------------

// The standard control classes keep a pointer to their C++ state in the first window bytes.
constexpr int kControlExtraBytes = sizeof(void *);

template <class T>
T *ControlState(HWND hwnd) {
  return reinterpret_cast<T *>(GetWindowLongPtrW(hwnd, 0));
}
template <class T>
T *AttachControlState(HWND hwnd) {
  T *state = new T();
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
  return state;
}
template <class T>
void DetachControlState(HWND hwnd) {
  delete ControlState<T>(hwnd);
  SetWindowLongPtrW(hwnd, 0, 0);
}

// Registers a standard control class (system class, CS_GLOBALCLASS-like).
void RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style, int cursorId, HBRUSH background = nullptr);

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
inline DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }
inline int ControlId(HWND hwnd) { return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID)); }
// The window notifications go to: the parent, or the owner of a pop-up.
HWND NotifyTarget(HWND hwnd);
// WM_COMMAND with |code| from |hwnd| to its parent.
void NotifyParent(HWND hwnd, WORD code);
// Sends WM_CTLCOLORxxx to the parent and returns its brush; the default colours of |message|
// when the parent does not answer. Returns nullptr for a NULL (hollow) brush: leave the
// background alone.
HBRUSH ControlColor(HWND hwnd, HDC dc, UINT message);
// DefWindowProc's answer to WM_CTLCOLORxxx: sets the DC's colours, returns the brush.
HBRUSH DefaultControlColor(HDC dc, UINT message);
bool IsHollowBrush(HBRUSH brush);

// The window text of |hwnd| (WM_GETTEXT).
winplat::wstring WindowText(HWND hwnd);
// The client point of a mouse message's lParam.
inline POINT ClientPoint(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
// Invalidates |hwnd|'s client area for a repaint (and erasing).
inline void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Paints through BeginPaint/EndPaint, or into the DC of WM_PRINTCLIENT.
template <class Paint>
LRESULT PaintControl(HWND hwnd, UINT message, WPARAM wParam, Paint paint) {
  if (message == WM_PRINTCLIENT || (message == WM_PAINT && wParam)) {
    paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

// ---- Buttons -------------------------------------------------------------------------------

inline UINT ButtonType(DWORD style) { return style & BS_TYPEMASK; }
inline bool IsPushType(UINT type) {
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX;
}
// The siblings of |hwnd| in its WS_GROUP group, in z-order.
std::vector<HWND> GroupOf(HWND hwnd);

// ---- Mnemonics ------------------------------------------------------------------------------

// The upper-cased character after a single '&' in |text|, or 0.
WCHAR MnemonicOf(const winplat::wstring &text);

// ---- Dialogs -------------------------------------------------------------------------------

constexpr int kDialogExtraBytes = 30;  // DLGWINDOWEXTRA

struct DialogInfo {
  HFONT font = nullptr;
  bool ownsFont = false;
  SIZE baseUnits{0, 0};  // dialog base units of the font (x: average width, y: height)
  UINT defId = 0;
  bool hasDefId = false;
  HWND savedFocus = nullptr;
  bool modal = false;
  HWND disabledOwner = nullptr;  // the owner the modal loop disabled
  std::atomic<bool> ended{false};
  std::atomic<INT_PTR> result{0};
};

// The record of a dialog window (made by the dialog creation or by DefDlgProcW); nullptr
// when |hwnd| is not a dialog.
std::shared_ptr<DialogInfo> DialogInfoOf(HWND hwnd);
std::shared_ptr<DialogInfo> EnsureDialogInfo(HWND hwnd);
void ForgetDialogInfo(HWND hwnd);

// Base units of the system font (GetDialogBaseUnits) and of a font.
SIZE BaseUnitsOfFont(HFONT font);

// Gives |control| the focus as the dialog manager does: edit controls get their text
// selected, push buttons take over the default-button look.
void DialogSetFocus(HWND dialog, HWND control);
// Gives the default-button look to |focus| when it is a push button, else back to the
// dialog's default button.
void UpdateDefaultButtonLook(HWND dialog, HWND focus);
// The dialog containing |hwnd| (its nearest ancestor that is a dialog), or nullptr.
HWND DialogOfControl(HWND hwnd);

// Creates a dialog from a parsed template (the work of CreateDialogIndirectParamW).
struct DialogTemplate;
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate &t, HWND parent, DLGPROC proc, LPARAM param,
                              bool modal);
// Runs the modal loop of |dialog| until EndDialog, destroys it and returns its result; the owner
// is disabled meanwhile. |shown| runs once the dialog is shown, before the loop.
INT_PTR RunModalDialog(HWND dialog, HWND owner, const std::function<void(HWND)> &shown = nullptr);
// The template resource of |name| in |instance| with its size, or nullptr.
const BYTE *FindDialogTemplate(HINSTANCE instance, LPCWSTR name, size_t *size);

}  // namespace user32
