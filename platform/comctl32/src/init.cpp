// InitCommonControls(Ex) and the helpers every control shares.
#include <mutex>

#include "comctl_private.h"

namespace comctl {

HINSTANCE Module() {
  static HMODULE self = [] {
    HMODULE m = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Module), &m);
    return m;
  }();
  return self;
}

void RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterProgress();
    RegisterTrackbar();
    RegisterUpDown();
    RegisterTooltips();
    RegisterListView();
    RegisterSysLink();
  });
}

void RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void *);
  wc.hInstance = Module();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

LRESULT Notify(HWND hwnd, UINT code, NMHDR *hdr) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

LRESULT CustomDraw(HWND hwnd, NMCUSTOMDRAW *cd, DWORD stage, HDC hdc, const RECT &rc, DWORD_PTR item,
                   UINT itemState, LPARAM itemParam) {
  cd->dwDrawStage = stage;
  cd->hdc = hdc;
  cd->rc = rc;
  cd->dwItemSpec = item;
  cd->uItemState = itemState;
  cd->lItemlParam = itemParam;
  return Notify(hwnd, NM_CUSTOMDRAW, &cd->hdr);
}

HFONT ControlFont(HFONT set) { return set ? set : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

std::u16string WindowText(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::u16string s(static_cast<size_t>(n) + 1, u'\0');
  n = GetWindowTextW(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}

void Fill(HDC hdc, const RECT &rc, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(hdc, &rc, b);
  DeleteObject(b);
}

void SunkenFrame(HDC hdc, RECT rc) { DrawEdge(hdc, &rc, EDGE_SUNKEN, BF_RECT); }

void RaisedBox(HDC hdc, RECT rc, bool pressed) {
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(hdc, &rc, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

}  // namespace comctl

void WINAPI InitCommonControls(void) { comctl::RegisterClasses(); }

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *picce) {
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  comctl::RegisterClasses();
  return TRUE;
}

namespace {
// Loading the library makes its classes known, as the system's does when a process attaches it.
[[maybe_unused]] const bool g_registered = (comctl::RegisterClasses(), true);
}  // namespace
