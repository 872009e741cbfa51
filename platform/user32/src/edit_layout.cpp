// Edit control layout: the format rectangle, hard and word-wrapped lines with their character
// positions, hit testing, scrolling to the caret and painting with the selection.
#include <algorithm>

#include "edit_private.h"

namespace user32 {
namespace {

// Cumulative widths of |count| characters: out[i] is the width of the first i.
std::vector<int> Widths(HDC dc, const WCHAR *text, int count) {
  std::vector<int> out(static_cast<size_t>(count) + 1, 0);
  if (count <= 0) return out;
  std::vector<INT> dx(static_cast<size_t>(count), 0);
  int fit = 0;
  SIZE size{};
  if (GetTextExtentExPointW(dc, text, count, 0, &fit, dx.data(), &size)) {
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i) + 1] = dx[static_cast<size_t>(i)];
  } else {
    for (int i = 0; i < count; ++i) {
      GetTextExtentPoint32W(dc, text, i + 1, &size);
      out[static_cast<size_t>(i) + 1] = size.cx;
    }
  }
  return out;
}

void AddLine(EditState &s, int start, int length, int next, const std::vector<int> &widths, int offset) {
  EditLine line;
  line.start = start;
  line.length = length;
  line.next = next;
  line.x.resize(static_cast<size_t>(length) + 1);
  for (int i = 0; i <= length; ++i)
    line.x[static_cast<size_t>(i)] = widths[static_cast<size_t>(offset + i)] - widths[static_cast<size_t>(offset)];
  s.lines.push_back(std::move(line));
}

// Breaks one paragraph (text between hard breaks) into lines no wider than |width|.
void WrapParagraph(EditState &s, const winplat::wstring &shown, int start, int end, int next, int width,
                   const std::vector<int> &widths, bool wrap) {
  int length = end - start;
  if (!wrap || length == 0) {
    AddLine(s, start, length, next, widths, 0);
    return;
  }
  int pos = 0;
  while (pos < length) {
    int n = 0;
    while (pos + n < length && widths[static_cast<size_t>(pos + n + 1)] - widths[static_cast<size_t>(pos)] <= width)
      ++n;
    if (pos + n >= length) {
      AddLine(s, start + pos, length - pos, next, widths, pos);
      return;
    }
    int lineEnd = pos + std::max(n, 1);
    // Break after the last blank that fits; blanks stay on the line they end.
    for (int j = pos + n; j > pos; --j) {
      if (shown[static_cast<size_t>(start + j)] == u' ') {
        lineEnd = j + 1;
        while (lineEnd < length && shown[static_cast<size_t>(start + lineEnd)] == u' ') ++lineEnd;
        break;
      }
    }
    AddLine(s, start + pos, lineEnd - pos, start + lineEnd, widths, pos);
    pos = lineEnd;
  }
}

int AlignOffset(HWND hwnd, const EditState &s, const EditLine &line) {
  DWORD style = StyleOf(hwnd);
  int room = RectWidth(s.formatRect) - line.x.back();
  if (room <= 0) return 0;
  if (style & ES_CENTER) return room / 2;
  if (style & ES_RIGHT) return room;
  return 0;
}

}  // namespace

winplat::wstring EditDisplayText(const EditState &s) {
  if (!s.passwordChar) return s.text;
  return winplat::wstring(s.text.size(), s.passwordChar);
}

void EditLayout(HWND hwnd, EditState &s) {
  MeasureDC measure(s.font);
  TEXTMETRICW tm = measure.Metrics();
  s.lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 13;
  if (!s.customRect) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    rc.left += s.leftMargin;
    rc.right -= s.rightMargin;
    if (!IsMultiLine(hwnd)) {
      // A single line sits in the middle of the control.
      int spare = RectHeight(rc) - s.lineHeight;
      rc.top += spare > 0 ? spare / 2 : 0;
      rc.bottom = rc.top + s.lineHeight;
    }
    if (rc.right < rc.left) rc.right = rc.left;
    s.formatRect = rc;
  }
  s.lines.clear();
  winplat::wstring shown = EditDisplayText(s);
  int width = std::max(1, RectWidth(s.formatRect));
  if (!IsMultiLine(hwnd)) {
    std::vector<int> widths = Widths(measure.dc(), shown.c_str(), s.Length());
    AddLine(s, 0, s.Length(), s.Length(), widths, 0);
    return;
  }
  bool wrap = WrapsWords(hwnd);
  int start = 0, length = s.Length();
  for (;;) {
    int end = start;
    while (end < length && !(shown[static_cast<size_t>(end)] == u'\r' && end + 1 < length &&
                             shown[static_cast<size_t>(end) + 1] == u'\n'))
      ++end;
    bool hard = end < length;
    int next = hard ? end + 2 : end;
    std::vector<int> widths = Widths(measure.dc(), shown.c_str() + start, end - start);
    WrapParagraph(s, shown, start, end, next, width, widths, wrap);
    if (!hard) break;
    start = next;
  }
  int maxFirst = std::max(0, static_cast<int>(s.lines.size()) - 1);
  if (s.firstLine > maxFirst) s.firstLine = maxFirst;
}

int EditLineOf(const EditState &s, int index) {
  int n = static_cast<int>(s.lines.size());
  for (int i = 0; i < n; ++i) {
    const EditLine &line = s.lines[static_cast<size_t>(i)];
    if (index < line.next || i == n - 1) return i;
    // The end of a soft-wrapped line is the start of the next.
  }
  return 0;
}

int EditVisibleLines(const EditState &s) {
  return std::max(1, RectHeight(s.formatRect) / std::max(1, s.lineHeight));
}

