// Edit control text operations: replacing the selection within the limits, undo, the
// clipboard, WM_SETTEXT and the EM_* messages.
#include <algorithm>
#include <cstring>

#include "edit_private.h"

namespace user32 {
namespace {

winplat::wstring ConvertCase(DWORD style, winplat::wstring text) {
  if (style & ES_UPPERCASE) {
    for (WCHAR &c : text) c = winplat::UpcaseChar(c);
  } else if (style & ES_LOWERCASE) {
    for (WCHAR &c : text) c = winplat::DowncaseChar(c);
  }
  return text;
}

bool FitsOneLine(const EditState &s, const winplat::wstring &text) {
  MeasureDC measure(s.font);
  winplat::wstring shown = s.passwordChar ? winplat::wstring(text.size(), s.passwordChar) : text;
  return measure.Extent(shown.c_str(), static_cast<int>(shown.size())).cx <= RectWidth(s.formatRect);
}

void SaveUndo(EditState &s) {
  s.undoText = s.text;
  s.undoAnchor = s.anchor;
  s.undoCaret = s.caret;
  s.canUndo = true;
}

// After the text changed: EN_UPDATE before the repaint, EN_CHANGE after it.
void TextChanged(HWND hwnd, EditState &s, bool notify) {
  EditLayout(hwnd, s);
  EditScrollToCaret(hwnd, s);
  EditUpdateScrollBars(hwnd, s);
  if (notify) NotifyParent(hwnd, EN_UPDATE);
  Redraw(hwnd);
  EditPlaceCaret(hwnd, s);
  if (notify) NotifyParent(hwnd, EN_CHANGE);
}

int LineIndexFor(const EditState &s, WPARAM line) {
  int n = static_cast<int>(s.lines.size());
  int li = static_cast<int>(line) == -1 ? EditLineOf(s, s.caret) : static_cast<int>(line);
  if (li < 0 || li >= n) return -1;
  return s.lines[static_cast<size_t>(li)].start;
}

}  // namespace

void EditRefresh(HWND hwnd, EditState &s, bool scroll) {
  EditLayout(hwnd, s);
  if (scroll) EditScrollToCaret(hwnd, s);
  EditUpdateScrollBars(hwnd, s);
  Redraw(hwnd);
  EditPlaceCaret(hwnd, s);
}

void EditSetSelection(HWND hwnd, EditState &s, int anchor, int caret, bool scroll) {
  s.anchor = std::clamp(anchor, 0, s.Length());
  s.caret = std::clamp(caret, 0, s.Length());
  s.typingRun = false;
  if (scroll) EditScrollToCaret(hwnd, s);
  EditUpdateScrollBars(hwnd, s);
  Redraw(hwnd);
  EditPlaceCaret(hwnd, s);
}

bool EditReplaceSelection(HWND hwnd, EditState &s, winplat::wstring insert, bool canUndo, EditInput input) {
  DWORD style = StyleOf(hwnd);
  if (!IsMultiLine(hwnd)) {
    size_t cut = insert.find_first_of(u"\r\n");
    if (cut != winplat::wstring::npos) insert.resize(cut);
  }
  insert = ConvertCase(style, std::move(insert));
  if (input == EditInput::kTyped && (style & ES_NUMBER)) {
    for (WCHAR c : insert) {
      if (c < u'0' || c > u'9') {
        MessageBeep(0xFFFFFFFF);
        return false;
      }
    }
  }
  int start = s.SelStart(), end = s.SelEnd();
  bool truncated = false;
  int64_t room = static_cast<int64_t>(s.limit) - (s.Length() - (end - start));
  if (room < 0) room = 0;
  if (static_cast<int64_t>(insert.size()) > room) {
    insert.resize(static_cast<size_t>(room));
    truncated = true;
  }
  if (input != EditInput::kProgram && !IsMultiLine(hwnd) && !(style & ES_AUTOHSCROLL)) {
    winplat::wstring candidate = s.text;
    candidate.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
    while (!insert.empty() && !FitsOneLine(s, candidate)) {
      insert.pop_back();
      candidate.erase(static_cast<size_t>(start) + insert.size(), 1);
      truncated = true;
    }
  }
  if (insert.empty() && start == end) {
    if (truncated) NotifyParent(hwnd, EN_MAXTEXT);
    return false;
  }
  bool continuesRun = input == EditInput::kTyped && s.typingRun && start == end && start == s.runEnd;
  if (canUndo && !continuesRun) SaveUndo(s);
  if (!canUndo) s.canUndo = false;
  s.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
  s.anchor = s.caret = start + static_cast<int>(insert.size());
  s.typingRun = input == EditInput::kTyped && !insert.empty();
  s.runEnd = s.caret;
  s.modified = true;
  TextChanged(hwnd, s, true);
  if (truncated) NotifyParent(hwnd, EN_MAXTEXT);
  return true;
}

void EditSetText(HWND hwnd, EditState &s, LPCWSTR text) {
  s.text = ConvertCase(StyleOf(hwnd), text ? winplat::wstring(text) : winplat::wstring());
  s.anchor = s.caret = 0;
  s.scrollX = 0;
  s.firstLine = 0;
  s.canUndo = false;
  s.typingRun = false;
  s.modified = false;
  TextChanged(hwnd, s, !IsMultiLine(hwnd));
}

// Undo swaps the text with the one kept before the last change, so a second undo redoes it.
bool EditUndo(HWND hwnd, EditState &s) {
  if (!s.canUndo) return false;
  std::swap(s.text, s.undoText);
  std::swap(s.anchor, s.undoAnchor);
  std::swap(s.caret, s.undoCaret);
  s.anchor = std::clamp(s.anchor, 0, s.Length());
  s.caret = std::clamp(s.caret, 0, s.Length());
  s.typingRun = false;
  s.modified = true;
  TextChanged(hwnd, s, true);
  return true;
}

void EditCopy(HWND hwnd, const EditState &s) {
  if (s.passwordChar || s.SelStart() == s.SelEnd()) return;
  winplat::wstring part =
      s.text.substr(static_cast<size_t>(s.SelStart()), static_cast<size_t>(s.SelEnd() - s.SelStart()));
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(WCHAR));
  if (!memory) return;
  auto *dst = static_cast<WCHAR *>(GlobalLock(memory));
  std::memcpy(dst, part.c_str(), (part.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(memory);
  if (!OpenClipboard(hwnd)) {
    GlobalFree(memory);
    return;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  CloseClipboard();
}

void EditPaste(HWND hwnd, EditState &s) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  if (!OpenClipboard(hwnd)) return;
  winplat::wstring text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto *chars = static_cast<const WCHAR *>(GlobalLock(data))) {
      size_t max = GlobalSize(data) / sizeof(WCHAR), n = 0;
      while (n < max && chars[n]) ++n;
      text.assign(chars, n);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  if (!text.empty()) EditReplaceSelection(hwnd, s, std::move(text), true, EditInput::kPasted);
}

bool EditMessage(HWND hwnd, EditState &s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  bool multi = IsMultiLine(hwnd);
  *result = 0;
  switch (msg) {
    case EM_GETSEL: {
      DWORD start = static_cast<DWORD>(s.SelStart()), end = static_cast<DWORD>(s.SelEnd());
      if (wParam) *reinterpret_cast<DWORD *>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD *>(lParam) = end;
      *result = (start > 0xFFFF || end > 0xFFFF) ? -1 : MAKELRESULT(start, end);
      return true;
    }
    case EM_SETSEL: {
      int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
      if (start == -1) {
        EditSetSelection(hwnd, s, s.caret, s.caret, false);
        return true;
      }
      if (end == -1 || end > s.Length()) end = s.Length();
      EditSetSelection(hwnd, s, start, end, false);
      return true;
    }
    case EM_REPLACESEL: {
      auto text = reinterpret_cast<LPCWSTR>(lParam);
      EditReplaceSelection(hwnd, s, text ? winplat::wstring(text) : winplat::wstring(), wParam != 0,
                           EditInput::kProgram);
      return true;
    }
    case EM_GETLINECOUNT: *result = multi ? static_cast<LRESULT>(s.lines.size()) : 1; return true;
    case EM_LINEINDEX: *result = multi ? LineIndexFor(s, wParam) : 0; return true;
    case EM_LINELENGTH: {
      if (!multi) {
        *result = s.Length();
        return true;
      }
      int index = static_cast<int>(wParam);
      if (index == -1) {
        // The characters of the selection's lines that are not selected.
        const EditLine &first = s.lines[static_cast<size_t>(EditLineOf(s, s.SelStart()))];
        const EditLine &last = s.lines[static_cast<size_t>(EditLineOf(s, s.SelEnd()))];
        *result = (s.SelStart() - first.start) + (last.start + last.length - s.SelEnd());
        return true;
      }
      if (index > s.Length()) index = s.Length();
      *result = s.lines[static_cast<size_t>(EditLineOf(s, index))].length;
      return true;
    }
    case EM_GETLINE: {
      auto *buffer = reinterpret_cast<WCHAR *>(lParam);
      if (!buffer) return true;
      int size = *reinterpret_cast<WORD *>(buffer);
      int li = multi ? static_cast<int>(wParam) : 0;
      if (li < 0 || li >= static_cast<int>(s.lines.size())) return true;
      const EditLine &line = s.lines[static_cast<size_t>(li)];
      int n = std::min(size, line.length);
      std::memcpy(buffer, s.text.c_str() + line.start, static_cast<size_t>(n) * sizeof(WCHAR));
      if (n < size) buffer[n] = 0;
      *result = n;
      return true;
    }
    case EM_LINEFROMCHAR: {
      if (!multi) return true;
      int index = static_cast<int>(wParam);
      *result = EditLineOf(s, index == -1 ? s.SelStart() : std::min(index, s.Length()));
      return true;
    }
    case EM_GETFIRSTVISIBLELINE: {
      if (multi) {
        *result = s.firstLine;
      } else {
        const EditLine &line = s.lines.front();
        int i = 0;
        while (i < line.length && line.x[static_cast<size_t>(i)] < s.scrollX) ++i;
        *result = i;
      }
      return true;
    }
    case EM_SCROLLCARET:
      EditRefresh(hwnd, s, true);
      *result = TRUE;
      return true;
    case EM_LINESCROLL:
      if (!multi) return true;
      s.firstLine = std::clamp(s.firstLine + static_cast<int>(lParam), 0,
                               std::max(0, static_cast<int>(s.lines.size()) - 1));
      if (!WrapsWords(hwnd))
        s.scrollX = std::max(0, s.scrollX + static_cast<int>(wParam) * MeasureDC(s.font).Metrics().tmAveCharWidth);
      EditRefresh(hwnd, s, false);
      *result = TRUE;
      return true;
    case EM_SCROLL: {
      if (!multi) return true;
      int before = s.firstLine, page = EditVisibleLines(s);
      int delta = wParam == SB_LINEUP ? -1 : wParam == SB_LINEDOWN ? 1 : wParam == SB_PAGEUP ? -page
                  : wParam == SB_PAGEDOWN ? page : 0;
      s.firstLine = std::clamp(s.firstLine + delta, 0, std::max(0, static_cast<int>(s.lines.size()) - page));
      EditRefresh(hwnd, s, false);
      *result = MAKELRESULT(static_cast<WORD>(s.firstLine - before), TRUE);
      return true;
    }
    case EM_GETMODIFY: *result = s.modified; return true;
    case EM_SETMODIFY: s.modified = wParam != 0; return true;
    case EM_CANUNDO: *result = s.canUndo; return true;
    case EM_UNDO: *result = EditUndo(hwnd, s); return true;
    case EM_EMPTYUNDOBUFFER:
      s.canUndo = false;
      s.typingRun = false;
      return true;
    case EM_SETREADONLY: {
      DWORD style = StyleOf(hwnd);
      DWORD next = wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
      if (next != style) SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(next));
      Redraw(hwnd);
      *result = TRUE;
      return true;
    }
    case EM_LIMITTEXT: {
      UINT limit = static_cast<UINT>(wParam);
      if (!limit) limit = multi ? 0xFFFFFFFF : 0x7FFFFFFE;
      s.limit = limit;
      return true;
    }
    case EM_GETLIMITTEXT: *result = static_cast<LRESULT>(s.limit); return true;
    case EM_SETPASSWORDCHAR:
      if (multi) return true;
      s.passwordChar = static_cast<WCHAR>(wParam);
      EditRefresh(hwnd, s, true);
      return true;
    case EM_GETPASSWORDCHAR: *result = s.passwordChar; return true;
    case EM_SETMARGINS: {
      int average = MeasureDC(s.font).Metrics().tmAveCharWidth;
      if (wParam & EC_LEFTMARGIN) s.leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? average / 2 : LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN) s.rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? average / 2 : HIWORD(lParam);
      EditRefresh(hwnd, s, true);
      return true;
    }
    case EM_GETMARGINS: *result = MAKELRESULT(s.leftMargin, s.rightMargin); return true;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT *>(lParam) = s.formatRect;
      return true;
    case EM_SETRECT:
      if (lParam) {
        s.formatRect = *reinterpret_cast<const RECT *>(lParam);
        s.customRect = true;
      } else {
        s.customRect = false;
      }
      EditRefresh(hwnd, s, true);
      return true;
    case EM_POSFROMCHAR: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index > s.Length() || (index == s.Length() && index > 0 && !multi)) {
        *result = -1;
        return true;
      }
      POINT p = EditCharPosition(hwnd, s, index);
      *result = MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
      return true;
    }
    case EM_CHARFROMPOS: {
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      int index = EditCharAt(hwnd, s, p);
      *result = MAKELRESULT(static_cast<WORD>(index), static_cast<WORD>(EditLineOf(s, index)));
      return true;
    }
    default: return false;
  }
}

}  // namespace user32
