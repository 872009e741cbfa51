// SysLink: text with <a href="..." id="...">links</a>; a click on a link sends NM_CLICK with it.
#include <algorithm>
#include <vector>

#include "comctl_private.h"

namespace comctl {
namespace {

struct Link {
  std::u16string id, url;
  UINT state = LIS_ENABLED;
};

struct Run {
  std::u16string text;
  int link = -1;  // index into links, or -1 for plain text
};

struct Placed {
  RECT rc;
  int run;
  size_t start, length;
};

struct SysLink {
  std::vector<Link> links;
  std::vector<Run> runs;
  std::vector<Placed> placed;
  int focus = 0;
  HFONT font = nullptr;
  HFONT underline = nullptr;
  int idealHeight = 0;
};

bool StartsWithNoCase(const std::u16string &s, size_t at, const char16_t *word) {
  for (size_t i = 0; word[i]; ++i) {
    if (at + i >= s.size()) return false;
    char16_t c = s[at + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != word[i]) return false;
  }
  return true;
}

// The value of attribute |name| in a tag's text ("href", "id"), quoted or not.
std::u16string Attribute(const std::u16string &tag, const char16_t *name) {
  size_t n = std::char_traits<char16_t>::length(name);
  for (size_t i = 0; i + n < tag.size(); ++i) {
    if (!StartsWithNoCase(tag, i, name)) continue;
    if (i > 0 && tag[i - 1] != u' ' && tag[i - 1] != u'\t') continue;
    size_t j = i + n;
    while (j < tag.size() && tag[j] == u' ') ++j;
    if (j >= tag.size() || tag[j] != u'=') continue;
    ++j;
    while (j < tag.size() && tag[j] == u' ') ++j;
    if (j < tag.size() && (tag[j] == u'"' || tag[j] == u'\'')) {
      char16_t q = tag[j++];
      size_t end = tag.find(q, j);
      return tag.substr(j, end == std::u16string::npos ? std::u16string::npos : end - j);
    }
    size_t end = j;
    while (end < tag.size() && tag[end] != u' ') ++end;
    return tag.substr(j, end - j);
  }
  return {};
}

void Parse(SysLink *s, const std::u16string &text) {
  s->links.clear();
  s->runs.clear();
  std::u16string plain;
  size_t i = 0;
  auto flush = [&] {
    if (!plain.empty()) s->runs.push_back({plain, -1});
    plain.clear();
  };
  while (i < text.size()) {
    if (text[i] == u'<' && StartsWithNoCase(text, i, u"<a") && i + 2 < text.size() &&
        (text[i + 2] == u'>' || text[i + 2] == u' ')) {
      size_t close = text.find(u'>', i);
      size_t end = close == std::u16string::npos ? std::u16string::npos : text.find(u"</", close);
      while (end != std::u16string::npos && !StartsWithNoCase(text, end, u"</a>")) end = text.find(u"</", end + 2);
      if (close != std::u16string::npos && end != std::u16string::npos) {
        flush();
        std::u16string tag = text.substr(i + 2, close - i - 2);
        Link link;
        link.url = Attribute(tag, u"href");
        link.id = Attribute(tag, u"id");
        s->links.push_back(link);
        s->runs.push_back({text.substr(close + 1, end - close - 1), static_cast<int>(s->links.size()) - 1});
        i = end + 4;
        continue;
      }
    }
    plain += text[i++];
  }
  flush();
  s->focus = 0;
}

HFONT UnderlineFont(SysLink *s) {
  if (!s->underline) {
    LOGFONTW lf = {};
    GetObjectW(ControlFont(s->font), sizeof(lf), &lf);
    lf.lfUnderline = TRUE;
    s->underline = CreateFontIndirectW(&lf);
  }
  return s->underline;
}

// Word-wrapped layout of the runs in the client area.
void Layout(HWND hwnd, SysLink *s, HDC dc) {
  s->placed.clear();
  RECT rc;
  GetClientRect(hwnd, &rc);
  HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  int lineH = tm.tmHeight > 0 ? tm.tmHeight : 13;
  int x = 0, y = 0;
  int width = std::max<int>(1, rc.right);
  for (size_t r = 0; r < s->runs.size(); ++r) {
    const std::u16string &t = s->runs[r].text;
    SelectObject(dc, s->runs[r].link >= 0 ? UnderlineFont(s) : ControlFont(s->font));
    size_t pos = 0;
    while (pos < t.size()) {
      if (t[pos] == u'\n') { x = 0; y += lineH; ++pos; continue; }
      // The next word with its trailing spaces.
      size_t end = pos;
      while (end < t.size() && t[end] != u' ' && t[end] != u'\n') ++end;
      while (end < t.size() && t[end] == u' ') ++end;
      SIZE ext = {};
      GetTextExtentPoint32W(dc, t.c_str() + pos, static_cast<int>(end - pos), &ext);
      if (x > 0 && x + ext.cx > width) { x = 0; y += lineH; }
      s->placed.push_back({RECT{x, y, x + ext.cx, y + lineH}, static_cast<int>(r), pos, end - pos});
      x += ext.cx;
      pos = end;
    }
  }
  s->idealHeight = y + lineH;
  SelectObject(dc, old);
}

void Paint(HWND hwnd, SysLink *s, HDC hdc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HWND parent = GetParent(hwnd);
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & LWS_TRANSPARENT)) {
    HBRUSH b = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                                                              reinterpret_cast<LPARAM>(hwnd)))
                      : nullptr;
    FillRect(hdc, &rc, b ? b : GetSysColorBrush(COLOR_BTNFACE));
  }
  Layout(hwnd, s, hdc);
  SetBkMode(hdc, TRANSPARENT);
  HGDIOBJ old = SelectObject(hdc, ControlFont(s->font));
  bool enabled = IsWindowEnabled(hwnd);
  for (const Placed &p : s->placed) {
    const Run &run = s->runs[static_cast<size_t>(p.run)];
    bool link = run.link >= 0;
    SelectObject(hdc, link ? UnderlineFont(s) : ControlFont(s->font));
    COLORREF colour = !enabled ? GetSysColor(COLOR_GRAYTEXT) : link ? GetSysColor(COLOR_HOTLIGHT) : GetSysColor(COLOR_WINDOWTEXT);
    SetTextColor(hdc, colour);
    TextOutW(hdc, p.rc.left, p.rc.top, run.text.c_str() + p.start, static_cast<int>(p.length));
  }
  if (GetFocus() == hwnd)
    for (const Placed &p : s->placed)
      if (s->runs[static_cast<size_t>(p.run)].link == s->focus) {
        RECT f = p.rc;
        DrawFocusRect(hdc, &f);
      }
  SelectObject(hdc, old);
}