POINT EditCharPosition(HWND hwnd, const EditState &s, int index) {
  if (s.lines.empty()) return POINT{s.formatRect.left, s.formatRect.top};
  int li = EditLineOf(s, index);
  const EditLine &line = s.lines[static_cast<size_t>(li)];
  int offset = std::clamp(index - line.start, 0, line.length);
  int x = s.formatRect.left - s.scrollX + AlignOffset(hwnd, s, line) + line.x[static_cast<size_t>(offset)];
  int y = s.formatRect.top + (li - s.firstLine) * s.lineHeight;
  return POINT{x, y};
}

int EditCharAt(HWND hwnd, const EditState &s, POINT pt) {
  if (s.lines.empty()) return 0;
  int li = s.firstLine + (pt.y - s.formatRect.top) / std::max(1, s.lineHeight);
  if (pt.y < s.formatRect.top) li = s.firstLine - 1;
  li = std::clamp(li, 0, static_cast<int>(s.lines.size()) - 1);
  const EditLine &line = s.lines[static_cast<size_t>(li)];
  int x = pt.x - (s.formatRect.left - s.scrollX + AlignOffset(hwnd, s, line));
  int best = 0;
  for (int i = 0; i <= line.length; ++i) {
    int mid = i < line.length ? (line.x[static_cast<size_t>(i)] + line.x[static_cast<size_t>(i) + 1]) / 2 : INT32_MAX;
    if (x < mid) {
      best = i;
      break;
    }
    best = i + 1;
  }
  best = std::min(best, line.length);
  // Past the end of a wrapped line the caret stays before the line's last blank.
  if (best == line.length && best > 0 && li + 1 < static_cast<int>(s.lines.size()) &&
      line.next == line.start + line.length)
    best = line.length - 1;
  return line.start + best;
}

bool EditScrollToCaret(HWND hwnd, EditState &s) {
  if (s.lines.empty()) return false;
  bool moved = false;
  int li = EditLineOf(s, s.caret);
  if (IsMultiLine(hwnd)) {
    int visible = EditVisibleLines(s);
    if (li < s.firstLine) {
      s.firstLine = li;
      moved = true;
    } else if (li >= s.firstLine + visible) {
      s.firstLine = li - visible + 1;
      moved = true;
    }
  }
  if (!WrapsWords(hwnd)) {
    const EditLine &line = s.lines[static_cast<size_t>(li)];
    int caretX = line.x[static_cast<size_t>(std::clamp(s.caret - line.start, 0, line.length))];
    int width = RectWidth(s.formatRect);
    int step = std::max(1, width / 4);
    if (caretX - s.scrollX > width) {
      s.scrollX = std::min(caretX - width + step, std::max(0, line.x.back() - width + 1));
      if (s.scrollX < caretX - width) s.scrollX = caretX - width;
      moved = true;
    } else if (caretX < s.scrollX) {
      s.scrollX = std::max(0, caretX - step);
      moved = true;
    }
  }
  return moved;
}

void EditPlaceCaret(HWND hwnd, const EditState &s) {
  if (!s.focused) return;
  POINT p = EditCharPosition(hwnd, s, s.caret);
  SetCaretPos(p.x, p.y);
}

void PaintEdit(HWND hwnd, HDC dc, const EditState &s) {
  DWORD style = StyleOf(hwnd);
  bool disabled = !IsWindowEnabled(hwnd);
  bool readOnly = (style & ES_READONLY) != 0;
  RECT rc;
  GetClientRect(hwnd, &rc);
  SavedDC keep(dc);
  if (s.font) SelectObject(dc, s.font);
  HBRUSH brush = ControlColor(hwnd, dc, (readOnly || disabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (brush) FillRect(dc, &rc, brush);
  if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  winplat::wstring shown = EditDisplayText(s);
  bool showSelection = s.focused || (style & ES_NOHIDESEL);
  int selStart = showSelection ? s.SelStart() : 0, selEnd = showSelection ? s.SelEnd() : 0;
  RECT clip = s.formatRect;
  IntersectRect(&clip, &clip, &rc);
  int last = IsMultiLine(hwnd) ? s.firstLine + EditVisibleLines(s) + 1 : 1;
  for (int li = s.firstLine; li < static_cast<int>(s.lines.size()) && li < last; ++li) {
    const EditLine &line = s.lines[static_cast<size_t>(li)];
    POINT origin = EditCharPosition(hwnd, s, line.start);
    if (origin.y >= clip.bottom) break;
    // Up to three runs: before, inside and after the selection.
    int bounds[4] = {0, std::clamp(selStart - line.start, 0, line.length),
                     std::clamp(selEnd - line.start, 0, line.length), line.length};
    for (int run = 0; run < 3; ++run) {
      int from = bounds[run], to = bounds[run + 1];
      if (to <= from) continue;
      int x = origin.x + line.x[static_cast<size_t>(from)];
      const WCHAR *chars = shown.c_str() + line.start + from;
      if (run == 1) {
        RECT box{x, origin.y, origin.x + line.x[static_cast<size_t>(to)], origin.y + s.lineHeight};
        IntersectRect(&box, &box, &clip);
        COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        ExtTextOutW(dc, x, origin.y, ETO_OPAQUE | ETO_CLIPPED, &box, chars, static_cast<UINT>(to - from), nullptr);
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBack);
      } else {
        ExtTextOutW(dc, x, origin.y, ETO_CLIPPED, &clip, chars, static_cast<UINT>(to - from), nullptr);
      }
    }
  }
}

}  // namespace user32
