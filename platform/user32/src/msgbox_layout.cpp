// The message box as a dialog: its controls (icon, text, buttons), their layout from the text's
// size (mirrored right to left for MB_RTLREADING), the default button and what its buttons,
// Esc and the close box do.
#include <algorithm>
#include <cstring>

#include "dialog_template.h"
#include "msgbox_private.h"

namespace user32 {
namespace {

constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;
constexpr int kMargin = 11;
constexpr int kButtonHeight = 23;
constexpr int kButtonMinWidth = 75;
constexpr int kButtonGap = 6;

struct BoxState {
  const MessageBoxSpec *spec;
};

bool HasCancel(const MessageBoxSpec &s) {
  return std::find(s.ids.begin(), s.ids.end(), IDCANCEL) != s.ids.end();
}

HWND Child(HWND box, LPCWSTR cls, LPCWSTR text, DWORD style, DWORD exStyle, int id, const RECT &r) {
  HWND c = CreateWindowExW(exStyle | WS_EX_NOPARENTNOTIFY, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                           RectWidth(r), RectHeight(r), box, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           nullptr, nullptr);
  if (c) SendMessageW(c, WM_SETFONT, SendMessageW(box, WM_GETFONT, 0, 0), FALSE);
  return c;
}

void Layout(HWND box, const MessageBoxSpec &s) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
  bool rtl = (s.style & MB_RTLREADING) != 0;
  MeasureDC measure(font);
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  RECT textSize{0, 0, std::max(200, screenWidth * 5 / 8), 0};
  UINT format = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | (rtl ? DT_RTLREADING : 0);
  DrawTextW(measure.dc(), s.text.c_str(), static_cast<int>(s.text.size()), &textSize, format | DT_CALCRECT);
  int tw = RectWidth(textSize), th = std::max(static_cast<int>(RectHeight(textSize)), measure.Metrics().tmHeight);

  int iconSize = s.icon ? GetSystemMetrics(SM_CXICON) : 0;
  int textX = kMargin + (s.icon ? iconSize + 12 : 0);
  int topBand = std::max(th, iconSize);
  int textY = kMargin + (th < iconSize ? (iconSize - th) / 2 : 0);

  std::vector<int> widths;
  int buttonsWidth = 0;
  for (int id : s.ids) {
    SIZE label = measure.Extent(MessageBoxButtonText(id),
                                static_cast<int>(std::char_traits<char16_t>::length(MessageBoxButtonText(id))));
    int w = std::max(kButtonMinWidth, static_cast<int>(label.cx) + 16);
    widths.push_back(w);
    buttonsWidth += w;
  }
  buttonsWidth += kButtonGap * static_cast<int>(s.ids.size() > 0 ? s.ids.size() - 1 : 0);
  int clientWidth = std::max(textX + tw + kMargin, buttonsWidth + 2 * kMargin);
  int buttonsTop = kMargin + topBand + 16;
  int clientHeight = buttonsTop + kButtonHeight + kMargin;

  // Left-to-right rectangles, mirrored for right-to-left boxes.
  auto place = [&](RECT r) {
    if (rtl) r = RECT{clientWidth - r.right, r.top, clientWidth - r.left, r.bottom};
    return r;
  };
  if (s.icon) {
    HWND icon = Child(box, u"Static", nullptr, SS_ICON, 0, kIconId,
                      place(RECT{kMargin, kMargin, kMargin + iconSize, kMargin + iconSize}));
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(s.icon), 0);
  }
  DWORD textStyle = SS_NOPREFIX | SS_EDITCONTROL | ((s.style & MB_RIGHT) || rtl ? SS_RIGHT : SS_LEFT);
  RECT textRect{textX, textY, clientWidth - kMargin, textY + th};
  if (!((s.style & MB_RIGHT) || rtl)) textRect.right = textX + tw;
  Child(box, u"Static", s.text.c_str(), textStyle, rtl ? WS_EX_RTLREADING : 0, kTextId, place(textRect));

