// The "ListBox" class (and "ComboLBox", the list of a combo box): items with texts and data,
// sorting, single and multiple selection by mouse and keyboard, owner drawing, scrolling and
// the LB_* messages and LBN_* notifications.
#include <algorithm>
#include <cstring>

#include "listbox_private.h"
#include "system_classes.h"

namespace user32 {
namespace {
// The user moved to |index|: the selection follows as the list's style says.
void UserSelect(HWND list, ListBoxState &s, int index, bool shift, bool control, bool toggle) {
  if (index < 0 || index >= ListCount(s)) return;
  DWORD style = StyleOf(list);
  bool changed = false;
  if (style & LBS_NOSEL) {
    s.caretIndex = index;
  } else if (style & LBS_MULTIPLESEL) {
    s.caretIndex = index;
    if (toggle) {
      s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
      changed = true;
    }
  } else if (style & LBS_EXTENDEDSEL) {
    if (shift) {
      for (ListItem &item : s.items) item.selected = false;
      ListSelectRange(s, s.anchor, index, true);
    } else if (control) {
      s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
      s.anchor = index;
    } else {
      for (ListItem &item : s.items) item.selected = false;
      s.items[static_cast<size_t>(index)].selected = true;
      s.anchor = index;
    }
    s.caretIndex = index;
    changed = true;
  } else {
    changed = s.selected != index;
    s.selected = s.caretIndex = index;
  }
  ListEnsureVisible(list, s, index);
  ListChanged(list, s);
  if (changed) {
    if (s.combo && !s.comboPopup) ComboChoose(s.combo, index, false);
    else ListNotify(list, s, LBN_SELCHANGE);
  }
}

void OnKeyDown(HWND list, ListBoxState &s, UINT vk) {
  DWORD style = StyleOf(list);
  int index = s.caretIndex;
  if (style & LBS_WANTKEYBOARDINPUT) {
    LRESULT r = SendMessageW(ListOwner(list, s), WM_VKEYTOITEM, MAKEWPARAM(vk, index), reinterpret_cast<LPARAM>(list));
    if (r == -2) return;
    if (r >= 0) {
      UserSelect(list, s, static_cast<int>(r), false, false, false);
      return;
    }
  }
  int count = ListCount(s), page = ListVisibleCount(list, s);
  if (!count) return;
  bool multi = ListIsMulti(style);
  int current = multi ? index : (s.selected >= 0 ? s.selected : -1);
  switch (vk) {
    case VK_UP: index = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: index = current < 0 ? 0 : current + 1; break;
    case VK_PRIOR: index = current - page + 1; break;
    case VK_NEXT: index = current + page - 1; break;
    case VK_HOME: index = 0; break;
    case VK_END: index = count - 1; break;
    case VK_SPACE:
      if (style & LBS_MULTIPLESEL) UserSelect(list, s, index, false, false, true);
      return;
    default: return;
  }
  index = std::clamp(index, 0, count - 1);
  bool shift = GetKeyState(VK_SHIFT) < 0;
  if (style & LBS_MULTIPLESEL) {
    s.caretIndex = index;
    ListEnsureVisible(list, s, index);
    ListChanged(list, s);
    return;
  }
  UserSelect(list, s, index, shift, false, false);
}

void OnChar(HWND list, ListBoxState &s, WCHAR ch) {
  DWORD style = StyleOf(list);
  if (style & LBS_WANTKEYBOARDINPUT) {
    LRESULT r =
        SendMessageW(ListOwner(list, s), WM_CHARTOITEM, MAKEWPARAM(ch, s.caretIndex), reinterpret_cast<LPARAM>(list));
    if (r == -2) return;
    if (r >= 0) {
      UserSelect(list, s, static_cast<int>(r), false, false, false);
      return;
    }
  }
  if (!HasStrings(style) || ch < u' ') return;
  WCHAR text[2] = {ch, 0};
  LRESULT found =
      ListFind(list, s, ListIsMulti(style) ? s.caretIndex : s.selected, reinterpret_cast<LPARAM>(text), false);
  if (found != LB_ERR) UserSelect(list, s, static_cast<int>(found), false, false, false);
}

void OnPopupMouse(HWND list, ListBoxState &s, UINT msg, POINT pt) {
  bool outside = false;
  int index = ListItemAt(list, s, pt, &outside);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!outside && index >= 0 && index != s.selected) {
        s.selected = s.caretIndex = index;
        Redraw(list);
      }
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (outside) ComboCancel(s.combo);
      else s.tracking = true;
      return;
    case WM_LBUTTONUP:
      if (!outside && index >= 0) ComboChoose(s.combo, index, true);
      s.tracking = false;
      return;
    default: return;
  }
}