int LinkAt(SysLink *s, POINT pt) {
  for (const Placed &p : s->placed)
    if (PtInRect(&p.rc, pt)) return s->runs[static_cast<size_t>(p.run)].link;
  return -1;
}

void FillItem(SysLink *s, int i, LITEM *item) {
  const Link &l = s->links[static_cast<size_t>(i)];
  item->mask = LIF_ITEMINDEX | LIF_STATE | LIF_ITEMID | LIF_URL;
  item->iLink = i;
  item->state = l.state | (i == s->focus ? LIS_FOCUSED : 0);
  item->stateMask = LIS_FOCUSED | LIS_ENABLED | LIS_VISITED;
  size_t n = std::min<size_t>(l.id.size(), MAX_LINKID_TEXT - 1);
  std::copy_n(l.id.begin(), n, item->szID);
  item->szID[n] = 0;
  n = std::min<size_t>(l.url.size(), L_MAX_URL_LENGTH - 1);
  std::copy_n(l.url.begin(), n, item->szUrl);
  item->szUrl[n] = 0;
}

void SendLink(HWND hwnd, SysLink *s, UINT code, int i) {
  NMLINK nm = {};
  FillItem(s, i, &nm.item);
  Notify(hwnd, code, &nm.hdr);
}

void EnsureLayout(HWND hwnd, SysLink *s) {
  HDC dc = GetDC(hwnd);
  Layout(hwnd, s, dc);
  ReleaseDC(hwnd, dc);
}

