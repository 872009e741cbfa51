// Geometry: frames and AdjustWindowRectEx, the virtual screen of the root's settings, point
// mapping (mirrored windows too), WindowFromPoint, z-order, and showing and minimising.
#include <gtest/gtest.h>

#include "message_log.h"
#include "windows.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(usertest::RegisterLoggingClass(u"Plain")); }
  HWND Make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, DWORD ex = 0) {
    return CreateWindowExW(ex, u"Plain", u"", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
  }
  wintest::TestRoot root_;
};

TEST_F(GeometryTest, FramesMatchAdjustWindowRectEx) {
  const int frame = GetSystemMetrics(SM_CXFRAME), dlg = GetSystemMetrics(SM_CXDLGFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION), edge = GetSystemMetrics(SM_CXEDGE);
  static const struct {
    const char *name;
    DWORD style, exStyle;
    BOOL menu;
    RECT expected;  // adjusted from {0, 0, 100, 100}
  } cases[] = {
      {"popup", WS_POPUP, 0, FALSE, {0, 0, 100, 100}},
      {"border", WS_POPUP | WS_BORDER, 0, FALSE, {-1, -1, 101, 101}},
      {"dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, FALSE,
       {-dlg, -dlg - caption, 100 + dlg, 100 + dlg}},
      {"overlapped", WS_OVERLAPPEDWINDOW, 0, FALSE, {-frame, -frame - caption, 100 + frame, 100 + frame}},
      {"with menu", WS_OVERLAPPEDWINDOW, 0, TRUE,
       {-frame, -frame - caption - GetSystemMetrics(SM_CYMENU), 100 + frame, 100 + frame}},
      {"client edge", WS_CHILD, WS_EX_CLIENTEDGE, FALSE, {-edge, -edge, 100 + edge, 100 + edge}},
      {"scroll bars left out", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, FALSE, {0, 0, 100, 100}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RECT r{0, 0, 100, 100};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
    EXPECT_EQ(c.expected.left, r.left);
    EXPECT_EQ(c.expected.top, r.top);
    EXPECT_EQ(c.expected.right, r.right);
    EXPECT_EQ(c.expected.bottom, r.bottom);
    if (c.menu || (c.style & (WS_VSCROLL | WS_HSCROLL))) continue;
    // A window of the adjusted size has the asked client area.
    HWND parent = (c.style & WS_CHILD) ? Make(WS_POPUP, 0, 0, 300, 300) : nullptr;
    HWND w = Make(c.style, 10, 10, r.right - r.left, r.bottom - r.top, parent, c.exStyle);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(100, client.right);
    EXPECT_EQ(100, client.bottom);
    DestroyWindow(parent ? parent : w);
  }
  // Scroll bars take their room from the client area.
  HWND s = Make(WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 100, 100);
  RECT client;
  GetClientRect(s, &client);
  EXPECT_EQ(100 - GetSystemMetrics(SM_CXVSCROLL), client.right);
  EXPECT_EQ(100 - GetSystemMetrics(SM_CYHSCROLL), client.bottom);
  EXPECT_EQ(HTVSCROLL, SendMessageW(s, WM_NCHITTEST, 0, MAKELPARAM(95, 10)));
  DestroyWindow(s);
}

TEST(GeometrySettingsTest, TheScreenComesFromTheRootSettings) {
  wintest::TestRoot root({{"ScreenWidth", "800"}, {"ScreenHeight", "600"}});
  EXPECT_EQ(800, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(600, GetSystemMetrics(SM_CYSCREEN));
  RECT desktop, work;
  GetWindowRect(GetDesktopWindow(), &desktop);
  EXPECT_EQ(800, desktop.right);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(800, work.right);
  EXPECT_LE(work.bottom, 600);
  EXPECT_EQ(RGB(255, 255, 255), GetSysColor(COLOR_WINDOW));
  EXPECT_NE(nullptr, GetSysColorBrush(COLOR_3DFACE));
  EXPECT_EQ(GetSysColorBrush(COLOR_3DFACE), GetSysColorBrush(COLOR_3DFACE));
}

TEST_F(GeometryTest, MappingPointsBetweenWindows) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 50, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top);
  POINT p{5, 6};
  ASSERT_TRUE(ClientToScreen(child, &p));
  EXPECT_EQ(115, p.x);
  EXPECT_EQ(76, p.y);
  ASSERT_TRUE(ScreenToClient(top, &p));
  EXPECT_EQ(15, p.x);
  EXPECT_EQ(26, p.y);
  POINT q[2] = {{0, 0}, {50, 40}};
  int offset = MapWindowPoints(child, top, q, 2);
  EXPECT_EQ(10, static_cast<SHORT>(LOWORD(offset)));
  EXPECT_EQ(20, static_cast<SHORT>(HIWORD(offset)));
  EXPECT_EQ(60, q[1].x);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, MapWindowPoints(reinterpret_cast<HWND>(0x4321), top, q, 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
  DestroyWindow(top);
}

TEST_F(GeometryTest, MirroredWindowsRunRightToLeft) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr, WS_EX_LAYOUTRTL);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top);
  // The child inherits the layout and is placed from the parent's right edge.
  EXPECT_TRUE(GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(100 + 300 - 10, r.right);
  EXPECT_EQ(100 + 300 - 60, r.left);
  POINT p{0, 0};
  ClientToScreen(top, &p);
  EXPECT_EQ(400, p.x);
  p = POINT{390, 70};
  ScreenToClient(top, &p);
  EXPECT_EQ(10, p.x);
  EXPECT_EQ(20, p.y);
  // A rectangle keeps left < right when mapped out of a mirrored window.
  RECT rc{0, 0, 50, 40};
  MapWindowPoints(child, nullptr, reinterpret_cast<POINT *>(&rc), 2);
  EXPECT_EQ(340, rc.left);
  EXPECT_EQ(390, rc.right);
  // Its DCs start mirrored: x = 0 is the right edge.
  HDC dc = GetDC(top);
  EXPECT_EQ(static_cast<DWORD>(LAYOUT_RTL), GetLayout(dc));
  SetPixel(dc, 0, 0, RGB(1, 2, 3));
  ReleaseDC(top, dc);
  HDC screen = GetWindowDC(top);
  SetLayout(screen, 0);
  EXPECT_EQ(RGB(1, 2, 3), GetPixel(screen, 299, 0));
  ReleaseDC(top, screen);
  // Without the style the child stays left to right.
  HWND ltr = CreateWindowExW(WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT, u"Plain", u"", WS_POPUP, 0, 0, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
  HWND inner = Make(WS_CHILD, 0, 0, 10, 10, ltr);
  EXPECT_FALSE(GetWindowLongW(inner, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  DestroyWindow(ltr);
  DestroyWindow(top);
}

LRESULT CALLBACK TransparentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(GeometryTest, WindowFromPointSkipsHiddenDisabledAndTransparentWindows) {
  ASSERT_TRUE(usertest::RegisterLoggingClass(u"Glass", 0, nullptr, TransparentProc));
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND shown = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
  HWND hidden = Make(WS_CHILD, 100, 10, 50, 50, top);
  HWND disabled = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 200, 10, 50, 50, top);
  HWND glass = CreateWindowExW(0, u"Glass", u"", WS_CHILD | WS_VISIBLE, 10, 100, 100, 100, top, nullptr, nullptr, nullptr);
  HWND under = Make(WS_CHILD | WS_VISIBLE, 20, 110, 30, 30, top);
  static const struct {
    const char *name;
    POINT pt;
    HWND *expected;
  } cases[] = {
      {"visible child", {20, 20}, &shown},
      {"hidden child", {110, 20}, &top},
      {"disabled child", {210, 20}, &top},
      {"transparent child over a sibling", {25, 115}, &under},
      {"transparent child alone", {90, 180}, &top},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(*c.expected, WindowFromPoint(c.pt));
  }
  EXPECT_EQ(nullptr, WindowFromPoint(POINT{500, 500}));
  EXPECT_EQ(hidden, ChildWindowFromPoint(top, POINT{110, 20}));
  EXPECT_EQ(top, ChildWindowFromPointEx(top, POINT{110, 20}, 1 /* CWP_SKIPINVISIBLE */));
  (void)glass;
  (void)disabled;
  DestroyWindow(top);
}

TEST_F(GeometryTest, ZOrderAndTopmost) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND c = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_EQ(c, GetTopWindow(nullptr));
  EXPECT_EQ(b, GetWindow(c, GW_HWNDNEXT));
  ASSERT_TRUE(SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_TRUE(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(a, GetTopWindow(nullptr));
  // A plain window raised stays under the topmost one.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(b, GetWindow(a, GW_HWNDNEXT));
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(c, GetWindow(a, GW_HWNDLAST));
  DestroyWindow(a);
  DestroyWindow(b);
  DestroyWindow(c);
}

TEST_F(GeometryTest, MinimiseRestoreAndPlacement) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 150);
  usertest::MessageLog::Get().Clear();
  EXPECT_TRUE(ShowWindow(w, SW_MINIMIZE));
  EXPECT_TRUE(IsIconic(w));
  bool minimized = false;
  for (const auto &e : usertest::MessageLog::Get().entries())
    minimized = minimized || (e.hwnd == w && e.message == WM_SIZE && e.wParam == SIZE_MINIMIZED);
  EXPECT_TRUE(minimized);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  ASSERT_TRUE(GetWindowPlacement(w, &wp));
  EXPECT_EQ(static_cast<UINT>(SW_SHOWMINIMIZED), wp.showCmd);
  EXPECT_EQ(50, wp.rcNormalPosition.left);
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsIconic(w));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(50, r.left);
  EXPECT_EQ(210, r.bottom);
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  RECT client, work;
  GetClientRect(w, &client);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.right, client.right);
  ShowWindow(w, SW_SHOWNORMAL);
  // The placement call hides a window by its normal rectangle, as a program parks a dialog.
  wp.showCmd = SW_HIDE;
  wp.rcNormalPosition = RECT{-10000, -10000, -10000, -10000};
  ASSERT_TRUE(SetWindowPlacement(w, &wp));
  EXPECT_FALSE(IsWindowVisible(w));
  GetWindowRect(w, &r);
  EXPECT_EQ(-10000, r.left);
  DestroyWindow(w);
}

}  // namespace
