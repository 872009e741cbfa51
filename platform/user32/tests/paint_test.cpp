// The painting model: children over their parent's pixels, transparent children, clipping of
// children, update areas and WM_PAINT, the frame's colours, and captures to PNG.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "message_log.h"
#include "windows.h"
#include "wintest/test_root.h"
#include "wintest/ui.h"

namespace {

using usertest::MessageLog;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageLog::Get().Clear();
    red_ = CreateSolidBrush(kRed);
    blue_ = CreateSolidBrush(kBlue);
    ASSERT_TRUE(usertest::RegisterLoggingClass(u"Red", 0, red_));
    ASSERT_TRUE(usertest::RegisterLoggingClass(u"Blue", 0, blue_));
    ASSERT_TRUE(usertest::RegisterLoggingClass(u"Clear", 0, nullptr));
  }
  void TearDown() override {
    DeleteObject(red_);
    DeleteObject(blue_);
  }
  COLORREF PixelOf(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  HWND Make(LPCWSTR cls, DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, DWORD ex = 0) {
    return CreateWindowExW(ex, cls, u"", style | WS_VISIBLE, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
  }
  HBRUSH red_, blue_;
  wintest::TestRoot root_;
};

TEST_F(PaintTest, ChildrenPaintOverTheirParentsPixels) {
  HWND top = Make(u"Red", WS_POPUP, 50, 50, 100, 80);
  HWND child = Make(u"Blue", WS_CHILD, 20, 10, 30, 30, top);
  ASSERT_TRUE(UpdateWindow(top));
  EXPECT_EQ(kRed, PixelOf(top, 5, 5));
  EXPECT_EQ(kBlue, PixelOf(top, 25, 15));  // the parent's DC sees what the child drew
  EXPECT_EQ(kBlue, PixelOf(child, 0, 0));
  EXPECT_EQ(kRed, PixelOf(top, 50, 15));
  // Moving the child uncovers the parent, which paints there again.
  MoveWindow(child, 60, 40, 30, 30, TRUE);
  UpdateWindow(top);
  EXPECT_EQ(kRed, PixelOf(top, 25, 15));
  EXPECT_EQ(kBlue, PixelOf(top, 65, 45));
  DestroyWindow(top);
}

LRESULT CALLBACK StripeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH green = CreateSolidBrush(kGreen);
    HGDIOBJ old = SelectObject(dc, green);
    PatBlt(dc, 0, 20, 200, 20, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(green);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(PaintTest, ATransparentChildShowsItsParent) {
  ASSERT_TRUE(usertest::RegisterLoggingClass(u"Striped", 0, red_, StripeProc));
  HWND top = Make(u"Striped", WS_POPUP, 0, 0, 120, 80);
  HWND clear = Make(u"Clear", WS_CHILD, 10, 10, 50, 50, top);
  wintest::PumpMessages();
  EXPECT_EQ(kRed, PixelOf(clear, 5, 5));     // parent's background through the child
  EXPECT_EQ(kGreen, PixelOf(clear, 5, 15));  // and what the parent drew
  DestroyWindow(top);
}

TEST_F(PaintTest, ClipChildrenKeepsTheParentOffItsChildren) {
  HWND top = Make(u"Red", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 100, 100);
  HWND child = Make(u"Blue", WS_CHILD, 10, 10, 40, 40, top);
  UpdateWindow(top);
  MessageLog::Get().Clear();
  InvalidateRect(top, nullptr, TRUE);
  UpdateWindow(top);
  EXPECT_TRUE(MessageLog::Get().Of(child).empty());  // not invalidated with its clipping parent
  EXPECT_EQ(kBlue, PixelOf(child, 5, 5));
  EXPECT_EQ(CLR_INVALID, PixelOf(top, 15, 15));  // outside what the parent's DC may touch
  // Without the style the child is painted again after its parent.
  SetWindowLongW(top, GWL_STYLE, GetWindowLongW(top, GWL_STYLE) & ~WS_CLIPCHILDREN);
  InvalidateRect(top, nullptr, TRUE);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_EQ(top, m.hwnd);  // parents first
  wintest::PumpMessages();
  EXPECT_EQ(kBlue, PixelOf(top, 15, 15));
  DestroyWindow(top);
}

RECT g_rcPaint;
bool g_fErase;

LRESULT CALLBACK RecordPaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  usertest::MessageLog::Get().Add(hwnd, message, wParam, lParam);
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    g_rcPaint = ps.rcPaint;
    g_fErase = ps.fErase != FALSE;
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(PaintTest, UpdateAreasDecideWhatPaints) {
  ASSERT_TRUE(usertest::RegisterLoggingClass(u"Recorder", 0, red_, RecordPaintProc));
  HWND w = Make(u"Recorder", WS_POPUP, 0, 0, 100, 100);
  wintest::PumpMessages();
  EXPECT_EQ(0, g_rcPaint.left);
  EXPECT_EQ(100, g_rcPaint.right);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));

  RECT a{10, 10, 20, 20}, b{50, 40, 60, 70};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
  EXPECT_EQ((RECT{10, 10, 60, 70}).right, update.right);
  MessageLog::Get().Clear();
  wintest::PumpMessages();
  EXPECT_EQ(10, g_rcPaint.left);
  EXPECT_EQ(70, g_rcPaint.bottom);
  EXPECT_FALSE(g_fErase);
  auto seen = MessageLog::Get().Of(w);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), static_cast<UINT>(WM_ERASEBKGND)), 0);

  InvalidateRect(w, nullptr, TRUE);
  ValidateRect(w, nullptr);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  // A hidden window keeps no update area.
  ShowWindow(w, SW_HIDE);
  InvalidateRect(w, nullptr, TRUE);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  DestroyWindow(w);
}