LRESULT CALLBACK SysLinkProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  SysLink *s = State<SysLink>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: {
      CreateState<SysLink>(hwnd);
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      auto *cs = reinterpret_cast<CREATESTRUCTW *>(lp);
      Parse(State<SysLink>(hwnd), cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : u"");
      return r;
    }
    case WM_NCDESTROY:
      if (s->underline) DeleteObject(s->underline);
      DestroyState<SysLink>(hwnd);
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      Parse(s, lp ? reinterpret_cast<LPCWSTR>(lp) : u"");
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      Paint(hwnd, s, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wp);
      if (s->underline) DeleteObject(s->underline);
      s->underline = nullptr;
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_WANTTAB | ((GetWindowLongW(hwnd, GWL_STYLE) & LWS_IGNORERETURN) ? 0 : DLGC_WANTALLKEYS);
    case WM_SETFOCUS: case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETCURSOR: {
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(hwnd, &pt);
      EnsureLayout(hwnd, s);
      if (LinkAt(s, pt) >= 0) { SetCursor(LoadCursorW(nullptr, IDC_HAND)); return TRUE; }
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    case WM_LBUTTONDOWN: {
      EnsureLayout(hwnd, s);
      int i = LinkAt(s, POINT{XOf(lp), YOf(lp)});
      if (i >= 0) {
        s->focus = i;
        SetFocus(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      EnsureLayout(hwnd, s);
      int i = LinkAt(s, POINT{XOf(lp), YOf(lp)});
      if (i >= 0 && (s->links[static_cast<size_t>(i)].state & LIS_ENABLED)) SendLink(hwnd, s, NM_CLICK, i);
      return 0;
    }
    case WM_KEYDOWN:
      if (s->links.empty()) return 0;
      if (wp == VK_TAB) {
        bool back = GetKeyState(VK_SHIFT) < 0;
        int next = s->focus + (back ? -1 : 1);
        if (next < 0 || next >= static_cast<int>(s->links.size())) {
          HWND dlg = GetParent(hwnd);
          if (dlg) SendMessageW(dlg, WM_NEXTDLGCTL, back ? 1 : 0, FALSE);
        } else {
          s->focus = next;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      } else if ((wp == VK_RETURN && !(GetWindowLongW(hwnd, GWL_STYLE) & LWS_IGNORERETURN)) || wp == VK_SPACE) {
        SendLink(hwnd, s, wp == VK_RETURN ? NM_RETURN : NM_CLICK, s->focus);
      }
      return 0;
    case LM_GETIDEALHEIGHT: EnsureLayout(hwnd, s); return s->idealHeight;
    case LM_HITTEST: {
      auto *h = reinterpret_cast<LHITTESTINFO *>(lp);
      if (!h) return FALSE;
      EnsureLayout(hwnd, s);
      int i = LinkAt(s, h->pt);
      if (i < 0) return FALSE;
      FillItem(s, i, &h->item);
      return TRUE;
    }
    case LM_GETITEM: case LM_SETITEM: {
      auto *item = reinterpret_cast<LITEM *>(lp);
      if (!item || !(item->mask & LIF_ITEMINDEX) || item->iLink < 0 || item->iLink >= static_cast<int>(s->links.size()))
        return FALSE;
      Link &l = s->links[static_cast<size_t>(item->iLink)];
      if (msg == LM_GETITEM) {
        LITEM full = {};
        FillItem(s, item->iLink, &full);
        if (item->mask & LIF_STATE) item->state = full.state & item->stateMask;
        if (item->mask & LIF_ITEMID) std::copy_n(full.szID, MAX_LINKID_TEXT, item->szID);
        if (item->mask & LIF_URL) std::copy_n(full.szUrl, L_MAX_URL_LENGTH, item->szUrl);
      } else {
        if (item->mask & LIF_STATE) {
          UINT mask = item->stateMask & (LIS_ENABLED | LIS_VISITED);
          l.state = (l.state & ~mask) | (item->state & mask);
          if ((item->stateMask & LIS_FOCUSED) && (item->state & LIS_FOCUSED)) s->focus = item->iLink;
        }
        if (item->mask & LIF_ITEMID) l.id.assign(item->szID, std::char_traits<char16_t>::length(item->szID));
        if (item->mask & LIF_URL) l.url.assign(item->szUrl, std::char_traits<char16_t>::length(item->szUrl));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return TRUE;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

void RegisterSysLink() { RegisterControlClass(WC_LINK, SysLinkProc); }

}  // namespace comctl
