// The "Button" class: push, default, check, 3-state, radio buttons and group boxes; clicks by
// mouse and keyboard, BM_* messages and BN_* notifications.
#include "button_private.h"
#include "system_classes.h"

namespace user32 {
namespace {

UINT MaxCheck(UINT type) { return (type == BS_3STATE || type == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED; }

bool IsCheckable(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

void SetPushed(HWND hwnd, ButtonState *s, bool pushed) {
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
  Redraw(hwnd);
}

void SetCheck(HWND hwnd, ButtonState *s, UINT check) {
  DWORD style = StyleOf(hwnd);
  UINT type = ButtonType(style);
  if (check > MaxCheck(type)) check = MaxCheck(type);
  // A checked radio button is the one Tab stops at in its group.
  if (IsRadio(type)) {
    DWORD next = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    if (next != style) SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(next));
  }
  if (s->check != check) {
    s->check = check;
    Redraw(hwnd);
  }
}

// What a completed click does: auto buttons change state, then the parent hears BN_CLICKED.
void Click(HWND hwnd, ButtonState *s) {
  UINT type = ButtonType(StyleOf(hwnd));
  switch (type) {
    case BS_AUTOCHECKBOX: SetCheck(hwnd, s, s->check ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTO3STATE: SetCheck(hwnd, s, (s->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
      for (HWND other : GroupOf(hwnd)) {
        if (other != hwnd && ButtonType(StyleOf(other)) == BS_AUTORADIOBUTTON)
          SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      SetCheck(hwnd, s, BST_CHECKED);
      break;
    default: break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

LRESULT DialogCode(DWORD style) {
  UINT type = ButtonType(style);
  switch (type) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_USERBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

void EndTracking(HWND hwnd, ButtonState *s) {
  s->tracking = false;
  s->spaceDown = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  SetPushed(hwnd, s, false);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState *s = ControlState<ButtonState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  UINT type = ButtonType(style);
  switch (msg) {
    case WM_NCCREATE:
      AttachControlState<ButtonState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      DetachControlState<ButtonState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintControl(hwnd, msg, wParam, [&](HDC dc) { PaintButton(hwnd, dc, *s); });
    case WM_ENABLE:
    case WM_SYSCOLORCHANGE: Redraw(hwnd); return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      if (type == BS_GROUPBOX) {
        // The caption's background belongs to the parent.
        RECT rc;
        GetClientRect(hwnd, &rc);
        MapWindowPoints(hwnd, GetParent(hwnd), reinterpret_cast<POINT *>(&rc), 2);
        InvalidateRect(GetParent(hwnd), &rc, TRUE);
      }
      return r;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DialogCode(style);
    case WM_NCHITTEST:
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      if (IsRadio(type) || type == BS_OWNERDRAW || (style & BS_NOTIFY)) {
        NotifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      s->tracking = true;
      SetPushed(hwnd, s, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s->tracking) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        SetPushed(hwnd, s, PtInRect(&rc, pt) != 0);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        bool inside = s->pushed;
        EndTracking(hwnd, s);
        if (inside) Click(hwnd, s);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
        s->tracking = false;
        SetPushed(hwnd, s, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) {
        if (!s->spaceDown) {
          s->spaceDown = true;
          SetPushed(hwnd, s, true);
        }
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE && s->spaceDown) {
        EndTracking(hwnd, s);
        Click(hwnd, s);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CHAR:
      if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
        if (wParam == u'+' || wParam == u'=') {
          if (type == BS_AUTOCHECKBOX) SetCheck(hwnd, s, BST_CHECKED);
          NotifyParent(hwnd, BN_CLICKED);
          return 0;
        }
        if (wParam == u'-') {
          if (type == BS_AUTOCHECKBOX) SetCheck(hwnd, s, BST_UNCHECKED);
          NotifyParent(hwnd, BN_CLICKED);
          return 0;
        }
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
      s->focused = true;
      if (IsPushType(type)) {
        if (HWND dialog = DialogOfControl(hwnd)) UpdateDefaultButtonLook(dialog, hwnd);
      }
      Redraw(hwnd);
      if (style & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      if (s->tracking || s->spaceDown) EndTracking(hwnd, s);
      if (IsPushType(type)) {
        HWND dialog = DialogOfControl(hwnd), next = reinterpret_cast<HWND>(wParam);
        if (dialog) UpdateDefaultButtonLook(dialog, next && IsChild(dialog, next) ? next : nullptr);
      }
      Redraw(hwnd);
      if (style & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case BM_GETCHECK: return IsCheckable(type) || (style & BS_PUSHLIKE) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (IsCheckable(type)) SetCheck(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case BM_GETSTATE:
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(hwnd, s, wParam != 0); return 0;
    case BM_SETSTYLE: {
      DWORD next = (style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      if (next != style) SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(next));
      if (lParam) Redraw(hwnd);
      return 0;
    }
    case BM_CLICK:
      // As a user's click: the button (and a subclass of it) sees the mouse messages.
      if (IsWindowEnabled(hwnd) && type != BS_GROUPBOX) {
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      }
      return 0;
    case BM_SETIMAGE: {
      if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) return 0;
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      s->imageType = static_cast<UINT>(wParam);
      Redraw(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return wParam == s->imageType ? reinterpret_cast<LRESULT>(s->image) : 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterButton() { RegisterControlClass(u"Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 32512); }
const SystemClassInit g_button(RegisterButton);

}  // namespace

std::vector<HWND> GroupOf(HWND hwnd) {
  std::vector<HWND> group;
  HWND parent = GetParent(hwnd);
  if (!parent) return {hwnd};
  // Walk back to the control that starts the group, then forward to the next group.
  HWND start = hwnd;
  while (!(StyleOf(start) & WS_GROUP)) {
    HWND prev = GetWindow(start, GW_HWNDPREV);
    if (!prev) break;
    start = prev;
  }
  for (HWND c = start; c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c != start && (StyleOf(c) & WS_GROUP)) break;
    group.push_back(c);
  }
  return group;
}

}  // namespace user32