  int x = (clientWidth - buttonsWidth) / 2;
  for (size_t i = 0; i < s.ids.size(); ++i) {
    DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (static_cast<int>(i) == s.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    Child(box, u"Button", MessageBoxButtonText(s.ids[i]), style, 0, s.ids[i],
          place(RECT{x, buttonsTop, x + widths[i], buttonsTop + kButtonHeight}));
    x += widths[i] + kButtonGap;
  }

  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, StyleOf(box), FALSE, ExStyleOf(box));
  int w = RectWidth(frame), h = RectHeight(frame);
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(box, nullptr, work.left + (RectWidth(work) - w) / 2, work.top + (RectHeight(work) - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Help(HWND box, const MessageBoxSpec &s) {
  HELPINFO info{};
  info.cbSize = sizeof(info);
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = IDHELP;
  info.hItemHandle = box;
  info.dwContextId = s.helpContext;
  GetCursorPos(&info.MousePos);
  if (s.helpCallback) s.helpCallback(&info);
  else if (s.owner) SendMessageW(s.owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

INT_PTR CALLBACK MessageBoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto *spec = reinterpret_cast<const MessageBoxSpec *>(lParam);
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      SetWindowTextW(box, spec->caption.c_str());
      Layout(box, *spec);
      if (!HasCancel(*spec) && (spec->style & MB_TYPEMASK) != MB_OK)
        EnableMenuItem(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      int defaultId = spec->ids[static_cast<size_t>(spec->defaultIndex)];
      SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
      if (HWND button = GetDlgItem(box, defaultId)) DialogSetFocus(box, button);
      return FALSE;
    }
    case WM_COMMAND: {
      auto *spec = reinterpret_cast<const MessageBoxSpec *>(GetWindowLongPtrW(box, DWLP_USER));
      if (!spec || HIWORD(wParam) != BN_CLICKED) return FALSE;
      int id = LOWORD(wParam);
      if (id == IDHELP) {
        Help(box, *spec);
        return TRUE;
      }
      if (std::find(spec->ids.begin(), spec->ids.end(), id) != spec->ids.end()) {
        EndDialog(box, id);
        return TRUE;
      }
      // Esc and the close box: Cancel when there is one; a box with only OK answers OK.
      if (id == IDCANCEL && (spec->style & MB_TYPEMASK) == MB_OK) EndDialog(box, IDOK);
      return TRUE;
    }
    case WM_HELP: {
      auto *spec = reinterpret_cast<const MessageBoxSpec *>(GetWindowLongPtrW(box, DWLP_USER));
      if (spec) Help(box, *spec);
      return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSTATIC: return FALSE;
    default: return FALSE;
  }
}

// An empty template: the controls come in WM_INITDIALOG, in pixels.
std::vector<BYTE> BoxTemplate(const MessageBoxSpec &s) {
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_NOIDLEMSG;
  if ((s.style & MB_MODEMASK) == MB_SYSTEMMODAL) style |= DS_SYSMODAL;
  DWORD exStyle = (s.style & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
  if (s.style & MB_RTLREADING) exStyle |= WS_EX_RTLREADING | WS_EX_RIGHT;
  std::vector<BYTE> t;
  auto word = [&](WORD v) {
    t.push_back(static_cast<BYTE>(v));
    t.push_back(static_cast<BYTE>(v >> 8));
  };
  auto dword = [&](DWORD v) {
    word(static_cast<WORD>(v));
    word(static_cast<WORD>(v >> 16));
  };
  word(1);
  word(0xFFFF);
  dword(0);
  dword(exStyle);
  dword(style);
  word(0);  // no controls
  for (int i = 0; i < 4; ++i) word(0);
  word(0);  // menu
  word(0);  // class
  word(0);  // title: set in WM_INITDIALOG
  word(8);
  word(FW_NORMAL);
  t.push_back(0);
  t.push_back(DEFAULT_CHARSET);
  for (const char16_t *f = u"MS Shell Dlg 2"; *f; ++f) word(*f);
  word(0);
  return t;
}

}  // namespace

HWND CreateMessageBoxDialog(const MessageBoxSpec &spec) {
  std::vector<BYTE> bytes = BoxTemplate(spec);
  DialogTemplate t;
  if (!ParseDialogTemplate(bytes.data(), bytes.size(), &t)) return nullptr;
  return CreateDialogFromTemplate(spec.instance, t, spec.owner, MessageBoxProc, reinterpret_cast<LPARAM>(&spec), true);
}

LPCWSTR MessageBoxButtonText(int id) {
  switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"&Abort";
    case IDRETRY: return u"&Retry";
    case IDIGNORE: return u"&Ignore";
    case IDYES: return u"&Yes";
    case IDNO: return u"&No";
    case IDHELP: return u"Help";
    case IDTRYAGAIN: return u"&Try Again";
    case IDCONTINUE: return u"&Continue";
    default: return u"";
  }
}

}  // namespace user32