TEST_F(PaintTest, TheFrameShowsActivation) {
  HWND a = Make(u"Red", WS_OVERLAPPEDWINDOW, 10, 10, 200, 120);
  HWND b = Make(u"Blue", WS_OVERLAPPEDWINDOW, 300, 10, 200, 120);
  wintest::PumpMessages();
  auto captionPixel = [](HWND w) {
    HDC dc = GetWindowDC(w);
    int edge = GetSystemMetrics(SM_CXFRAME);
    COLORREF c = GetPixel(dc, edge + 1, edge + 3);
    ReleaseDC(w, dc);
    return c;
  };
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), captionPixel(b));
  EXPECT_EQ(GetSysColor(COLOR_INACTIVECAPTION), captionPixel(a));
  // The client area starts below the caption.
  RECT wr, cr;
  GetWindowRect(a, &wr);
  GetClientRect(a, &cr);
  POINT origin{0, 0};
  ClientToScreen(a, &origin);
  EXPECT_EQ(wr.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION), origin.y);
  EXPECT_EQ(200 - 2 * GetSystemMetrics(SM_CXFRAME), cr.right);
  SetActiveWindow(a);
  wintest::PumpMessages();
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), captionPixel(a));
  EXPECT_EQ(GetSysColor(COLOR_INACTIVECAPTION), captionPixel(b));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(PaintTest, CaptureWritesTheWindowAsPng) {
  HWND w = CreateWindowExW(0, u"Clear", u"A small window", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40,
                           40, 240, 140, nullptr, nullptr, nullptr, nullptr);
  SetClassLongPtrW(w, GCLP_HBRBACKGROUND, static_cast<LONG_PTR>(COLOR_3DFACE + 1));
  Make(u"Blue", WS_CHILD, 20, 20, 60, 40, w);
  Make(u"Red", WS_CHILD, 100, 30, 80, 50, w, WS_EX_CLIENTEDGE);
  std::string path = wintest::ScreenshotPath("user32_window_with_caption");
  ASSERT_TRUE(wintest::CaptureWindowToPng(w, path));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n"), bytes.substr(0, 8));
  // The capture painted everything: nothing is left to paint.
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_FALSE(wintest::CaptureWindowToPng(reinterpret_cast<HWND>(0x1234), path));
  DestroyWindow(w);
}

}  // namespace
