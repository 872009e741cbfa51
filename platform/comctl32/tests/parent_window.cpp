// The recording parent window of the control tests.
#include "parent_window.h"

namespace cctest {

namespace {
const WCHAR kClass[] = u"CCTestParent";
}

Parent::Parent(int width, int height) {
  InitCommonControls();
  WNDCLASSEXW wc = {sizeof(wc)};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);
  hwnd_ = CreateWindowExW(0, kClass, u"Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, width, height, nullptr,
                          nullptr, nullptr, this);
}

Parent::~Parent() {
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

HWND Parent::Child(LPCWSTR cls, LPCWSTR text, DWORD style, int x, int y, int w, int h, int id, DWORD exStyle) {
  return CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

std::vector<UINT> Parent::Codes() const {
  std::vector<UINT> out;
  for (auto &r : received)
    if (r.message == WM_NOTIFY) out.push_back(r.code);
  return out;
}

LRESULT CALLBACK Parent::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW *>(lp)->lpCreateParams));
  auto *self = reinterpret_cast<Parent *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NOTIFY: {
      auto *hdr = reinterpret_cast<NMHDR *>(lp);
      Received r = {WM_NOTIFY, hdr->code, 0, 0, {}};
      if (hdr->code == UDN_DELTAPOS) {
        auto *ud = reinterpret_cast<NMUPDOWN *>(lp);
        r.pos = ud->iPos;
        r.sub = ud->iDelta;
      }
      if (hdr->code == LVN_ITEMACTIVATE || hdr->code == NM_CLICK || hdr->code == NM_DBLCLK) {
        WCHAR cls[32] = {};
        GetClassNameW(hdr->hwndFrom, cls, 32);
        if (std::char_traits<char16_t>::compare(cls, WC_LISTVIEWW, 14) == 0) {
          auto *ia = reinterpret_cast<NMITEMACTIVATE *>(lp);
          r.pos = ia->iItem;
          r.sub = ia->iSubItem;
          r.pt = ia->ptAction;
        }
      }
      self->received.push_back(r);
      return self->onNotify ? self->onNotify(hdr) : 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      self->received.push_back({msg, LOWORD(wp), static_cast<short>(HIWORD(wp)), 0, {}});
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace cctest