// Lists that show whole items only get a height of whole items.
void FitIntegralHeight(HWND list, const ListBoxState &s) {
  DWORD style = StyleOf(list);
  if ((style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || s.comboPopup) return;
  RECT client, window;
  GetClientRect(list, &client);
  GetWindowRect(list, &window);
  int extra = RectHeight(client) % std::max(1, s.itemHeight);
  if (extra && RectHeight(client) > s.itemHeight)
    SetWindowPos(list, nullptr, 0, 0, RectWidth(window), RectHeight(window) - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK ListBoxProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBoxState *s = ControlState<ListBoxState>(list);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(list, msg, wParam, lParam);
  if (msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT) return ListMessage(list, *s, msg, wParam, lParam);
  DWORD style = StyleOf(list);
  switch (msg) {
    case WM_NCCREATE: {
      s = AttachControlState<ListBoxState>(list);
      auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
      auto *combo = static_cast<const ComboListCreate *>(cs->lpCreateParams);
      if (combo && combo->magic == kComboListMagic) {
        s->combo = combo->combo;
        s->comboPopup = combo->popup;
      }
      s->itemHeight = MeasureDC(nullptr).Metrics().tmHeight;
      s->wantsScrollBar = (cs->style & WS_VSCROLL) != 0;
      return DefWindowProcW(list, msg, wParam, lParam);
    }
    case WM_CREATE:
      if (style & LBS_OWNERDRAWFIXED) s->itemHeight = ListMeasureItem(list, *s, 0, 0);
      FitIntegralHeight(list, *s);
      ListChanged(list, *s);
      return 0;
    case WM_NCDESTROY:
      ListReset(list, *s);
      DetachControlState<ListBoxState>(list);
      return DefWindowProcW(list, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControl(list, msg, wParam, [&](HDC dc) { PaintListBox(list, dc, *s); });
    case WM_SIZE: ListChanged(list, *s); return 0;
    case WM_ENABLE: Redraw(list); return 0;
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      if (s->redraw) ListChanged(list, *s);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (!(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)))
        s->itemHeight = MeasureDC(s->font).Metrics().tmHeight;
      if (!s->combo) FitIntegralHeight(list, *s);
      if (LOWORD(lParam)) ListChanged(list, *s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(list);
      if (!s->combo) NotifyParent(list, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      Redraw(list);
      if (!s->combo) NotifyParent(list, LBN_KILLFOCUS);
      return 0;
    case WM_MOUSEACTIVATE:
      if (s->comboPopup) return MA_NOACTIVATE;
      return DefWindowProcW(list, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      POINT pt = ClientPoint(lParam);
      if (s->comboPopup) {
        OnPopupMouse(list, *s, msg, pt);
        return 0;
      }
      bool outside = false;
      int index = ListItemAt(list, *s, pt, &outside);
      if (msg == WM_LBUTTONDOWN) {
        if (GetFocus() != list && !s->combo) SetFocus(list);
        s->tracking = true;
        SetCapture(list);
        if (!outside) UserSelect(list, *s, index, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
      } else if (msg == WM_MOUSEMOVE) {
        if (s->tracking && !(style & LBS_MULTIPLESEL) && index >= 0 &&
            index != (ListIsMulti(style) ? s->caretIndex : s->selected))
          UserSelect(list, *s, index, ListIsMulti(style), false, false);
      } else if (msg == WM_LBUTTONUP) {
        if (s->tracking) {
          s->tracking = false;
          if (GetCapture() == list) ReleaseCapture();
        }
      } else if (!outside && index >= 0) {
        if (s->combo) NotifyParent(list, LBN_DBLCLK);
        else ListNotify(list, *s, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_CAPTURECHANGED: s->tracking = false; return 0;
    case WM_KEYDOWN: OnKeyDown(list, *s, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: OnChar(list, *s, static_cast<WCHAR>(wParam)); return 0;
    case WM_VSCROLL: {
      int page = ListVisibleCount(list, *s), top = s->topIndex;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = ListCount(*s); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{sizeof(si), SIF_TRACKPOS};
          GetScrollInfo(list, SB_VERT, &si);
          top = si.nTrackPos;
          break;
        }
        default: return 0;
      }
      s->topIndex = std::clamp(top, 0, std::max(0, ListCount(*s) - page));
      ListChanged(list, *s);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int notches = static_cast<short>(HIWORD(wParam)) / 120;
      s->topIndex = std::clamp(s->topIndex - 3 * notches, 0, std::max(0, ListCount(*s) - ListVisibleCount(list, *s)));
      ListChanged(list, *s);
      return 0;
    }
    default: return DefWindowProcW(list, msg, wParam, lParam);
  }
}

void RegisterListBoxes() {
  RegisterControlClass(u"ListBox", ListBoxProc, CS_DBLCLKS, 32512);
  RegisterControlClass(u"ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, 32512);
}
const SystemClassInit g_listBox(RegisterListBoxes);

}  // namespace

void AttachListToCombo(HWND list, HWND combo, bool popup) {
  if (ListBoxState *s = ControlState<ListBoxState>(list)) {
    s->combo = combo;
    s->comboPopup = popup;
  }
}

}  // namespace user32
