// The "ComboBox" class: simple, drop-down and drop-down-list combo boxes with their edit field
// or selection field, the list (a child list, or a pop-up list that drops down), owner drawing,
// keyboard and mouse, the CB_* messages and CBN_* notifications.
#include <algorithm>

#include "combo_private.h"
#include "edit_private.h"
#include "system_classes.h"

namespace user32 {
namespace {

constexpr int kListId = 1000;
constexpr int kEditId = 1001;

// The edit field (or selection field) shows the selected item.
void UpdateField(HWND hwnd, ComboState &s) {
  if (s.edit) {
    int sel = CurSel(s);
    s.settingText = true;
    SetWindowTextW(s.edit, sel >= 0 ? ItemText(s, sel).c_str() : u"");
    if (s.focused) SendMessageW(s.edit, EM_SETSEL, 0, -1);
    s.settingText = false;
  }
  Redraw(hwnd);
}

void Layout(HWND hwnd, ComboState &s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (s.edit) {
    RECT field = FieldRect(hwnd, s);
    InflateRect(&field, -1, -1);
    MoveWindow(s.edit, field.left, field.top, RectWidth(field), RectHeight(field), TRUE);
  }
  if (ComboType(StyleOf(hwnd)) == CBS_SIMPLE && s.list) {
    int top = FieldWindowHeight(s);
    MoveWindow(s.list, 0, top, RectWidth(rc), std::max(0, RectHeight(rc) - top), TRUE);
  }
}

// A drop-down combo box is as tall as its field; its list remembers the rest of the height.
void FitHeight(HWND hwnd, ComboState &s) {
  if (ComboType(StyleOf(hwnd)) == CBS_SIMPLE) return;
  RECT window;
  GetWindowRect(hwnd, &window);
  if (RectHeight(window) != FieldWindowHeight(s))
    SetWindowPos(hwnd, nullptr, 0, 0, RectWidth(window), FieldWindowHeight(s),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CloseList(HWND hwnd, ComboState &s) {
  s.dropped = false;
  if (GetCapture() == s.list) ReleaseCapture();
  ShowWindow(s.list, SW_HIDE);
  Redraw(hwnd);
}

void DropDown(HWND hwnd, ComboState &s) {
  if (s.dropped || ComboType(StyleOf(hwnd)) == CBS_SIMPLE || !s.list) return;
  NotifyParent(hwnd, CBN_DROPDOWN);
  if (s.edit) {
    std::u16string text = WindowText(s.edit);
    LRESULT match = text.empty() ? LB_ERR : ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(text.c_str()));
    if (match != LB_ERR) ToList(s, LB_SETCURSEL, static_cast<WPARAM>(match));
  }
  s.selectionAtDrop = s.notified = CurSel(s);
  int count = static_cast<int>(ToList(s, LB_GETCOUNT));
  int itemHeight = static_cast<int>(ToList(s, LB_GETITEMHEIGHT, 0));
  int height = std::max(s.listHeight, itemHeight + 2);
  if (!(StyleOf(hwnd) & CBS_NOINTEGRALHEIGHT)) {
    int fit = std::max(1, std::min(count, (height - 2) / std::max(1, itemHeight)));
    height = fit * itemHeight + 2;
  }
  RECT window;
  GetWindowRect(hwnd, &window);
  int width = std::max(static_cast<int>(RectWidth(window)), s.droppedWidth);
  int y = window.bottom;
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && window.top - height >= 0) y = window.top - height;
  SetWindowPos(s.list, HWND_TOPMOST, window.left, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  s.dropped = true;
  if (s.selectionAtDrop >= 0) ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s.selectionAtDrop));
  SetCapture(s.list);
  Redraw(hwnd);
}

ComboState *StateOf(HWND combo) { return ControlState<ComboState>(combo); }

// The selection moved by keyboard: the field follows and the parent hears CBN_SELCHANGE.
void KeySelect(HWND hwnd, ComboState &s, int index) {
  int count = static_cast<int>(ToList(s, LB_GETCOUNT));
  if (!count) return;
  index = std::clamp(index, 0, count - 1);
  if (index == CurSel(s)) return;
  ToList(s, LB_SETCURSEL, static_cast<WPARAM>(index));
  UpdateField(hwnd, s);
  s.notified = index;
  NotifyParent(hwnd, CBN_SELCHANGE);
}

void ToggleDropDown(HWND hwnd, ComboState &s) {
  if (s.dropped) ComboChoose(hwnd, CurSel(s), true);
  else DropDown(hwnd, s);
}

void OnKeyDown(HWND hwnd, ComboState &s, UINT vk, bool alt) {
  if (vk == VK_F4 || (alt && (vk == VK_UP || vk == VK_DOWN))) {
    ToggleDropDown(hwnd, s);
    return;
  }
  if (s.dropped && vk == VK_RETURN) {
    ComboChoose(hwnd, CurSel(s), true);
    return;
  }
  if (s.dropped && vk == VK_ESCAPE) {
    ComboCancel(hwnd);
    return;
  }
  if (!s.dropped && s.extendedUI && vk == VK_DOWN) {
    DropDown(hwnd, s);
    return;
  }
  int sel = CurSel(s), count = static_cast<int>(ToList(s, LB_GETCOUNT));
  int page = s.list ? ListVisibleCount(s.list, *ControlState<ListBoxState>(s.list)) : 1;
  switch (vk) {
    case VK_UP: KeySelect(hwnd, s, sel < 0 ? 0 : sel - 1); break;
    case VK_DOWN: KeySelect(hwnd, s, sel + 1); break;
    case VK_PRIOR: KeySelect(hwnd, s, sel - page + 1); break;
    case VK_NEXT: KeySelect(hwnd, s, sel + page - 1); break;
    case VK_HOME:
      if (!s.edit) KeySelect(hwnd, s, 0);
      break;
    case VK_END:
      if (!s.edit) KeySelect(hwnd, s, count - 1);
      break;
    default: break;
  }
}

LRESULT ComboListMessage(HWND hwnd, ComboState &s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case CB_ADDSTRING: return ToList(s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return ToList(s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      int sel = CurSel(s);
      LRESULT r = ToList(s, LB_DELETESTRING, wParam, lParam);
      if (r != LB_ERR && static_cast<int>(wParam) == sel) UpdateField(hwnd, s);
      return r;
    }
    case CB_RESETCONTENT:
      ToList(s, LB_RESETCONTENT);
      UpdateField(hwnd, s);
      return CB_OKAY;
    case CB_GETCOUNT: return ToList(s, LB_GETCOUNT);
    case CB_GETCURSEL: return ToList(s, LB_GETCURSEL);
    case CB_SETCURSEL: {
      LRESULT r = ToList(s, LB_SETCURSEL, wParam);
      UpdateField(hwnd, s);
      return r;
    }
    case CB_GETLBTEXT: return ToList(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(s, LB_GETTEXTLEN, wParam);
    case CB_FINDSTRING: return ToList(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      LRESULT r = ToList(s, LB_SELECTSTRING, wParam, lParam);
      if (r != LB_ERR) UpdateField(hwnd, s);
      return r;
    }
    case CB_GETITEMDATA: return ToList(s, LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA: return ToList(s, LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX: return ToList(s, LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return ToList(s, LB_SETTOPINDEX, wParam) == LB_ERR ? CB_ERR : 0;
    case CB_GETHORIZONTALEXTENT: return ToList(s, LB_GETHORIZONTALEXTENT);
    case CB_SETHORIZONTALEXTENT: return ToList(s, LB_SETHORIZONTALEXTENT, wParam);
    case CB_INITSTORAGE: return ToList(s, LB_INITSTORAGE, wParam, lParam);
    default: return CB_ERR;
  }
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState *s = StateOf(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      AttachControlState<ComboState>(hwnd);
      // The scroll bars of the style belong to the list.
      if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style & ~(WS_VSCROLL | WS_HSCROLL)));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE: {
      auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
      s->fieldHeight = MeasureDC(nullptr).Metrics().tmHeight;
      if (IsOwnerDraw(style)) {
        MEASUREITEMSTRUCT mis{ODT_COMBOBOX, static_cast<UINT>(ControlId(hwnd)), static_cast<UINT>(-1),
                              static_cast<UINT>(cs->cx), static_cast<UINT>(s->fieldHeight), 0};
        SendMessageW(NotifyTarget(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        if (mis.itemHeight > 0) s->fieldHeight = static_cast<int>(mis.itemHeight);
      }
      DWORD listStyle = LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;
      if (style & CBS_SORT) listStyle |= LBS_SORT;
      if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
      if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
      if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
      if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
      bool simple = ComboType(style) == CBS_SIMPLE;
      ComboListCreate create{kComboListMagic, hwnd, !simple};
      if (simple) {
        s->list = CreateWindowExW(WS_EX_CLIENTEDGE, u"ComboLBox", nullptr, WS_CHILD | WS_VISIBLE | listStyle, 0, 0, 0,
                                  0, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)), cs->hInstance,
                                  &create);
      } else {
        s->listHeight = std::max(0, cs->cy - FieldWindowHeight(*s));
        s->list = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", nullptr, WS_POPUP | WS_BORDER | listStyle, 0, 0,
                                  cs->cx, s->listHeight, hwnd, nullptr, cs->hInstance, &create);
      }
      if (!s->list) return -1;
      if (HasEdit(style)) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0) |
                          ((style & CBS_UPPERCASE) ? ES_UPPERCASE : 0) | ((style & CBS_LOWERCASE) ? ES_LOWERCASE : 0);
        s->edit = CreateWindowExW(0, u"Edit", cs->lpszName, editStyle, 0, 0, 0, 0, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), cs->hInstance, nullptr);
        if (!s->edit) return -1;
        SetEditCombo(s->edit, hwnd);
      }
      FitHeight(hwnd, *s);
      Layout(hwnd, *s);
      return 0;
    }
    case WM_DESTROY:
      if (s->list && !(GetWindowLongPtrW(s->list, GWL_STYLE) & WS_CHILD) && IsWindow(s->list)) DestroyWindow(s->list);
      s->list = nullptr;
      return 0;
    case WM_NCDESTROY:
      DetachControlState<ComboState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControl(hwnd, msg, wParam, [&](HDC dc) { PaintCombo(hwnd, dc, *s); });
    case WM_SIZE: Layout(hwnd, *s); return 0;
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, static_cast<BOOL>(wParam));
      if (s->list && ComboType(style) == CBS_SIMPLE) EnableWindow(s->list, static_cast<BOOL>(wParam));
      Redraw(hwnd);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->edit) SendMessageW(s->edit, WM_SETFONT, wParam, lParam);
      if (s->list) SendMessageW(s->list, WM_SETFONT, wParam, lParam);
      if (!IsOwnerDraw(style)) s->fieldHeight = MeasureDC(s->font).Metrics().tmHeight;
      FitHeight(hwnd, *s);
      Layout(hwnd, *s);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
      if (s->edit) return SetWindowTextW(s->edit, reinterpret_cast<LPCWSTR>(lParam));
      {
        LRESULT found = lParam ? ToList(*s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam) : LB_ERR;
        if (found == LB_ERR) return CB_ERR;
        ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(found));
        UpdateField(hwnd, *s);
        return TRUE;
      }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (s->edit) return SendMessageW(s->edit, msg, wParam, lParam);
      int sel = CurSel(*s);
      std::u16string text = sel >= 0 ? ItemText(*s, sel) : std::u16string();
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      auto *buffer = reinterpret_cast<WCHAR *>(lParam);
      int size = static_cast<int>(wParam);
      if (!buffer || size <= 0) return 0;
      int n = std::min(size - 1, static_cast<int>(text.size()));
      std::copy(text.begin(), text.begin() + n, buffer);
      buffer[n] = 0;
      return n;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      auto *m = reinterpret_cast<const MSG *>(lParam);
      if (m && m->message == WM_KEYDOWN && s->dropped && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFOCUS:
      if (s->edit) {
        SetFocus(s->edit);
        return 0;
      }
      s->focused = true;
      Redraw(hwnd);
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (s->edit) return 0;
      if (s->dropped) ComboCancel(hwnd);
      s->focused = false;
      Redraw(hwnd);
      NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      WORD code = HIWORD(wParam);
      if (from && from == s->edit) {
        switch (code) {
          case EN_SETFOCUS:
            s->focused = true;
            SendMessageW(s->edit, EM_SETSEL, 0, -1);
            NotifyParent(hwnd, CBN_SETFOCUS);
            break;
          case EN_KILLFOCUS:
            if (s->dropped) ComboCancel(hwnd);
            s->focused = false;
            NotifyParent(hwnd, CBN_KILLFOCUS);
            break;
          case EN_CHANGE:
            if (!s->settingText) NotifyParent(hwnd, CBN_EDITCHANGE);
            break;
          case EN_UPDATE:
            if (!s->settingText) NotifyParent(hwnd, CBN_EDITUPDATE);
            break;
          default: break;
        }
      } else if (from && from == s->list && code == LBN_DBLCLK) {
        NotifyParent(hwnd, CBN_DBLCLK);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      RECT button = ButtonRect(hwnd);
      if (s->edit) {
        if (!PtInRect(&button, pt)) return 0;
        if (GetFocus() != s->edit) SetFocus(s->edit);
      } else if (GetFocus() != hwnd) {
        SetFocus(hwnd);
      }
      ToggleDropDown(hwnd, *s);
      return 0;
    }
    case WM_KEYDOWN: OnKeyDown(hwnd, *s, static_cast<UINT>(wParam), false); return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN) {
        OnKeyDown(hwnd, *s, static_cast<UINT>(wParam), true);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CHAR:
      if (!s->edit && wParam >= u' ') {
        WCHAR text[2] = {static_cast<WCHAR>(wParam), 0};
        LRESULT found = ToList(*s, LB_FINDSTRING, static_cast<WPARAM>(CurSel(*s)), reinterpret_cast<LPARAM>(text));
        if (found != LB_ERR) KeySelect(hwnd, *s, static_cast<int>(found));
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (!s->dropped) OnKeyDown(hwnd, *s, static_cast<short>(HIWORD(wParam)) > 0 ? VK_UP : VK_DOWN, false);
      return 0;
    case CB_LIMITTEXT:
      if (!s->edit) return CB_ERR;
      SendMessageW(s->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!s->edit) return CB_ERR;
      return SendMessageW(s->edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      SendMessageW(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                   static_cast<short>(HIWORD(lParam)));
      return TRUE;
    case CB_SHOWDROPDOWN:
      if (wParam) DropDown(hwnd, *s);
      else if (s->dropped) ComboChoose(hwnd, CurSel(*s), true);
      return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT window;
      GetWindowRect(hwnd, &window);
      window.bottom = window.top + FieldWindowHeight(*s) + s->listHeight;
      if (lParam) *reinterpret_cast<RECT *>(lParam) = window;
      return CB_OKAY;
    }
    case CB_SETITEMHEIGHT: {
      int height = static_cast<int>(lParam);
      if (height <= 0 || height > 255) return CB_ERR;
      if (static_cast<int>(wParam) == -1) {
        s->fieldHeight = height;
        FitHeight(hwnd, *s);
        Layout(hwnd, *s);
        Redraw(hwnd);
        return CB_OKAY;
      }
      return ToList(*s, LB_SETITEMHEIGHT, wParam, MAKELPARAM(height, 0));
    }
    case CB_GETITEMHEIGHT:
      if (static_cast<int>(wParam) == -1) return s->fieldHeight;
      return ToList(*s, LB_GETITEMHEIGHT, wParam);
    case CB_SETEXTENDEDUI: s->extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return s->extendedUI;
    case CB_SETDROPPEDWIDTH: {
      s->droppedWidth = static_cast<int>(wParam);
      RECT window;
      GetWindowRect(hwnd, &window);
      return std::max(static_cast<int>(RectWidth(window)), s->droppedWidth);
    }
    case CB_GETDROPPEDWIDTH: {
      RECT window;
      GetWindowRect(hwnd, &window);
      return std::max(static_cast<int>(RectWidth(window)), s->droppedWidth);
    }
    case CB_GETCOMBOBOXINFO: return GetComboBoxInfo(hwnd, reinterpret_cast<PCOMBOBOXINFO>(lParam));
    case CB_DIR: return CB_ERR;
    default:
      if (msg >= CB_GETEDITSEL && msg <= CB_INITSTORAGE) return ComboListMessage(hwnd, *s, msg, wParam, lParam);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterCombo() { RegisterControlClass(u"ComboBox", ComboProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 32512); }
const SystemClassInit g_combo(RegisterCombo);

}  // namespace

RECT ButtonRect(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (ComboType(StyleOf(hwnd)) == CBS_SIMPLE) return RECT{0, 0, 0, 0};
  InflateRect(&rc, -2, -2);
  rc.left = std::max(rc.left, rc.right - GetSystemMetrics(SM_CXVSCROLL));
  return rc;
}

// The area inside the border left of the button (the whole edit area for a simple combo).
RECT FieldRect(HWND hwnd, const ComboState &s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (ComboType(StyleOf(hwnd)) == CBS_SIMPLE) rc.bottom = FieldWindowHeight(s);
  InflateRect(&rc, -2, -2);
  RECT button = ButtonRect(hwnd);
  if (button.right > button.left) rc.right = button.left;
  return rc;
}

std::u16string ItemText(const ComboState &s, int index) {
  LRESULT length = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (length == LB_ERR || length <= 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  ToList(s, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

void ComboChoose(HWND combo, int index, bool commit) {
  ComboState *s = StateOf(combo);
  if (!s) return;
  int before = commit ? s->notified : -2;
  if (index >= 0) ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(index));
  UpdateField(combo, *s);
  if (!commit) {
    NotifyParent(combo, CBN_SELCHANGE);
    return;
  }
  if (index != before && index >= 0) NotifyParent(combo, CBN_SELCHANGE);
  if (!s->dropped) return;
  NotifyParent(combo, CBN_SELENDOK);
  CloseList(combo, *s);
  NotifyParent(combo, CBN_CLOSEUP);
}

void ComboCancel(HWND combo) {
  ComboState *s = StateOf(combo);
  if (!s || !s->dropped) return;
  ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(s->selectionAtDrop));
  UpdateField(combo, *s);
  // Keys may have moved the selection meanwhile: the parent hears that it went back.
  if (s->notified != s->selectionAtDrop) NotifyParent(combo, CBN_SELCHANGE);
  NotifyParent(combo, CBN_SELENDCANCEL);
  CloseList(combo, *s);
  NotifyParent(combo, CBN_CLOSEUP);
}

}  // namespace user32

using namespace user32;

BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
  bool isCombo = IsWindow(hwndCombo) &&
                 GetClassLongPtrW(hwndCombo, GCLP_WNDPROC) == reinterpret_cast<ULONG_PTR>(ComboProc);
  ComboState *s = isCombo ? StateOf(hwndCombo) : nullptr;
  if (!pcbi || pcbi->cbSize != sizeof(COMBOBOXINFO) || !s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD style = StyleOf(hwndCombo);
  pcbi->rcItem = FieldRect(hwndCombo, *s);
  pcbi->rcButton = ButtonRect(hwndCombo);
  pcbi->stateButton = ComboType(style) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE : (s->dropped ? STATE_SYSTEM_PRESSED : 0);
  pcbi->hwndCombo = hwndCombo;
  pcbi->hwndItem = s->edit ? s->edit : hwndCombo;
  pcbi->hwndList = s->list;
  return TRUE;
}
