// The "Edit" class: single- and multi-line edit fields with typing, caret movement, selection
// by keyboard and mouse, the clipboard, scrolling and the EN_* notifications.
#include <algorithm>

#include "edit_private.h"
#include "system_classes.h"

namespace user32 {
namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

int PrevIndex(const EditState &s, int i) {
  if (i >= 2 && s.text[static_cast<size_t>(i) - 2] == u'\r' && s.text[static_cast<size_t>(i) - 1] == u'\n')
    return i - 2;
  return std::max(0, i - 1);
}

int NextIndex(const EditState &s, int i) {
  if (i + 1 < s.Length() && s.text[static_cast<size_t>(i)] == u'\r' && s.text[static_cast<size_t>(i) + 1] == u'\n')
    return i + 2;
  return std::min(s.Length(), i + 1);
}

int WordLeft(const EditState &s, int i) {
  while (i > 0 && IsBlank(s.text[static_cast<size_t>(i) - 1])) --i;
  while (i > 0 && !IsBlank(s.text[static_cast<size_t>(i) - 1])) --i;
  return i;
}

int WordRight(const EditState &s, int i) {
  int n = s.Length();
  while (i < n && !IsBlank(s.text[static_cast<size_t>(i)])) ++i;
  while (i < n && IsBlank(s.text[static_cast<size_t>(i)])) ++i;
  return i;
}

void MoveCaret(HWND hwnd, EditState &s, int to, bool extend) {
  EditSetSelection(hwnd, s, extend ? s.anchor : to, to, true);
}

// The index on the line |delta| lines away, at the caret's horizontal position.
int VerticalTarget(HWND hwnd, const EditState &s, int delta) {
  int li = std::clamp(EditLineOf(s, s.caret) + delta, 0, static_cast<int>(s.lines.size()) - 1);
  POINT p = EditCharPosition(hwnd, s, s.caret);
  p.y = s.formatRect.top + (li - s.firstLine) * s.lineHeight;
  return EditCharAt(hwnd, s, p);
}

bool ReadOnlyBeep(HWND hwnd) {
  if (!(StyleOf(hwnd) & ES_READONLY)) return false;
  MessageBeep(0xFFFFFFFF);
  return true;
}

void Delete(HWND hwnd, EditState &s, bool forward) {
  if (ReadOnlyBeep(hwnd)) return;
  if (s.SelStart() == s.SelEnd()) {
    int other = forward ? NextIndex(s, s.caret) : PrevIndex(s, s.caret);
    if (other == s.caret) return;
    s.anchor = other;
  }
  EditReplaceSelection(hwnd, s, winplat::wstring(), true, EditInput::kProgram);
}

bool ForwardToCombo(EditState &s, UINT vk, LPARAM lParam) {
  if (!s.combo) return false;
  bool dropped = SendMessageW(s.combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
  bool list = vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_F4;
  if (!list && !(dropped && (vk == VK_RETURN || vk == VK_ESCAPE))) return false;
  SendMessageW(s.combo, WM_KEYDOWN, vk, lParam);
  return true;
}

void OnKeyDown(HWND hwnd, EditState &s, UINT vk, LPARAM lParam) {
  if (ForwardToCombo(s, vk, lParam)) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  bool multi = IsMultiLine(hwnd);
  switch (vk) {
    case VK_LEFT:
      if (!shift && s.SelStart() != s.SelEnd() && !control) MoveCaret(hwnd, s, s.SelStart(), false);
      else MoveCaret(hwnd, s, control ? WordLeft(s, s.caret) : PrevIndex(s, s.caret), shift);
      break;
    case VK_RIGHT:
      if (!shift && s.SelStart() != s.SelEnd() && !control) MoveCaret(hwnd, s, s.SelEnd(), false);
      else MoveCaret(hwnd, s, control ? WordRight(s, s.caret) : NextIndex(s, s.caret), shift);
      break;
    case VK_HOME: {
      const EditLine &line = s.lines[static_cast<size_t>(EditLineOf(s, s.caret))];
      MoveCaret(hwnd, s, control || !multi ? 0 : line.start, shift);
      break;
    }
    case VK_END: {
      const EditLine &line = s.lines[static_cast<size_t>(EditLineOf(s, s.caret))];
      MoveCaret(hwnd, s, control || !multi ? s.Length() : line.start + line.length, shift);
      break;
    }
    case VK_UP:
    case VK_DOWN:
      if (multi) MoveCaret(hwnd, s, VerticalTarget(hwnd, s, vk == VK_UP ? -1 : 1), shift);
      else MoveCaret(hwnd, s, vk == VK_UP ? PrevIndex(s, s.caret) : NextIndex(s, s.caret), shift);
      break;
    case VK_PRIOR:
    case VK_NEXT:
      if (multi) {
        int page = EditVisibleLines(s);
        MoveCaret(hwnd, s, VerticalTarget(hwnd, s, vk == VK_PRIOR ? -page : page), shift);
      }
      break;
    case VK_DELETE:
      if (shift) {
        EditCopy(hwnd, s);
        if (s.SelStart() != s.SelEnd()) Delete(hwnd, s, true);
      } else {
        Delete(hwnd, s, true);
      }
      break;
    case VK_INSERT:
      if (control) EditCopy(hwnd, s);
      else if (shift) EditPaste(hwnd, s);
      break;
    default: break;
  }
}

void OnChar(HWND hwnd, EditState &s, WCHAR ch) {
  switch (ch) {
    case 0x01: EditSetSelection(hwnd, s, 0, s.Length(), true); return;  // Ctrl+A
    case 0x03: EditCopy(hwnd, s); return;                             // Ctrl+C
    case 0x16:                                                        // Ctrl+V
      if (!ReadOnlyBeep(hwnd)) EditPaste(hwnd, s);
      return;
    case 0x18:  // Ctrl+X
      if (ReadOnlyBeep(hwnd)) return;
      EditCopy(hwnd, s);
      if (!s.passwordChar && s.SelStart() != s.SelEnd()) Delete(hwnd, s, true);
      return;
    case 0x1A:  // Ctrl+Z
      if (!ReadOnlyBeep(hwnd)) EditUndo(hwnd, s);
      return;
    case VK_BACK: Delete(hwnd, s, false); return;
    case u'\r':
      if (IsMultiLine(hwnd) && !ReadOnlyBeep(hwnd)) EditReplaceSelection(hwnd, s, u"\r\n", true, EditInput::kTyped);
      return;
    case u'\t':
      if (IsMultiLine(hwnd) && !ReadOnlyBeep(hwnd)) EditReplaceSelection(hwnd, s, u"\t", true, EditInput::kTyped);
      return;
    default: break;
  }
  if (ch < u' ' || ReadOnlyBeep(hwnd)) return;
  EditReplaceSelection(hwnd, s, winplat::wstring(1, ch), true, EditInput::kTyped);
}

POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

void OnScroll(HWND hwnd, EditState &s, bool vertical, WORD code, int thumb) {
  if (vertical) {
    int page = EditVisibleLines(s), last = std::max(0, static_cast<int>(s.lines.size()) - page);
    int pos = s.firstLine;
    switch (code) {
      case SB_LINEUP: --pos; break;
      case SB_LINEDOWN: ++pos; break;
      case SB_PAGEUP: pos -= page; break;
      case SB_PAGEDOWN: pos += page; break;
      case SB_TOP: pos = 0; break;
      case SB_BOTTOM: pos = last; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: pos = thumb; break;
      default: return;
    }
    s.firstLine = std::clamp(pos, 0, last);
  } else {
    int step = std::max(1, MeasureDC(s.font).Metrics().tmAveCharWidth), width = RectWidth(s.formatRect);
    int pos = s.scrollX;
    switch (code) {
      case SB_LINELEFT: pos -= step; break;
      case SB_LINERIGHT: pos += step; break;
      case SB_PAGELEFT: pos -= width; break;
      case SB_PAGERIGHT: pos += width; break;
      case SB_LEFT: pos = 0; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: pos = thumb; break;
      default: return;
    }
    s.scrollX = std::max(0, pos);
  }
  EditRefresh(hwnd, s, false);
  NotifyParent(hwnd, vertical ? EN_VSCROLL : EN_HSCROLL);
}

LRESULT DialogCode(HWND hwnd, const EditState &s, const MSG *m) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (m && m->message == WM_KEYDOWN) {
    if (IsMultiLine(hwnd) && m->wParam == VK_RETURN && (StyleOf(hwnd) & ES_WANTRETURN)) code |= DLGC_WANTMESSAGE;
    if (s.combo && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) &&
        SendMessageW(s.combo, CB_GETDROPPEDSTATE, 0, 0))
      code |= DLGC_WANTMESSAGE;
  }
  return code;
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState *s = ControlState<EditState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (s && EditMessage(hwnd, *s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_NCCREATE: {
      s = AttachControlState<EditState>(hwnd);
      auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
      if ((cs->style & ES_PASSWORD) && !(cs->style & ES_MULTILINE)) s->passwordChar = u'*';
      s->scrollBars = static_cast<DWORD>(cs->style) & (WS_HSCROLL | WS_VSCROLL);
      // A horizontal scroll bar means lines are not wrapped.
      if ((cs->style & ES_MULTILINE) && (cs->style & WS_HSCROLL))
        SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(hwnd) | ES_AUTOHSCROLL));
      s->leftMargin = s->rightMargin = 2;
      if (cs->lpszName && cs->lpszName[0] != 0xFFFF) s->text = cs->lpszName;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE: EditLayout(hwnd, *s); return 0;
    case WM_NCDESTROY:
      DetachControlState<EditState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControl(hwnd, msg, wParam, [&](HDC dc) { PaintEdit(hwnd, dc, *s); });
    case WM_SIZE: EditRefresh(hwnd, *s, false); return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED: Redraw(hwnd); return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      EditLayout(hwnd, *s);
      if (s->focused) {
        DestroyCaret();
        CreateCaret(hwnd, nullptr, 1, s->lineHeight);
        EditPlaceCaret(hwnd, *s);
        ShowCaret(hwnd);
      }
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
      DefWindowProcW(hwnd, msg, wParam, lParam);
      EditSetText(hwnd, *s, reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      auto *buffer = reinterpret_cast<WCHAR *>(lParam);
      int size = static_cast<int>(wParam);
      if (!buffer || size <= 0) return 0;
      int n = std::min(size - 1, s->Length());
      std::copy(s->text.begin(), s->text.begin() + n, buffer);
      buffer[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH: return s->Length();
    case WM_GETDLGCODE: return DialogCode(hwnd, *s, reinterpret_cast<const MSG *>(lParam));
    case WM_SETFOCUS:
      s->focused = true;
      CreateCaret(hwnd, nullptr, 1, s->lineHeight);
      EditPlaceCaret(hwnd, *s);
      ShowCaret(hwnd);
      Redraw(hwnd);
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      s->typingRun = false;
      HideCaret(hwnd);
      DestroyCaret();
      Redraw(hwnd);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: OnKeyDown(hwnd, *s, static_cast<UINT>(wParam), lParam); return 0;
    case WM_CHAR: OnChar(hwnd, *s, static_cast<WCHAR>(wParam)); return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      int index = EditCharAt(hwnd, *s, PointOf(lParam));
      bool extend = (wParam & MK_SHIFT) != 0;
      EditSetSelection(hwnd, *s, extend ? s->anchor : index, index, true);
      s->tracking = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking) EditSetSelection(hwnd, *s, s->anchor, EditCharAt(hwnd, *s, PointOf(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: s->tracking = false; return 0;
    case WM_LBUTTONDBLCLK: {
      int index = EditCharAt(hwnd, *s, PointOf(lParam));
      int start = index, end = index;
      while (start > 0 && !IsBlank(s->text[static_cast<size_t>(start) - 1])) --start;
      while (end < s->Length() && !IsBlank(s->text[static_cast<size_t>(end)])) ++end;
      EditSetSelection(hwnd, *s, start, end, true);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      SCROLLINFO si{sizeof(si), SIF_TRACKPOS};
      GetScrollInfo(hwnd, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, &si);
      OnScroll(hwnd, *s, msg == WM_VSCROLL, LOWORD(wParam), si.nTrackPos);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (IsMultiLine(hwnd)) {
        int notches = static_cast<short>(HIWORD(wParam)) / 120;
        for (int i = 0; i < 3 * std::abs(notches); ++i)
          OnScroll(hwnd, *s, true, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      }
      return 0;
    case WM_COPY: EditCopy(hwnd, *s); return 0;
    case WM_PASTE: EditPaste(hwnd, *s); return 0;
    case WM_CUT:
      if (StyleOf(hwnd) & ES_READONLY) return 0;
      EditCopy(hwnd, *s);
      if (s->SelStart() != s->SelEnd()) EditReplaceSelection(hwnd, *s, winplat::wstring(), true, EditInput::kProgram);
      return 0;
    case WM_CLEAR:
      if (!(StyleOf(hwnd) & ES_READONLY) && s->SelStart() != s->SelEnd())
        EditReplaceSelection(hwnd, *s, winplat::wstring(), true, EditInput::kProgram);
      return 0;
    case WM_UNDO: return EditUndo(hwnd, *s);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterEdit() { RegisterControlClass(u"Edit", EditProc, CS_DBLCLKS, 32513); }
const SystemClassInit g_edit(RegisterEdit);

}  // namespace

void EditUpdateScrollBars(HWND hwnd, const EditState &s) {
  static thread_local bool busy = false;
  DWORD bars = s.scrollBars;
  if (busy || !bars || !IsMultiLine(hwnd)) return;
  busy = true;
  if (bars & WS_VSCROLL) {
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
    si.nMax = std::max(0, static_cast<int>(s.lines.size()) - 1);
    si.nPage = static_cast<UINT>(EditVisibleLines(s));
    si.nPos = s.firstLine;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (bars & WS_HSCROLL) {
    int widest = 0;
    for (const EditLine &line : s.lines) widest = std::max(widest, line.x.back());
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
    si.nMax = widest;
    si.nPage = static_cast<UINT>(std::max(1, RectWidth(s.formatRect)));
    si.nPos = s.scrollX;
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
  busy = false;
}

void SetEditCombo(HWND edit, HWND combo) {
  if (EditState *s = ControlState<EditState>(edit)) s->combo = combo;
}

}  // namespace user32
